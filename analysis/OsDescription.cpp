/*
 * Puts a system record into words by choosing the formatter for the record's type and building a
 * name from its numbers and texts. RunningSystemDescription queries the platform and passes the
 * record to DescribeSystem, which hands it on to the Windows or the POSIX formatter. No state is
 * kept between calls.
 */
#include "analysis/OsDescription.h"

#include <type_traits>

namespace analysis {
namespace {

constexpr const char* kUnknown = "Unknown OS";
constexpr std::uint32_t kNtPlatform = 2;         // VER_PLATFORM_WIN32_NT
constexpr std::uint32_t kWindows9xPlatform = 1;  // VER_PLATFORM_WIN32_WINDOWS

// Windows 10 and 11 both report version 10.0; Windows 11 begins with build 22000.
constexpr std::uint32_t kFirstWindows11Build = 22000;

std::string NtName(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  // Without its build, version 10.0 keeps the plain words below.
  if (major == 10 && minor == 0 && build != 0)
    return build >= kFirstWindows11Build ? "Windows 11" : "Windows 10";
  if (major == 5) {
    switch (minor) {
      case 0:
        return "Windows 2000";
      case 1:
        return "Windows XP";
      case 2:
        return "Windows Server 2003 family";
      default:
        return "Windows NT 5." + std::to_string(minor);
    }
  }
  // Versions without a name of their own end here: 6.1 gives "Windows NT 6.1", and 10.0 with build
  // 0 gives "Windows NT 10.0".
  return "Windows NT " + std::to_string(major) + "." + std::to_string(minor);
}

// Windows 95, 98 and Me tell their editions by the service text's first two bytes.
std::string Windows9xName(std::uint32_t minor, const std::string& service_text) {
  // Tested from the highest minor version down, because 90 would also pass the test for 10.
  if (minor >= 90) return "Windows Millennium Edition";
  if (minor >= 10) {
    return service_text.starts_with(" A") ? "Windows 98 Second Edition" : "Windows 98";
  }
  const bool osr2 = service_text.starts_with(" B") || service_text.starts_with(" C");
  return osr2 ? "Windows 95 OEM Service Release 2" : "Windows 95";
}

}  // namespace

std::string DescribeWindowsVersion(const platform::WindowsVersionRecord& record) {
  if (record.platform_id == kNtPlatform) {
    // The service text follows after one blank even when it is empty.
    return NtName(record.major_version, record.minor_version, record.build_number) + " " +
           record.service_text;
  }
  // The service text only selects the edition here and is not appended, unlike in the NT branch.
  // With any major version other than 4 the result is kUnknown.
  if (record.platform_id == kWindows9xPlatform && record.major_version == 4)
    return Windows9xName(record.minor_version, record.service_text);
  return kUnknown;
}

std::string DescribePosixSystem(const platform::PosixSystemRecord& record) {
  // Without a kernel the distribution name stands alone, with no parentheses; kUnknown is left for
  // a record that has neither.
  if (!record.kernel) return record.pretty_name.value_or(kUnknown);
  const std::string kernel = record.kernel->sysname + " " + record.kernel->release;
  if (!record.pretty_name) return kernel;
  return *record.pretty_name + " (" + kernel + ")";
}

std::string DescribeSystem(const platform::SystemRecord& record) {
  return std::visit(
      [](const auto& alternative) -> std::string {
        using Record = std::decay_t<decltype(alternative)>;
        // The choice is made at compile time for each alternative, since a formatter accepts just
        // its own record type and the call would not compile for the others.
        if constexpr (std::is_same_v<Record, platform::WindowsVersionRecord>) {
          return DescribeWindowsVersion(alternative);
        } else if constexpr (std::is_same_v<Record, platform::PosixSystemRecord>) {
          return DescribePosixSystem(alternative);
        } else {
          return kUnknown;
        }
      },
      record);
}

std::string RunningSystemDescription() {
  return DescribeSystem(platform::QuerySystemRecord());
}

}  // namespace analysis
