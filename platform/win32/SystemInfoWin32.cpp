#include <windows.h>

#include "platform/SystemInfo.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);

// RtlGetVersion from ntdll: unlike GetVersionExW it reports the real version to a program
// whatever its manifest declares (GetVersionExW says 6.2 to programs that do not list Windows
// 10 as supported). It is exported by every NT system but not declared for programs, so it is
// looked up by name.
RtlGetVersionFunction FindRtlGetVersion() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  const FARPROC found = GetProcAddress(ntdll, "RtlGetVersion");
  if (found == nullptr) return nullptr;
  // Through the generic function pointer type, which converts to any other without a warning.
  return reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

SystemRecord QuerySystemRecord() {
  const RtlGetVersionFunction rtl_get_version = FindRtlGetVersion();
  if (rtl_get_version == nullptr) return std::monostate{};
  RTL_OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (rtl_get_version(&version) != 0) return std::monostate{};  // not STATUS_SUCCESS
  WindowsVersionRecord record;
  record.major_version = version.dwMajorVersion;
  record.minor_version = version.dwMinorVersion;
  record.build_number = version.dwBuildNumber;
  record.platform_id = version.dwPlatformId;
  record.service_text =
      win32::FieldToUtf8(version.szCSDVersion, std::size(version.szCSDVersion)).value_or("");
  return record;
}

}  // namespace platform
