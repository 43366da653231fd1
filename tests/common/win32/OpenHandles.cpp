#include <windows.h>

#include "TestData.h"
#include "text/Utf16.h"

#include <string>

std::size_t OpenDescriptorCount() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return 0;
  return count;
}

bool FileIsOpenHere(const std::string& path) {
  // Opening with no sharing at all fails while any other handle is open on the file.
  const std::wstring name = text::ToUtf16<wchar_t>(path);
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(handle);
  return false;
}
