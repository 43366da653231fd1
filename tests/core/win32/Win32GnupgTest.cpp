// Where GnuPG's pieces are on Windows: the verifier shipped beside the program, and the user's
// GnuPG home from the environment.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "TempDir.h"
#include "platform/Gnupg.h"
#include "platform/Process.h"

namespace {

// Sets (or with nullptr, unsets) an environment variable of the C runtime, where _wgetenv reads,
// and puts the old value back at the end of the test.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    if (const wchar_t* old = _wgetenv(name)) old_ = old;
    _wputenv_s(name, value == nullptr ? L"" : value);
  }
  ~ScopedVariable() { _wputenv_s(name_.c_str(), old_ ? old_->c_str() : L""); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

struct HomeCase {
  const char* name;
  const wchar_t* gnupghome;  // nullptr: unset
  const wchar_t* appdata;
  std::optional<std::string> home;
};

void PrintTo(const HomeCase& c, std::ostream* out) {
  *out << c.name;
}

class Win32GnupgHomeTest : public ::testing::TestWithParam<HomeCase> {};

TEST_P(Win32GnupgHomeTest, ComesFromTheEnvironment) {
  const ScopedVariable gnupghome(L"GNUPGHOME", GetParam().gnupghome);
  const ScopedVariable appdata(L"APPDATA", GetParam().appdata);
  EXPECT_EQ(platform::GnupgHome(), GetParam().home);
}

// An empty variable counts as unset (_wputenv_s with "" removes it, as an empty `set NAME=`
// does in cmd).
INSTANTIATE_TEST_SUITE_P(
    Variables, Win32GnupgHomeTest,
    ::testing::Values(HomeCase{"GnupgHome", L"D:\\鍵 束\\gnupg", L"C:\\Users\\u\\AppData\\Roaming",
                               "D:\\鍵 束\\gnupg"},
                      HomeCase{"AppData", nullptr, L"C:\\Users\\ユーザー\\AppData\\Roaming",
                               "C:\\Users\\ユーザー\\AppData\\Roaming\\gnupg"},
                      HomeCase{"AppDataEndingInASeparator", nullptr, L"C:\\Roaming\\",
                               "C:\\Roaming\\gnupg"},
                      HomeCase{"Neither", nullptr, nullptr, std::nullopt}),
    [](const ::testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

TEST(Win32GnupgTest, TheVerifierIsTheOneBesideTheProgram) {
  const std::optional<std::string> own = platform::ExecutablePath();
  ASSERT_TRUE(own.has_value());
  const std::filesystem::path beside = PathOf(*own).parent_path() / "gpgv.exe";
  if (std::filesystem::exists(beside)) GTEST_SKIP() << BytesOf(beside) << " is there already";
  EXPECT_EQ(platform::VerifierProgram(), std::nullopt);
  std::ofstream(beside) << "stand-in";
  const std::optional<std::string> found = platform::VerifierProgram();
  std::filesystem::remove(beside);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, BytesOf(beside));
  EXPECT_EQ(platform::VerifierProgram(), std::nullopt) << "found after its removal";
}

}  // namespace
