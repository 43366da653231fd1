// Replacing a checksum file on Windows: the new contents in one step with no temporary file left,
// attributes kept, read-only files, folders and devices refused, a file that another program holds
// against writing kept, and links (where this system can make them).

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "Win32Files.h"
#include "platform/ReplaceFile.h"

namespace {

using platform::ReplaceFileContents;
using platform::ReplaceRefusal;
using win32_test::NamesInFolder;
using win32_test::ReadFileW;
using win32_test::Wide;

// "結果.md5" in UTF-8.
const std::string kName = "\xE7\xB5\x90\xE6\x9E\x9C.md5";

// ReplaceFileContents returns an error code that is false on success, hence EXPECT_FALSE. The
// first call finds no file and has to create it. Each later text is shorter than the one before,
// down to nothing, so a leftover tail of old contents would show.
TEST(Win32ReplaceFileTest, ContentsAreReplacedWholeAndNoTemporaryFileIsLeft) {
  const TempDir dir;
  const std::string path = dir.File(kName);
  const std::wstring folder = Wide(BytesOf(dir.path()));
  EXPECT_FALSE(ReplaceFileContents(path, "first, and longer than the second\r\n"));
  EXPECT_EQ(ReadFileW(Wide(path)), "first, and longer than the second\r\n");
  EXPECT_FALSE(ReplaceFileContents(path, "second\r\n"));
  EXPECT_EQ(ReadFileW(Wide(path)), "second\r\n");
  EXPECT_FALSE(ReplaceFileContents(path, ""));
  EXPECT_EQ(ReadFileW(Wide(path)), "");
  EXPECT_EQ(NamesInFolder(folder), std::vector<std::string>{kName});
}

// The attribute is set on the old file and looked for after the replacement, so a new file that
// took the name without taking over the attributes would fail here.
TEST(Win32ReplaceFileTest, AReplacedFileKeepsItsAttributes) {
  const TempDir dir;
  const std::string path = dir.File("hidden.md5");
  ASSERT_TRUE(win32_test::WriteFileW(Wide(path), "old\r\n"));
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(ReplaceFileContents(path, "new\r\n"));
  EXPECT_EQ(ReadFileW(Wide(path)), "new\r\n");
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // The failure value has all bits set and would pass the test for the hidden bit below.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Each case must fail for its own reason, and the folder must look the same afterwards: the old
// contents kept, no temporary file left, and no "missing" folder created on the way.
TEST(Win32ReplaceFileTest, WhatIsNoWritableFileIsRefusedAndKept) {
  const TempDir dir;
  const std::string root = BytesOf(dir.path());
  const std::string read_only = root + "\\read-only.md5";
  ASSERT_TRUE(win32_test::WriteFileW(Wide(read_only), "kept\r\n"));
  ASSERT_TRUE(SetFileAttributesW(Wide(read_only).c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryW(Wide(root + "\\folder.md5").c_str(), nullptr));
  struct Case {
    std::string path;
    std::errc reason;
  };
  const Case cases[] = {
      {read_only, std::errc::permission_denied},
      {root + "\\folder.md5", std::errc::is_a_directory},
      {root + "\\nul", std::errc::file_exists},  // the null device, in every folder
      {root + "\\missing\\x.md5", std::errc::no_such_file_or_directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // An error code compared with std::errc matches by meaning, so a system error that maps to the
    // same condition counts as equal.
    EXPECT_EQ(ReplaceFileContents(c.path, "new\r\n"), c.reason);
  }
  EXPECT_EQ(ReadFileW(Wide(read_only)), "kept\r\n");
  EXPECT_EQ(NamesInFolder(Wide(root)), (std::vector<std::string>{"folder.md5", "read-only.md5"}));
  // Windows does not delete a file that is marked read-only, so the mark is taken off before the
  // temporary folder goes.
  SetFileAttributesW(Wide(read_only).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32ReplaceFileTest, AFileThatAnotherProgramHoldsIsKept) {
  const TempDir dir;
  const std::string path = dir.File("held.md5");
  ASSERT_TRUE(win32_test::WriteFileW(Wide(path), "kept\r\n"));
  // Held without any sharing: nobody else may write it. Then held for reading only, sharing
  // everything: it may not take another file's place while it is open.
  for (const DWORD sharing :
       {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    // The trace prints the sharing bits, which tells the two rounds apart: 0 for none, 7 for all
    // three.
    SCOPED_TRACE(sharing);
    const HANDLE holder = CreateFileW(Wide(path).c_str(), GENERIC_READ, sharing, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::error_code failed = ReplaceFileContents(path, "new\r\n");
    // Closed before the checks, because in the first round the holder shares nothing and ReadFileW
    // could not open the file. The error is kept in a variable for that reason.
    CloseHandle(holder);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFileW(Wide(path)), "kept\r\n");
    EXPECT_EQ(NamesInFolder(Wide(BytesOf(dir.path()))), std::vector<std::string>{"held.md5"})
        << "no temporary file is left";
  }
}

// The new contents have to arrive in the target, which is read by its own name, while the link's
// name still carries a reparse point. Putting an ordinary file in the link's place would fail both
// checks.
TEST(Win32ReplaceFileTest, OurOwnLinkIsFollowedAndStaysALink) {
  const TempDir dir;
  const std::string root = BytesOf(dir.path());
  const std::string target = root + "\\target.md5";
  const std::string link = root + "\\" + kName;
  ASSERT_TRUE(win32_test::WriteFileW(Wide(target), "old\r\n"));
  if (!win32_test::MakeFileSymlink(Wide(link), Wide(target)))
    GTEST_SKIP() << "this system makes no symbolic link here (Windows without developer mode or "
                    "the privilege to make links; Wine 8 says it made one and makes nothing)";
  EXPECT_FALSE(ReplaceFileContents(link, "new\r\n"));
  EXPECT_EQ(ReadFileW(Wide(target)), "new\r\n");
  // GetFileAttributesW describes the link itself and not the file it leads to.
  EXPECT_NE(GetFileAttributesW(Wide(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

// Needs a link whose owner is really someone else. Where the system makes no link, or does not let
// this account give it away, the test is skipped, since a refusal could not be shown.
TEST(Win32ReplaceFileTest, ALinkOfAnotherUserIsRefused) {
  const TempDir dir;
  const std::string root = BytesOf(dir.path());
  const std::string target = root + "\\profile.txt";
  const std::string link = root + "\\planted.md5";
  ASSERT_TRUE(win32_test::WriteFileW(Wide(target), "settings\r\n"));
  if (!win32_test::MakeFileSymlink(Wide(link), Wide(target)))
    GTEST_SKIP() << "this system makes no symbolic link here (Windows without developer mode or "
                    "the privilege to make links; Wine 8 says it made one and makes nothing)";
  // The link given to the local system account, as if another user had placed it.
  PSID system_account = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-18", &system_account));
  // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself; without it the target would change owner.
  // WRITE_OWNER is for setting the owner and READ_CONTROL for reading it back.
  const HANDLE handle =
      CreateFileW(Wide(link).c_str(), WRITE_OWNER | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The && chain keeps SetSecurityInfo from being called with an invalid handle; a failure at any
  // step leaves `given` false.
  bool given = handle != INVALID_HANDLE_VALUE &&
               SetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, system_account,
                               nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  // Read back: a system may say it set the owner and keep the old one.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // `owner` points into `descriptor`, so it is compared here, before the descriptor is freed.
  given = given &&
          GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
          EqualSid(owner, system_account);
  if (descriptor != nullptr) LocalFree(descriptor);
  // The handle shares nothing. Left open, it could make the replacement below fail for a reason
  // other than the owner.
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  // GTEST_SKIP returns from the test, so everything is released ahead of it.
  LocalFree(system_account);
  if (!given)
    GTEST_SKIP() << "this account may not give a link to another owner (needs the right "
                    "to take ownership)";
  const std::error_code refused = ReplaceFileContents(link, "digest line\r\n");
  // The exact refusal is compared, since any other error would not show that the owner was the
  // reason.
  EXPECT_EQ(refused, ReplaceRefusal::kForeignLink);
  // The target must not have been written through the link.
  EXPECT_EQ(ReadFileW(Wide(target)), "settings\r\n");
}

}  // namespace
