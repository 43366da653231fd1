#pragma once
// What the running system says about itself, as records; analysis/OsDescription puts them into
// words.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// The fields of the Windows version record (GetVersionEx, OSVERSIONINFO) that name the system.
struct WindowsVersionRecord {
  std::uint32_t major_version = 0;
  std::uint32_t minor_version = 0;
  std::uint32_t platform_id = 0;  // 2: the NT family, 1: the Windows 95 family
  std::string service_text;       // such as "Service Pack 2"; may be empty
  // The build (OSVERSIONINFO's dwBuildNumber): it alone tells Windows 11 (build 22000 on) from
  // Windows 10, which both report 10.0. 0 when unknown.
  std::uint32_t build_number = 0;
};

// What a POSIX system tells: its distribution's name (os-release PRETTY_NAME) and uname.
struct PosixSystemRecord {
  std::optional<std::string> pretty_name;
  struct Kernel {
    std::string sysname;  // "Linux"
    std::string release;  // "6.1.0-18-amd64"
  };
  std::optional<Kernel> kernel;  // nullopt when uname fails
};

// The running system's record: its Windows version record on Windows, its POSIX record
// elsewhere; monostate when the system would not tell.
using SystemRecord = std::variant<std::monostate, WindowsVersionRecord, PosixSystemRecord>;
SystemRecord QuerySystemRecord();

}  // namespace platform
