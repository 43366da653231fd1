/*
 * Gives the tests reading, positioning and resizing on Windows, with sizes and positions fitted to
 * the narrower types of its calls.
 */
#include "Descriptors.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>

long ReadDescriptor(int descriptor, void* buffer, std::size_t size) {
  // _read refuses a count above INT_MAX, so a larger request becomes a short read instead.
  return _read(descriptor, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

long DescriptorPosition(int descriptor) {
  const long long position = _lseeki64(descriptor, 0, SEEK_CUR);
  // long has 32 bits on Windows: a position from 2 GiB on gives -1 rather than a wrapped value.
  return position > LONG_MAX ? -1 : static_cast<long>(position);
}

bool ChangeFileSize(const char* path, long size, const char* pattern) {
  wchar_t wide[MAX_PATH];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH) == 0)
    return false;
  const HANDLE writer = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writer == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER now{};
  bool done = GetFileSizeEx(writer, &now) != 0;
  if (done && size < now.QuadPart) {
    LARGE_INTEGER end{};
    end.QuadPart = size;
    // SetEndOfFile cuts at the file pointer, so the pointer has to be moved to size first.
    done = SetFilePointerEx(writer, end, nullptr, FILE_BEGIN) && SetEndOfFile(writer);
  } else if (done) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(size - now.QuadPart);
    done = SetFilePointerEx(writer, now, nullptr, FILE_BEGIN) &&
           WriteFile(writer, pattern + now.QuadPart, count, &written, nullptr) && written == count;
  }
  CloseHandle(writer);
  return done;
}
