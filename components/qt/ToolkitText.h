#pragma once
// Text between the user's codeset and Qt's strings, with the codeset given: what ToDisplay,
// FromDisplay and ForReportLine are made of on Qt, and what the Qt-only tests try every codeset
// with on any machine.

#include <QString>
#include <string>
#include <string_view>

// `bytes` in `codeset` (a name as nl_langinfo(CODESET) gives it: "EUC-JP", "SHIFT_JIS", ...).
// Every byte that is no character of the codeset, also a character cut off at the end, shows as
// U+FFFD; nothing is dropped. UTF-8, and the C locale's ASCII ("ANSI_X3.4-1968"), read as UTF-8;
// so does a codeset that the converter does not know.
QString DecodeText(std::string_view bytes, std::string_view codeset);

// `text` in `codeset`; a character that the codeset lacks becomes '?'.
std::string EncodeText(const QString& text, std::string_view codeset);

// The program's own words, and every text of the window components, are UTF-8.
inline QString ProgramText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string Utf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
