#pragma once
// How a path is spelled on a platform: which bytes separate its components and whether it can
// begin with a drive. This is the one place that knows; every other piece of the program asks it.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct PathSyntax {
  bool backslash_separates;  // '\' ends a component
  bool slash_separates;      // '/' ends a component
  bool has_drive;            // "X:" at the start names a drive
  char separator;            // the byte written between components
  bool ignores_case;         // names that differ only in ASCII letter case name one entry

  // True when `byte` separates path components under this syntax.
  constexpr bool IsSeparator(char byte) const {
    return (byte == '/' && slash_separates) || (byte == '\\' && backslash_separates);
  }
};

// POSIX: only '/' separates; '\' and ':' are ordinary name bytes; there are no drives; names
// are bytes, compared exactly.
constexpr PathSyntax PosixPathSyntax() {
  return PathSyntax{false, true, false, '/', false};
}

// Windows: '\' and '/' separate; "X:" is a drive; "A.TXT" and "a.txt" are one name.
constexpr PathSyntax WindowsPathSyntax() {
  return PathSyntax{true, true, true, '\\', true};
}

// The syntax of the system the program runs on.
constexpr PathSyntax NativePathSyntax() {
#ifdef _WIN32
  return WindowsPathSyntax();
#else
  return PosixPathSyntax();
#endif
}

namespace detail {

template <typename Char>
constexpr std::size_t NameStart(std::basic_string_view<Char> path, PathSyntax syntax) {
  for (std::size_t i = path.size(); i > 0; --i) {
    const Char unit = path[i - 1];
    if ((unit == Char('/') && syntax.slash_separates) ||
        (unit == Char('\\') && syntax.backslash_separates))
      return i;
  }
  if (syntax.has_drive && path.size() >= 2 && path[1] == Char(':')) return 2;
  return 0;
}

}  // namespace detail

// Where the last component of `path` begins: just past its last separator, else past a leading
// drive "X:" where the syntax has drives; 0 for a bare name. UTF-8 bytes or UTF-16 units alike:
// no unit of a longer character is ever taken for a separator.
constexpr std::size_t NameStart(std::string_view path, PathSyntax syntax = NativePathSyntax()) {
  return detail::NameStart(path, syntax);
}
constexpr std::size_t NameStart(std::wstring_view path, PathSyntax syntax = NativePathSyntax()) {
  return detail::NameStart(path, syntax);
}

// The folder part of `path`, its last separator (or its drive) included; empty for a bare name,
// which lies in the current folder.
inline std::string FolderOf(std::string_view path, PathSyntax syntax = NativePathSyntax()) {
  return std::string(path.substr(0, NameStart(path, syntax)));
}
inline std::wstring FolderOf(std::wstring_view path, PathSyntax syntax = NativePathSyntax()) {
  return std::wstring(path.substr(0, NameStart(path, syntax)));
}

}  // namespace platform
