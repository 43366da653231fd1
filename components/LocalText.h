#pragma once
// The two kinds of text that the window shows. The program's own words are UTF-8 in the source
// and go to the controls as they are. Bytes from outside the program (file names, version texts,
// the system's messages) are in the user's encoding: the locale's codeset on POSIX, which need not
// be UTF-8 (EUC-JP, Shift_JIS, ISO-8859-1, ...), and UTF-8 on Windows, where the program takes
// every name from the system's wide-character calls. They are decoded for display, and text typed
// into the window goes back to bytes the same way. Paths never make this round trip: they stay
// bytes from where they enter to every file-system call.
//
// The two kinds are decoded apart, never as one joined byte string: the program's words stay
// readable in every locale, and only outside bytes that the encoding cannot read show as U+FFFD.

#include <string>
#include <string_view>

#include "platform/Codeset.h"

// Outside bytes for display (UTF-8), decoded from the user's encoding (platform::SystemCodeset).
// Every byte that is no character of the encoding shows as U+FFFD; nothing is dropped.
std::string ToDisplay(std::string_view bytes);
// Typed text (UTF-8) as bytes in the user's encoding; a character that it lacks becomes '?'.
std::string FromDisplay(std::string_view text);

// Outside bytes (a name, a version text) as UTF-8 for a report line, to be joined to the
// program's own words: decoded as ToDisplay does, then passed through text::ForReportLine, so
// that control characters (a line feed, or a byte that the codeset reads as one: 0x80-0x9F in
// EUC-JP and ISO-8859-1), line separators and bidirectional controls show as U+FFFD too: a value
// never breaks its line in two, nor reorders it, and no byte of it is invisible.
std::string ForReportLine(std::string_view bytes,
                          std::string_view codeset = platform::SystemCodeset());
