#pragma once
// How Windows splits a program's command line into arguments (the rules of CommandLineToArgvW).
//
// The program splits its command line itself rather than asking the shell library: that library
// brings the window system's libraries with it, whose loading the file's hashing need not wait for
// (they load at their first use, cmake/DelayLoad.cmake).
//
// The rules:
// - The program name comes first and is read apart: if it begins with '"', it runs to the next
//   '"' whatever comes between; otherwise to the next blank (space or tab). Nothing in it is an
//   escape.
// - The other arguments are separated by blanks outside quotes. A '"' begins or ends a quoted
//   part, and is not kept.
// - Backslashes are themselves, except right before a '"': 2n of them there become n and the
//   quote begins or ends a quoted part; 2n+1 become n and a literal '"'.
// - Of a run of '"' (after the first), every third is a literal '"'; a run that leaves two
//   counted ends the quoted part ("" inside quotes closes them).
//
// Every byte or code unit that is not a blank, '"' or '\' is copied as it is, so the same rules
// split UTF-8 bytes and UTF-16 code units alike.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

template <typename Char>
std::vector<std::basic_string<Char>> SplitWindowsCommandLine(std::basic_string_view<Char> line) {
  const auto blank = [](Char c) { return c == Char(' ') || c == Char('\t'); };
  std::vector<std::basic_string<Char>> arguments;
  if (line.empty()) return arguments;
  std::size_t at = 0;

  // The program name.
  std::basic_string<Char> name;
  if (line[at] == Char('"')) {
    for (++at; at < line.size() && line[at] != Char('"'); ++at) name.push_back(line[at]);
    if (at < line.size()) ++at;  // its closing quote
  } else {
    for (; at < line.size() && !blank(line[at]); ++at) name.push_back(line[at]);
  }
  arguments.push_back(std::move(name));

  const auto skip_blanks = [&] {
    while (at < line.size() && blank(line[at])) ++at;
  };
  skip_blanks();
  while (at < line.size()) {
    std::basic_string<Char> argument;
    int quotes = 0;           // quotes counted in the present run (0: outside a quoted part)
    std::size_t slashes = 0;  // backslashes just copied
    while (at < line.size() && !(blank(line[at]) && quotes == 0)) {
      const Char c = line[at++];
      if (c == Char('\\')) {
        argument.push_back(c);
        ++slashes;
        continue;
      }
      if (c != Char('"')) {
        argument.push_back(c);
        slashes = 0;
        continue;
      }
      // Half of the backslashes before a quote stay; an odd one out makes the quote literal.
      argument.resize(argument.size() - slashes / 2);
      if (slashes % 2 == 0) {
        ++quotes;
      } else {
        argument.back() = Char('"');
      }
      slashes = 0;
      for (; at < line.size() && line[at] == Char('"'); ++at) {
        if (++quotes == 3) {
          argument.push_back(Char('"'));
          quotes = 0;
        }
      }
      if (quotes == 2) quotes = 0;
    }
    arguments.push_back(std::move(argument));
    skip_blanks();
  }
  return arguments;
}

}  // namespace platform
