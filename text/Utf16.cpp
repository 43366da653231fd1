#include "text/Utf16.h"

#include "text/Utf8Code.h"

namespace text {
namespace {

using detail::AppendUtf8;
using detail::DecodeAt;
using detail::Decoded;
using detail::kReplacement;

template <typename Unit>
void AppendUtf16(std::basic_string<Unit>& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<Unit>(code));
  } else {
    // U+1F600 leaves 0xF600 here, whose upper ten bits, 0x3D, give D83D and lower ten, 0x200, give
    // DE00.
    code -= 0x10000;
    out.push_back(static_cast<Unit>(0xD800 + (code >> 10)));
    out.push_back(static_cast<Unit>(0xDC00 + (code & 0x3FF)));
  }
}

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// `utf8` as UTF-16; with `strict`, none at the first malformed byte, else U+FFFD for it.
template <typename Unit>
std::optional<std::basic_string<Unit>> Utf8ToUtf16(std::string_view utf8, bool strict) {
  std::basic_string<Unit> out;
  // Enough for any input, since no character takes more units than it had bytes.
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded decoded = DecodeAt(utf8, at);
    if (!decoded.valid && strict) return std::nullopt;
    AppendUtf16(out, decoded.code);
    at += decoded.length;
  }
  return out;
}

// `utf16` as UTF-8; with `strict`, none at an unpaired surrogate, else U+FFFD for it.
template <typename Unit>
std::optional<std::string> Utf16ToUtf8(std::basic_string_view<Unit> utf16, bool strict) {
  std::string out;
  // A lone unit needs at most three bytes and a pair four for its two units, so this is never
  // exceeded.
  out.reserve(utf16.size() * 3);
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const char32_t unit = static_cast<char16_t>(utf16[at]);
    if (IsHighSurrogate(unit) && at + 1 < utf16.size() &&
        IsLowSurrogate(static_cast<char16_t>(utf16[at + 1]))) {
      // Steps onto the low surrogate, so that the loop's own increment moves past the whole pair.
      const char32_t low = static_cast<char16_t>(utf16[++at]);
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      if (strict) return std::nullopt;
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace

template <typename Unit>
std::basic_string<Unit> ToUtf16(std::string_view utf8) {
  // Without `strict` the worker has no path that returns none, so the result is dereferenced
  // unchecked.
  return *Utf8ToUtf16<Unit>(utf8, false);
}

template <typename Unit>
std::optional<std::basic_string<Unit>> ToUtf16Strict(std::string_view utf8) {
  return Utf8ToUtf16<Unit>(utf8, true);
}

// The header only declares these templates, so other files can link only against the units
// instantiated here; a further unit type needs its own lines.
template std::u16string ToUtf16<char16_t>(std::string_view);
template std::wstring ToUtf16<wchar_t>(std::string_view);
template std::optional<std::u16string> ToUtf16Strict<char16_t>(std::string_view);
template std::optional<std::wstring> ToUtf16Strict<wchar_t>(std::string_view);

std::string ToUtf8(std::u16string_view utf16) {
  return *Utf16ToUtf8(utf16, false);
}

std::string ToUtf8(std::wstring_view utf16) {
  return *Utf16ToUtf8(utf16, false);
}

std::optional<std::string> ToUtf8Strict(std::u16string_view utf16) {
  return Utf16ToUtf8(utf16, true);
}

std::optional<std::string> ToUtf8Strict(std::wstring_view utf16) {
  return Utf16ToUtf8(utf16, true);
}

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  // Only a first estimate: each replaced byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded decoded = DecodeAt(bytes, at);
    if (decoded.valid) {
      out.append(bytes.substr(at, decoded.length));
    } else {
      AppendUtf8(out, kReplacement);
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace text
