#include <aclapi.h>
#include <windows.h>

#include <cerrno>
#include <random>
#include <vector>

#include "platform/OwnedFile.h"
#include "platform/PathSyntax.h"
#include "platform/ReplaceFile.h"
#include "platform/win32/Files.h"

namespace platform {
namespace {

using win32::LastError;
using win32::LocalMemory;
using win32::UniqueHandle;

std::error_code Errno(int code) {
  return {code, std::generic_category()};
}

// Attributes that a replaced file keeps, as the POSIX side keeps a file's permissions. A new
// file gets the folder's inherited access rights, as any file the user creates there.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A piece of the information that GetTokenInformation gives about the process's own token.
std::vector<unsigned char> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what) {
  DWORD size = 0;
  GetTokenInformation(token, what, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token, what, buffer.data(), size, &size)) return {};
  return buffer;
}

// True when the entry open as `entry` belongs to the user this program runs as: its owner is the
// user, or the default owner of what the user creates (the Administrators group, for a user
// whose program runs elevated).
bool OwnedByUs(HANDLE entry) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  const LocalMemory<void> owned_descriptor(descriptor);
  HANDLE token_handle = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token_handle)) return false;
  const UniqueHandle token(token_handle);
  const auto user = TokenInformation(token.get(), TokenUser);
  const auto default_owner = TokenInformation(token.get(), TokenOwner);
  if (!user.empty() && EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid))
    return true;
  return !default_owner.empty() &&
         EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(default_owner.data())->Owner);
}

// The file that `path` names: our own symbolic link (or junction) is followed to the file it
// leads to, so that the new contents replace that file and the link stays a link. A link of
// another user is not: anyone may plant one in a shared download folder, naming a file of ours
// that the save would then overwrite.
std::error_code ResolveLinks(const std::wstring& path, std::wstring& resolved) {
  resolved = path;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return {};
  const UniqueHandle link =
      win32::OpenToLookAt(path, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!link || !GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof tag))
    return LastError();
  // Other reparse points (files kept in the cloud, deduplicated files) are files of their own.
  if (tag.ReparseTag != IO_REPARSE_TAG_SYMLINK && tag.ReparseTag != IO_REPARSE_TAG_MOUNT_POINT)
    return {};
  if (!OwnedByUs(link.get())) return ReplaceRefusal::kForeignLink;
  const UniqueHandle target = win32::OpenToLookAt(path);
  if (!target) return LastError();  // a link that leads nowhere, among others
  const auto final_path = win32::FinalPath(target.get());
  if (!final_path) return LastError();
  resolved = *final_path;
  return {};
}

// Checks an existing entry at `path` before anything is written. `attributes` gets the
// attributes that the new file is to keep; `exists` tells whether there was a file.
std::error_code CheckExistingTarget(const std::wstring& path, bool& exists, DWORD& attributes) {
  exists = false;
  attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? std::error_code{} : win32::ErrorFromSystem(error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Errno(EISDIR);
  const UniqueHandle entry = win32::OpenToLookAt(path);
  if (!entry) return LastError();
  if (!win32::IsRegularFile(entry.get())) return Errno(EEXIST);  // a device name such as NUL
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Errno(EACCES);
  // Whether we may write it: its access rights, and no other program holding it against writes.
  const UniqueHandle writable(CreateFileW(path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!writable) return LastError();
  exists = true;
  return {};
}

// Creates a new, empty file with a name no other file has, in `folder`.
UniqueHandle CreateTemporaryFile(const std::wstring& folder, OwnedFile<std::wstring>& name) {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::wstring candidate = folder + L".sumvera-";
    for (int i = 0; i < 8; ++i) candidate.push_back(kLetters[pick(random)]);
    candidate += L".tmp";
    UniqueHandle file(CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      name = OwnedFile<std::wstring>(std::move(candidate));
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return UniqueHandle();
}

std::error_code WriteAll(HANDLE file, std::string_view contents) {
  while (!contents.empty()) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
    if (!WriteFile(file, contents.data(), piece, &written, nullptr)) return LastError();
    contents.remove_prefix(written);
  }
  return {};
}

}  // namespace

std::error_code ReplaceFileContents(const std::string& path, std::string_view contents) {
  if (path.empty()) return Errno(ENOENT);
  const auto wide = win32::SystemPath(path);
  if (!wide) return Errno(EINVAL);  // not valid UTF-8, or a NUL inside: no name of a file
  std::wstring target;
  if (const std::error_code failed = ResolveLinks(*wide, target)) return failed;
  bool exists = false;
  DWORD attributes = 0;
  if (const std::error_code refused = CheckExistingTarget(target, exists, attributes))
    return refused;

  // Deleted when it goes out of scope unless it has taken the target's name.
  OwnedFile<std::wstring> temporary;
  UniqueHandle file = CreateTemporaryFile(FolderOf(target), temporary);
  if (!file) return LastError();
  if (const std::error_code failed = WriteAll(file.get(), contents)) return failed;
  // On the disk before it takes the name, so that a crash leaves the old file or the new one.
  if (!FlushFileBuffers(file.get())) return LastError();
  if (!CloseHandle(file.Release())) return LastError();
  if (exists && !SetFileAttributesW(temporary.path().c_str(), (attributes & kKeptAttributes) != 0
                                                                  ? attributes & kKeptAttributes
                                                                  : FILE_ATTRIBUTE_NORMAL))
    return LastError();
  // Write-through: the call returns once the new entry of the folder is on the disk too.
  if (!MoveFileExW(temporary.path().c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return LastError();
  temporary.Release();
  return {};
}

}  // namespace platform
