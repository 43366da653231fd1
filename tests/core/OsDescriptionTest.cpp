// The running system in words: the Windows version record mapping, the POSIX description and
// the os-release parsing behind it.

#include "analysis/OsDescription.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/OsRelease.h"

namespace {

using analysis::DescribePosixSystem;
using analysis::DescribeSystem;
using analysis::DescribeWindowsVersion;
using formats::OsReleaseValue;
using formats::PrettyName;
using platform::PosixSystemRecord;
using platform::WindowsVersionRecord;

// Turns system records into words and os-release text into values, and compares the results with
// fixed expected strings, trailing blanks included. The Windows tables are walked in a loop that
// builds a record from each row; the first table also goes through DescribeSystem, which accepts a
// Windows record, a POSIX record or std::monostate. For POSIX, OsReleaseValue finds one key in a
// text, PrettyName picks a name from several texts, and DescribePosixSystem joins a name with a
// kernel.
struct WindowsCase {
  std::uint32_t platform_id;
  std::uint32_t major;
  std::uint32_t minor;
  const char* service_text;
  const char* expected;
};

// For platform 1 the rows fix the limits of the minor version: 0 to 9 gives Windows 95, 10 to 89
// Windows 98, and 90 upward Millennium. In a signed comparison 4294967295 would be -1 and fall
// below 90. For platform 2 the text " A" gives two blanks, the joining one and its own.
const WindowsCase kWindowsCases[] = {
    // The NT family: names at 5.0, 5.1 and 5.2 only; the service text after one blank, always.
    {2, 5, 0, "Service Pack 4", "Windows 2000 Service Pack 4"},
    {2, 5, 0, "", "Windows 2000 "},
    {2, 5, 1, "Service Pack 2", "Windows XP Service Pack 2"},
    {2, 5, 2, "", "Windows Server 2003 family "},
    {2, 5, 3, "Service Pack 1", "Windows NT 5.3 Service Pack 1"},
    {2, 6, 0, "Service Pack 1", "Windows NT 6.0 Service Pack 1"},
    {2, 4, 0, "Service Pack 6", "Windows NT 4.0 Service Pack 6"},
    {2, 10, 0, "", "Windows NT 10.0 "},
    {2, 4, 90, " A", "Windows NT 4.90  A"},
    // The Windows 95 family, only at major version 4.
    {1, 4, 90, "", "Windows Millennium Edition"},
    {1, 4, 90, " A", "Windows Millennium Edition"},
    {1, 4, 4294967295u, "", "Windows Millennium Edition"},  // compared unsigned
    {1, 4, 10, " A", "Windows 98 Second Edition"},
    {1, 4, 10, "", "Windows 98"},
    {1, 4, 89, " A ", "Windows 98 Second Edition"},
    {1, 4, 10, "A", "Windows 98"},    // the blank before the letter belongs to the test
    {1, 4, 10, "x A", "Windows 98"},  // only at the beginning
    {1, 4, 10, " a", "Windows 98"},   // exact letter
    {1, 4, 0, " C", "Windows 95 OEM Service Release 2"},
    {1, 4, 0, " B", "Windows 95 OEM Service Release 2"},
    {1, 4, 9, " B", "Windows 95 OEM Service Release 2"},
    {1, 4, 0, "B", "Windows 95"},
    {1, 4, 0, " A", "Windows 95"},
    {1, 4, 0, "", "Windows 95"},
    // Everything else.
    {1, 3, 10, " A", "Unknown OS"},
    {1, 5, 0, "", "Unknown OS"},
    {0, 5, 1, "Service Pack 2", "Unknown OS"},
    {3, 5, 1, "Service Pack 2", "Unknown OS"},
};

TEST(OsDescriptionTest, WindowsVersionRecordsInWords) {
  for (const WindowsCase& c : kWindowsCases) {
    const WindowsVersionRecord record{c.major, c.minor, c.platform_id, c.service_text};
    EXPECT_EQ(DescribeWindowsVersion(record), c.expected)
        << "platform " << c.platform_id << ", " << c.major << "." << c.minor << ", '"
        << c.service_text << "'";
    EXPECT_EQ(DescribeSystem(record), c.expected);
  }
}

struct BuildCase {
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t build;
  const char* service_text;
  const char* expected;
};

// The limit is held from both sides, 21999 and 22000. The 6.3, 10.1 and 11.0 rows carry 22000 too,
// so a check of the build without major 10 and minor 0 would fail here.
const BuildCase kBuildCases[] = {
    // Windows 10 and 11 both report 10.0; the build tells them apart.
    {10, 0, 10240, "", "Windows 10 "},
    {10, 0, 19045, "", "Windows 10 "},
    {10, 0, 21999, "", "Windows 10 "},
    {10, 0, 22000, "", "Windows 11 "},
    {10, 0, 26100, "", "Windows 11 "},
    // Without a build, 10.0 keeps the table's words.
    {10, 0, 0, "", "Windows NT 10.0 "},
    // Elsewhere the build changes nothing: Wine's default record, a later 10.x, the 5.x names.
    {6, 1, 7601, "Service Pack 1", "Windows NT 6.1 Service Pack 1"},
    {6, 3, 22000, "", "Windows NT 6.3 "},
    {10, 1, 22000, "", "Windows NT 10.1 "},
    {11, 0, 22000, "", "Windows NT 11.0 "},
    {5, 1, 2600, "Service Pack 3", "Windows XP Service Pack 3"},
};

TEST(OsDescriptionTest, TheBuildNamesWindows10And11) {
  for (const BuildCase& c : kBuildCases) {
    WindowsVersionRecord record{c.major, c.minor, 2, c.service_text};
    record.build_number = c.build;
    EXPECT_EQ(DescribeWindowsVersion(record), c.expected)
        << c.major << "." << c.minor << "." << c.build;
  }
  // The Windows 95 family reports no build of this kind; its names do not depend on one.
  WindowsVersionRecord windows98{4, 10, 1, " A"};
  // With version 10.0 on platform 2 this build would give Windows 11; here it must have no effect.
  windows98.build_number = 22000;
  EXPECT_EQ(DescribeWindowsVersion(windows98), "Windows 98 Second Edition");
}

TEST(OsDescriptionTest, PosixSystemInWords) {
  const PosixSystemRecord::Kernel linux_kernel{"Linux", "6.1.0-18-amd64"};
  EXPECT_EQ(DescribePosixSystem({"Debian GNU/Linux 12 (bookworm)", linux_kernel}),
            "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)");
  // Either part may be missing: the kernel then stands without brackets, or the name without a
  // kernel.
  EXPECT_EQ(DescribePosixSystem({std::nullopt, linux_kernel}), "Linux 6.1.0-18-amd64");
  EXPECT_EQ(DescribePosixSystem({"Debian GNU/Linux 12 (bookworm)", std::nullopt}),
            "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(DescribePosixSystem({std::nullopt, std::nullopt}), "Unknown OS");
  EXPECT_EQ(DescribeSystem(std::monostate{}), "Unknown OS");
  EXPECT_EQ(DescribeSystem(PosixSystemRecord{std::nullopt, linux_kernel}), "Linux 6.1.0-18-amd64");
}

struct OsReleaseCase {
  const char* what;
  const char* text;
  // An empty string is a different expectation from nullptr: a key with nothing after the equals
  // sign is found and has the value "", while an open quote gives no value.
  const char* expected;  // nullptr: no value
};

const OsReleaseCase kOsReleaseCases[] = {
    {"double quotes", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
     "Debian GNU/Linux 12 (bookworm)"},
    {"single quotes keep backslashes", "PRETTY_NAME='A \\\"B\\\" C'", "A \\\"B\\\" C"},
    {"unquoted", "PRETTY_NAME=Arch\n", "Arch"},
    {"escapes in double quotes", "PRETTY_NAME=\"a \\\"q\\\" \\$HOME \\` \\\\ \\n\"",
     "a \"q\" $HOME ` \\ \\n"},
    {"escapes unquoted", "PRETTY_NAME=My\\ Linux\\$", "My Linux$"},
    {"an unquoted value ends at a blank", "PRETTY_NAME=One two", "One"},
    {"a blank after the closing quote", "PRETTY_NAME=\"One two\"   # comment", "One two"},
    {"comments, blank lines and CR LF", "# PRETTY_NAME=\"no\"\n\n  \r\nPRETTY_NAME=\"yes\"\r\n",
     "yes"},
    {"leading blanks before the key", "   PRETTY_NAME=\"indented\"", "indented"},
    {"the last assignment wins", "PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"", "second"},
    {"the key must match whole", "PRETTY_NAME_X=\"a\"\nXPRETTY_NAME=\"b\"\n PRETTY_NAME =\"c\"",
     nullptr},
    {"no key", "NAME=Debian\nID=debian\n", nullptr},
    {"empty text", "", nullptr},
    {"an open double quote", "PRETTY_NAME=\"open", nullptr},
    {"an open single quote", "PRETTY_NAME='open", nullptr},
    {"an escaped closing quote leaves it open", "PRETTY_NAME=\"open\\\"", nullptr},
    {"an empty value", "PRETTY_NAME=", ""},
    {"non-ASCII bytes pass unchanged", "PRETTY_NAME=\"Syst\xC3\xA8me\"", "Syst\xC3\xA8me"},
};

TEST(OsDescriptionTest, OsReleaseValuesAreUnquotedLikeTheShellDoes) {
  for (const OsReleaseCase& c : kOsReleaseCases) {
    SCOPED_TRACE(c.what);
    const auto value = OsReleaseValue(c.text, "PRETTY_NAME");
    // nullptr has to be sorted out first, since comparing a value with it as text would read
    // through a null pointer.
    if (c.expected == nullptr) {
      // The message is built only when the expectation fails, that is when a value is there to
      // print.
      EXPECT_FALSE(value.has_value()) << *value;
    } else {
      EXPECT_EQ(value, c.expected);
    }
  }
}

TEST(OsDescriptionTest, TheFirstOsReleaseFileThatExistsAloneCounts) {
  using Texts = std::vector<std::optional<std::string>>;
  EXPECT_EQ(PrettyName(Texts{"PRETTY_NAME=\"etc\"", "PRETTY_NAME=\"usr\""}), "etc");
  EXPECT_EQ(PrettyName(Texts{std::nullopt, "PRETTY_NAME=\"usr\""}), "usr");
  // An existing file without the name is not completed from the other one.
  EXPECT_EQ(PrettyName(Texts{"NAME=x", "PRETTY_NAME=\"usr\""}), std::nullopt);
  // An empty name counts as no name, although OsReleaseValue reports an empty value as found, and
  // the second text is still not consulted.
  EXPECT_EQ(PrettyName(Texts{"PRETTY_NAME=\"\"", "PRETTY_NAME=\"usr\""}), std::nullopt);
  EXPECT_EQ(PrettyName(Texts{std::nullopt, std::nullopt}), std::nullopt);
}

}  // namespace
