#pragma once
// How a path is spelled on a platform: which bytes separate its components and whether it can
// begin with a drive. This is the one place that knows; every other piece of the program asks it.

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

}  // namespace platform
