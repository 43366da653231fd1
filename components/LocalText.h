#pragma once
// The two kinds of text that the window shows. The program's own words are UTF-8 in the source.
// Bytes from outside the program (file names, version texts, the system's messages) are in the
// user's locale codeset, which need not be UTF-8 (EUC-JP, Shift_JIS, ISO-8859-1, ...); they are
// decoded with that codeset for display, and text typed into the window goes back to bytes the
// same way. Paths never make this round trip: they stay bytes from where they enter to every
// file-system call.
//
// The two kinds are decoded apart, never as one joined byte string: the program's words stay
// readable in every locale, and only outside bytes that the codeset cannot read show as U+FFFD.

#include <QString>
#include <string>
#include <string_view>

#include "platform/Codeset.h"

// `bytes` in `codeset` (a name as nl_langinfo(CODESET) gives it: "EUC-JP", "SHIFT_JIS", ...).
// Every byte that is no character of the codeset, also a character cut off at the end, shows as
// U+FFFD; nothing is dropped. UTF-8, and the C locale's ASCII ("ANSI_X3.4-1968"), read as UTF-8;
// so does a codeset that the converter does not know.
QString DecodeText(std::string_view bytes, std::string_view codeset);

// `text` in `codeset`; a character that the codeset lacks becomes '?'.
std::string EncodeText(const QString& text, std::string_view codeset);

// Outside bytes for display, in the user's codeset (platform::SystemCodeset).
QString ToDisplay(std::string_view bytes);
// Typed text as bytes in the user's codeset.
std::string FromDisplay(const QString& text);

// Outside bytes (a name, a version text) as UTF-8 for a report line, to be joined to the
// program's own words. Control characters, which a name may hold (a line feed, or a byte that
// the codeset reads as one: 0x80-0x9F in EUC-JP and ISO-8859-1), show as U+FFFD too: a value
// never breaks its line in two, and no byte of it is invisible.
std::string ForReportLine(std::string_view bytes,
                          std::string_view codeset = platform::SystemCodeset());

// The program's own words (UTF-8) for display.
inline QString ProgramText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
