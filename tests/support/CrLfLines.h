#pragma once
// A report's text as its lines: the text split at each CR LF; no lines for an empty text.

#include <string>
#include <vector>

inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}
