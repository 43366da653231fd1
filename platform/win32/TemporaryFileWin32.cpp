// A file of this program's own among the user's temporary files, on Windows.
//
// It is made with CREATE_NEW, so that a name that someone else put there first is never written
// into, and with a protected DACL that lets the user alone in, whatever the folder would pass on.

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TemporaryFile.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

using win32::LocalMemory;
using win32::UniqueHandle;

// A security descriptor whose DACL allows the user this program runs as everything and nobody
// anything else, inheriting nothing ("P"); none when the system does not say who that is.
LocalMemory<void> UserOnlyDescriptor() {
  HANDLE token_handle = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token_handle)) return nullptr;
  const UniqueHandle token(token_handle);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
    return nullptr;
  wchar_t* sid_text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid,
                              &sid_text))
    return nullptr;
  const LocalMemory<wchar_t> sid(sid_text);
  const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid.get()) + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return nullptr;
  return LocalMemory<void>(descriptor);
}

// A name that no earlier file of this process had: the process's id and a count. Another
// program's file of the same name is skipped by CREATE_NEW.
std::wstring CandidateName(unsigned attempt) {
  static std::atomic<unsigned> count{0};
  return L"sumvera-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(count.fetch_add(1)) + L"-" + std::to_wstring(attempt) + L".tmp";
}

bool WriteAll(HANDLE file, std::string_view contents) {
  while (!contents.empty()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1 << 20));
    if (!WriteFile(file, contents.data(), piece, &written, nullptr) || written == 0) return false;
    contents.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::optional<TemporaryFile> TemporaryFile::Create(std::string_view contents) {
  std::vector<wchar_t> folder(MAX_PATH + 1);
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length >= folder.size()) return std::nullopt;
  const LocalMemory<void> descriptor = UserOnlyDescriptor();
  if (!descriptor) return std::nullopt;
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};

  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = std::wstring(folder.data(), length) + CandidateName(attempt);
    const std::optional<std::string> name = win32::WideToUtf8(path);
    if (!name) return std::nullopt;
    // A name that already exists as a link is taken as it stands, never followed.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return std::nullopt;
    }
    // From here the file is ours, and goes with the object whatever follows.
    TemporaryFile made(*name);
    const bool written = WriteAll(file.get(), contents);
    file.Reset();
    if (!written) return std::nullopt;
    return made;
  }
  return std::nullopt;
}

namespace detail {

bool RemoveFileByName(const std::wstring& path) {
  return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool RemoveFileByName(const std::string& path) {
  const std::optional<std::wstring> wide = win32::Utf8ToWide(path);
  return wide && RemoveFileByName(*wide);
}

}  // namespace detail

}  // namespace platform
