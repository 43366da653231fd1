#pragma once
// The running system in words, for the report's system line.

#include <string>

#include "platform/SystemInfo.h"

namespace analysis {

// A Windows version record in words: "Windows XP Service Pack 2", "Windows NT 6.0 Service
// Pack 1", "Windows 98 Second Edition", "Windows 11 " (10.0 from build 22000 on), ... and
// "Unknown OS" for a record of no known family.
std::string DescribeWindowsVersion(const platform::WindowsVersionRecord& record);

// A POSIX record in words: "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)", or
// "Linux 6.1.0-18-amd64" without a distribution name; "Unknown OS" when nothing is known.
std::string DescribePosixSystem(const platform::PosixSystemRecord& record);

// Either record in words; "Unknown OS" when the system told nothing.
std::string DescribeSystem(const platform::SystemRecord& record);

// The running system in words, asked anew on every call.
std::string RunningSystemDescription();

}  // namespace analysis
