// What only Windows shows of another program run beside this one, and of the temporary files
// handed to it: the handles the child inherits, the end of the child's process, and the file's
// access list.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EchoChildLaunch.h"
#include "TempDir.h"
#include "platform/ChildProcess.h"
#include "platform/TemporaryFile.h"
#include "platform/win32/Handles.h"

namespace {

using platform::win32::LocalMemory;
using platform::win32::UniqueHandle;
using std::chrono::milliseconds;

// The id that the child in mode "hang PATH" writes to PATH, once it has; 0 when it never does.
DWORD ChildId(const std::string& path) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    const std::string text = ContentsOf(path);
    if (!text.empty() && text.back() == '\n') return std::stoul(text);
    std::this_thread::sleep_for(milliseconds(10));
  }
  return 0;
}

TEST(Win32ChildProcessTest, TheChildInheritsNoHandleButItsOwn) {
  // An inheritable pipe of this program's, as another part of it may hold: once its write end is
  // closed here, the pipe has ended, unless the child holds a copy.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_handle = nullptr;
  HANDLE write_handle = nullptr;
  ASSERT_TRUE(CreatePipe(&read_handle, &write_handle, &inheritable, 0));
  const UniqueHandle read_end(read_handle);
  UniqueHandle write_end(write_handle);
  TempDir dir;
  const std::string ready = dir.File("ready");
  const auto child = platform::StartChildProcess(EchoChild({"hang", ready}));
  ASSERT_NE(child, nullptr);
  ASSERT_NE(ChildId(ready), 0u);
  write_end.Reset();
  DWORD available = 0;
  const BOOL open = PeekNamedPipe(read_end.get(), nullptr, 0, nullptr, &available, nullptr);
  const DWORD error = GetLastError();
  EXPECT_FALSE(open) << "the child holds the write end of a pipe that was not its own";
  EXPECT_EQ(error, DWORD{ERROR_BROKEN_PIPE});
}

TEST(Win32ChildProcessTest, EndingTheObjectEndsTheChildsProcess) {
  TempDir dir;
  const std::string ready = dir.File("ready");
  auto child = platform::StartChildProcess(EchoChild({"hang", ready}));
  ASSERT_NE(child, nullptr);
  const DWORD id = ChildId(ready);
  ASSERT_NE(id, 0u);
  const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
  ASSERT_TRUE(process);
  EXPECT_EQ(WaitForSingleObject(process.get(), 0), DWORD{WAIT_TIMEOUT});
  child.reset();
  EXPECT_EQ(WaitForSingleObject(process.get(), 10000), DWORD{WAIT_OBJECT_0})
      << "the child's process still runs";
}

// The SID of the user this program runs as.
std::vector<unsigned char> UserSid() {
  HANDLE token_handle = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token_handle)) return {};
  const UniqueHandle token(token_handle);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
    return {};
  const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}

TEST(Win32TemporaryFileTest, OnlyTheUserMayOpenIt) {
  std::optional<platform::TemporaryFile> file = platform::TemporaryFile::Create("secret");
  ASSERT_TRUE(file.has_value());
  const std::wstring path = PathOf(file->path()).wstring();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor_memory = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &dacl, nullptr, &descriptor_memory),
            DWORD{ERROR_SUCCESS});
  const LocalMemory<void> descriptor(descriptor_memory);  // holds `dacl` too
  // The access list in the system's own words, for the messages.
  wchar_t* sddl_memory = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor.get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl_memory, nullptr);
  const LocalMemory<wchar_t> sddl_text(sddl_memory);
  const std::string sddl = sddl_text ? BytesOf(std::filesystem::path(sddl_text.get())) : "?";
  ASSERT_NE(dacl, nullptr) << "no DACL: everyone may open it";
  std::vector<unsigned char> user = UserSid();
  ASSERT_FALSE(user.empty());
  // Every entry lets the user in, or the system itself: Wine, which keeps a file's access in
  // its Unix mode, gives back SYSTEM beside the owner, and Everyone for a file others may read.
  std::vector<unsigned char> system(SECURITY_MAX_SID_SIZE);
  DWORD system_size = static_cast<DWORD>(system.size());
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system.data(), &system_size));
  bool user_may_do_all = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    const bool is_user = EqualSid(sid, user.data()) != FALSE;
    EXPECT_TRUE(is_user || EqualSid(sid, system.data())) << "entry " << i << " of " << sddl;
    if (is_user && (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS) user_may_do_all = true;
  }
  EXPECT_TRUE(user_may_do_all) << sddl;
  EXPECT_EQ(ContentsOf(file->path()), "secret");
}

}  // namespace
