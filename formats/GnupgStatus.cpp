#include "formats/GnupgStatus.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "text/AsciiCase.h"
#include "text/Hex.h"

namespace formats {
namespace {

using Outcome = SignatureStatus::Outcome;

constexpr std::string_view kPrefix = "[GNUPG:] ";

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    words.push_back(line.substr(0, end));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end);
  }
  return words;
}

// The rest of `line` after its first `count` words: a user ID, which may hold blanks.
std::string_view AfterWords(std::string_view line, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    const std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) return {};
    line.remove_prefix(end + 1);
  }
  return line;
}

// GnuPG writes "%XX" for the bytes of a user ID that would break the line (control bytes, '%').
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = text::HexDigitValue(text[i + 1]);
      const int low = text::HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// A key ID or fingerprint: 16, 32 or 40 and more hexadecimal digits, in upper case; else empty.
std::string KeyText(std::string_view word) {
  if (word.size() < 16) return {};
  std::string key;
  for (const char c : word) {
    if (text::HexDigitValue(c) < 0) return {};
    key.push_back(text::UpperAscii(c));
  }
  return key;
}

// What has been read of one signature.
struct Reading {
  SignatureStatus status;
  bool begun = false;     // a NEWSIG line or a verdict line of this signature has been read
  bool verdict = false;   // its verdict line has been read
  bool valid = false;     // VALIDSIG
  std::string valid_key;  // the signing key's fingerprint as VALIDSIG gives it
  std::string good_key;   // the key that GOODSIG names
  std::string primary;    // the primary key's fingerprint (VALIDSIG, KEY_CONSIDERED)
  std::string named;      // what the signature names: a fingerprint (ERRSIG), else a key ID
};

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

SignatureStatus Finished(Reading reading) {
  SignatureStatus status = std::move(reading.status);
  // A good signature is one that GnuPG also found valid, by the very key that GOODSIG names;
  // GOODSIG alone is not enough.
  if (status.outcome == Outcome::kGood &&
      (!reading.valid || reading.good_key.empty() || reading.valid_key.empty() ||
       !EndsWith(reading.valid_key, reading.good_key)))
    status.outcome = Outcome::kUnreadable;
  if (status.outcome == Outcome::kUnreadable) return SignatureStatus{};
  status.key = !reading.primary.empty() ? reading.primary : reading.named;
  if (status.outcome == Outcome::kNoKey || status.outcome == Outcome::kBad) status.user_id.clear();
  return status;
}

// The signatures read so far, and the one being read.
struct Readings {
  std::vector<SignatureStatus> done;
  Reading current;

  void Next() {
    if (current.begun) done.push_back(Finished(std::move(current)));
    current = Reading{};
  }
  // A verdict line: a second one in the same signature's lines is another signature's.
  Reading& ForVerdict() {
    if (current.verdict) Next();
    current.begun = true;
    current.verdict = true;
    return current;
  }
};

void Verdict(Readings& readings, Outcome outcome, const std::vector<std::string_view>& words,
             std::string_view line) {
  Reading& reading = readings.ForVerdict();
  reading.status.outcome = outcome;
  if (words.size() > 1 && reading.named.empty()) reading.named = KeyText(words[1]);
  if (outcome == Outcome::kGood && words.size() > 1) reading.good_key = KeyText(words[1]);
  if (outcome != Outcome::kBad) reading.status.user_id = Unescape(AfterWords(line, 2));
}

void ReadLine(Readings& readings, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.substr(0, kPrefix.size()) != kPrefix) return;
  line.remove_prefix(kPrefix.size());
  const std::vector<std::string_view> words = Words(line);
  if (words.empty()) return;
  const std::string_view keyword = words[0];
  Reading& reading = readings.current;
  if (keyword == "NEWSIG") {
    readings.Next();
    readings.current.begun = true;
  } else if (keyword == "GOODSIG") {
    Verdict(readings, Outcome::kGood, words, line);
  } else if (keyword == "EXPKEYSIG") {
    Verdict(readings, Outcome::kGoodKeyExpired, words, line);
  } else if (keyword == "EXPSIG") {
    Verdict(readings, Outcome::kSignatureExpired, words, line);
  } else if (keyword == "REVKEYSIG") {
    Verdict(readings, Outcome::kKeyRevoked, words, line);
  } else if (keyword == "BADSIG") {
    Verdict(readings, Outcome::kBad, words, line);
  } else if (keyword == "ERRSIG") {
    // ERRSIG <keyid> <pkalgo> <hashalgo> <class> <time> <rc> [<fingerprint>]
    Reading& errored = readings.ForVerdict();
    const bool no_key = words.size() > 6 && words[6] == "9";
    if (words.size() > 7) errored.named = KeyText(words[7]);
    if (errored.named.empty() && words.size() > 1) errored.named = KeyText(words[1]);
    errored.status.outcome = no_key ? Outcome::kNoKey : Outcome::kUnreadable;
  } else if (keyword == "NO_PUBKEY") {
    if (reading.verdict && reading.status.outcome != Outcome::kUnreadable) return;
    reading.begun = true;
    reading.verdict = true;
    reading.status.outcome = Outcome::kNoKey;
    if (reading.named.empty() && words.size() > 1) reading.named = KeyText(words[1]);
  } else if (keyword == "VALIDSIG") {
    // VALIDSIG <fingerprint> ... <class> [<primary key fingerprint>]
    if (reading.valid) return;
    reading.valid = true;
    if (words.size() > 1) reading.valid_key = KeyText(words[1]);
    if (words.size() > 10) reading.primary = KeyText(words[10]);
    if (reading.primary.empty()) reading.primary = reading.valid_key;
  } else if (keyword == "KEY_CONSIDERED") {
    if (reading.primary.empty() && words.size() > 1) reading.primary = KeyText(words[1]);
  } else if (keyword == "SIG_ID") {
    // It comes before its signature's verdict: one after a verdict is the next signature's.
    if (reading.verdict) {
      readings.Next();
      readings.current.begun = true;
    }
    if (words.size() > 1) readings.current.status.signature_id = std::string(words[1]);
  }
}

}  // namespace

std::vector<SignatureStatus> ReadSignatureStatus(std::string_view status_lines) {
  Readings readings;
  while (!status_lines.empty()) {
    const std::size_t end = status_lines.find('\n');
    ReadLine(readings, status_lines.substr(0, end));
    if (end == std::string_view::npos) break;
    status_lines.remove_prefix(end + 1);
  }
  readings.Next();
  if (readings.done.empty()) readings.done.emplace_back();
  return std::move(readings.done);
}

}  // namespace formats
