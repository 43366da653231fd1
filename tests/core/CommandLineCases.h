#pragma once
// Windows command lines and the arguments that the system's own split makes of them: the
// program name's own rule, blanks, quotes, backslashes before quotes and runs of quotes.

#include <string>
#include <vector>

struct CommandLineCase {
  const char* line;  // UTF-8
  std::vector<std::string> arguments;
};

inline const std::vector<CommandLineCase>& CommandLineCases() {
  static const std::vector<CommandLineCase> cases = {
      {"sumvera.exe", {"sumvera.exe"}},
      {R"("C:\Program Files\Sumvera\sumvera.exe" "D:\データ\a b.iso")",
       {R"(C:\Program Files\Sumvera\sumvera.exe)", R"(D:\データ\a b.iso)"}},
      {R"(sumvera C:\dir\file.iso)", {"sumvera", R"(C:\dir\file.iso)"}},
      {"sumvera \t a\t  b  ", {"sumvera", "a", "b"}},
      // Two backslashes before a quote are one, and the quote ends the quoted part.
      {R"(sumvera "C:\dir\\" next)", {"sumvera", R"(C:\dir\)", "next"}},
      // One backslash makes the quote literal: the quoted part goes on to the end.
      {R"(sumvera "C:\dir\" next)", {"sumvera", R"(C:\dir" next)"}},
      {R"(sumvera a\\\"b)", {"sumvera", R"(a\"b)"}},
      {R"(sumvera a\\\\"b c")", {"sumvera", R"(a\\b c)"}},
      {R"(sumvera a\\b\c)", {"sumvera", R"(a\\b\c)"}},
      {R"(sumvera "" "")", {"sumvera", "", ""}},
      {R"(sumvera a"b c"d)", {"sumvera", "ab cd"}},
      {R"(sumvera "a""b")", {"sumvera", R"(a"b)"}},
      {R"(sumvera """a""")", {"sumvera", R"("a")"}},
      {R"(sumvera """" x)", {"sumvera", R"(" x)"}},
      {R"(sumvera "unterminated quote)", {"sumvera", "unterminated quote"}},
      // The program name: no escapes, and a quoted one ends at its closing quote.
      {R"("C:\a b\prog.exe"arg1 arg2)", {R"(C:\a b\prog.exe)", "arg1", "arg2"}},
      {R"(prog"x y)", {R"(prog"x)", "y"}},
      {R"(C:\dir\\prog.exe \\server\share\f.iso)",
       {R"(C:\dir\\prog.exe)", R"(\\server\share\f.iso)"}},
      {R"("" a)", {"", "a"}},
      {"sumvera 検証用ファイル.iso", {"sumvera", "検証用ファイル.iso"}},
  };
  return cases;
}
