// What the running Windows says about itself: its version record, and the user's thousands
// separator.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "Win32Files.h"
#include "analysis/OsDescription.h"
#include "analysis/ReportFormat.h"
#include "platform/FileSystem.h"
#include "platform/Locale.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"

namespace {

// A text value of the system's registry, or empty.
std::wstring RegistryText(const wchar_t* key, const wchar_t* name) {
  // RegGetValueW counts the size in bytes, not characters, and ends an RRF_RT_REG_SZ value with a
  // null, so the buffer can be returned as a string. A value of another type, or one that does not
  // fit in 256 characters with its null, fails the call and gives the empty string just as a
  // missing one does.
  wchar_t value[256] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return {};
  return value;
}

TEST(Win32SystemTest, TheVersionRecordIsTheRunningNtSystems) {
  const platform::SystemRecord record = platform::QuerySystemRecord();
  // Asserted rather than expected, since std::get on another alternative would throw.
  ASSERT_TRUE(std::holds_alternative<platform::WindowsVersionRecord>(record));
  const auto& version = std::get<platform::WindowsVersionRecord>(record);
  EXPECT_EQ(version.platform_id, 2u) << "the NT family";
  // Wine 8 plays Windows 7 (6.1) unless its prefix says otherwise; Windows itself is 10.0.
  EXPECT_TRUE((version.major_version == 6 && version.minor_version >= 1) ||
              (version.major_version == 10 && version.minor_version == 0))
      << version.major_version << "." << version.minor_version;
  // The build and the service pack as the registry keeps them, another way to the same facts.
  const wchar_t* const key = L"Software\\Microsoft\\Windows NT\\CurrentVersion";
  const std::wstring build = RegistryText(key, L"CurrentBuildNumber");
  // An empty text means that the value could not be read; the build then goes unchecked.
  if (!build.empty()) {
    EXPECT_EQ(std::to_wstring(version.build_number), build);
  }
  const std::wstring service = RegistryText(key, L"CSDVersion");
  // No guard here: without a service pack the registry text is empty, and the record's text must
  // be empty too.
  EXPECT_EQ(version.service_text, win32_test::Utf8(service));

  const std::string words = analysis::DescribeSystem(record);
  std::printf("the running system: %s (build %u)\n", words.c_str(), version.build_number);
  if (version.major_version == 6 && version.minor_version == 1) {
    // With an empty service text the expected words keep their trailing space: "Windows NT 6.1 ".
    EXPECT_EQ(words, "Windows NT 6.1 " + version.service_text);
  }
  // Windows 11 still reports version 10.0, so the build tells the two apart: 19045 gives "Windows
  // 10 ", 22631 gives "Windows 11 ".
  if (version.major_version == 10) {
    EXPECT_EQ(words, std::string(version.build_number >= 22000 ? "Windows 11 " : "Windows 10 ") +
                         version.service_text);
  }
}

// Sets the user's thousands separator for the life of the object, and puts the old one back.
class ThousandsSeparatorSetting {
 public:
  explicit ThousandsSeparatorSetting(const std::wstring& separator) {
    wchar_t old[8] = {};
    // The old text has to be read before the call below overwrites it. A result of 0 is a failure
    // and leaves saved_ false.
    saved_ = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, old, 8) > 0;
    old_ = old;
    set_ = SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator.c_str()) != 0;
  }
  ~ThousandsSeparatorSetting() {
    // Both calls must have succeeded: without a saved text this would write an empty separator
    // into the user's settings.
    if (set_ && saved_) SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, old_.c_str());
  }
  // A copy's destructor would put the old separator back while the original still needs the new
  // one.
  ThousandsSeparatorSetting(const ThousandsSeparatorSetting&) = delete;
  ThousandsSeparatorSetting& operator=(const ThousandsSeparatorSetting&) = delete;

  bool Set() const { return set_; }

 private:
  std::wstring old_;
  bool saved_ = false;
  bool set_ = false;
};

TEST(Win32SystemTest, TheThousandsSeparatorIsTheUsersSettingInUtf8) {
  struct Case {
    std::wstring setting;
    const char* separator;
    const char* size;
  };
  // 3145728 has seven digits, so its groups are 3, 145 and 728. The longer literals are split
  // because a \x escape takes every hex digit that follows it: \xA0 with 145 right behind would be
  // read as one number.
  const Case cases[] = {
      {L",", ",", "3,145,728"},
      {L".", ".", "3.145.728"},
      {L"'", "'", "3'145'728"},
      {L"\u00A0", "\xC2\xA0",
       "3\xC2\xA0"
       "145\xC2\xA0"
       "728"},  // no-break space, as in French
      {L"\u2019", "\xE2\x80\x99",
       "3\xE2\x80\x99"
       "145\xE2\x80\x99"
       "728"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.separator);
    // Made anew in each round, so the old separator is back before the next case saves it. The
    // destructor also runs when the skip below leaves the test.
    const ThousandsSeparatorSetting setting(c.setting);
    if (!setting.Set()) GTEST_SKIP() << "this system does not let the test change the setting";
    EXPECT_EQ(platform::ThousandsSeparator(), c.separator);
    EXPECT_EQ(analysis::GroupDigits(3145728, analysis::LocaleThousandsSeparator()), c.size);
  }
}

TEST(Win32SystemTest, TheProgramsOwnPathNamesItsFile) {
  const auto path = platform::ExecutablePath();
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(path->ends_with("\\core_tests.exe")) << *path;
  EXPECT_TRUE(platform::FileExists(*path));
}

}  // namespace
