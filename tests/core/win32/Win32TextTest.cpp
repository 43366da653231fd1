// The program's own strict UTF-8 reading against the system's: names are converted by the
// program, and must mean on Windows what MultiByteToWideChar and WideCharToMultiByte with their
// error flags would make of them.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/win32/Wide.h"

namespace {

// Converts the same strings with the program's functions and with the Windows API and expects
// equal results, in both directions. The two helpers wrap the API so that a refused conversion
// becomes nullopt. Two refusals therefore compare equal, and a string that one side accepts and
// the other refuses fails the test.
std::optional<std::wstring> SystemWide(const std::string& utf8) {
  // The API treats a length of 0 as an error, so the empty string is answered here, as a success.
  if (utf8.empty()) return std::wstring();
  const int length = static_cast<int>(utf8.size());
  // The first call, without a buffer, only measures and validates; 0 units means invalid input.
  // The second fills a string of exactly that size.
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), units);
  return wide;
}

// Measures first and fills second, like SystemWide; WC_ERR_INVALID_CHARS makes a lone surrogate an
// error instead of a replacement character.
std::optional<std::string> SystemUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, nullptr,
                                        0, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, utf8.data(), bytes,
                      nullptr, nullptr);
  return utf8;
}

TEST(Win32TextTest, NamesConvertAsTheSystemConvertsThem) {
  // The explicit length keeps the null inside the third name; a plain literal would end there.
  const std::string names[] = {
      "",
      "C:\\データ\\比較用.md5",
      std::string("a\0b", 3),
      "\xF0\xA0\xAE\xB7\xE9\x87\x8E\xE5\xAE\xB6",
      "\xF4\x8F\xBF\xBF",
      "\xEF\xBF\xBD",
      "a\xFF",
      "\x83\x66\x81\x5B\x83\x5E",
      "\xE3\x83",
      "\xE3\x83x",
      "\xC0\xAF",
      "\xE0\x80\xAF",
      "\xF0\x8F\xBF\xBF",
      "\xED\xA0\x80",
      "\xED\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF8\x88\x80\x80\x80",
      "\xE3\x83\x87\x80\xE3\x82\xBF",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::win32::Utf8ToWide(name), SystemWide(name));
  }
  // Windows has 16-bit wide characters, so U+20BB7 is the pair D842 DFB7: 0x10000 + (0x42 << 10) +
  // 0x3B7. The last four strings break such pairs: a half alone, a half too many, or the halves in
  // the wrong order.
  const std::wstring wides[] = {
      L"",
      L"C:\\データ\\比較用.md5",
      L"\U00020BB7野家",
      std::wstring(1, wchar_t(0xD842)),
      std::wstring(1, wchar_t(0xDFB7)) + L"x",
      std::wstring{wchar_t(0xD842), wchar_t(0xD842), wchar_t(0xDFB7)},
      std::wstring{wchar_t(0xDFB7), wchar_t(0xD842)},
  };
  for (const std::wstring& wide : wides)
    EXPECT_EQ(platform::win32::WideToUtf8(wide), SystemUtf8(wide));
}

}  // namespace
