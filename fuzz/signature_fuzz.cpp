// Arbitrary bytes as a signature file and as the verifier's status lines: the form, the verdicts
// and the report's lines must never crash, hang or read outside the input; and whatever the
// status lines say, no report line holds a line break or a control, any bad signature or revoked
// key rejects, and a signature is good only with a VALIDSIG of the key that GOODSIG names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/SignatureReport.h"
#include "formats/GnupgStatus.h"
#include "formats/OpenPgpSignature.h"

namespace {

constexpr std::string_view kPrefix = "[GNUPG:] ";

// The status lines of `input` as the verifier writes them: the keyword and its first argument.
struct StatusLine {
  std::string_view keyword;
  std::string_view first;
};

std::vector<StatusLine> StatusLines(std::string_view input) {
  std::vector<StatusLine> lines;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, kPrefix.size()) == kPrefix) {
      line.remove_prefix(kPrefix.size());
      std::vector<std::string_view> words;
      while (words.size() < 2) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const std::size_t stop = line.find(' ');
        words.push_back(line.substr(0, stop));
        if (stop == std::string_view::npos) break;
        line.remove_prefix(stop);
      }
      if (!words.empty()) lines.push_back({words[0], words.size() > 1 ? words[1] : ""});
    }
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return lines;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// A control character in UTF-8: C0 and DEL, C1, U+2028, U+2029, and the bidirectional controls.
bool HoldsControl(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    const auto next = [&](std::size_t k) {
      return i + k < line.size() ? static_cast<unsigned char>(line[i + k]) : 0;
    };
    if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) return true;
    if (byte == 0xE2 && next(1) == 0x80 &&
        (next(2) == 0x8E || next(2) == 0x8F || next(2) == 0xA8 || next(2) == 0xA9 ||
         (next(2) >= 0xAA && next(2) <= 0xAE)))
      return true;
    if (byte == 0xE2 && next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)formats::DetachedSignatureForm(input);
  (void)formats::ClearSignedMessageStart(input);
  const std::vector<formats::SignatureStatus> statuses = formats::ReadSignatureStatus(input);
  // The name is outside text too: the input's first bytes stand for it.
  const std::vector<std::string> lines = analysis::SignatureLines(input.substr(0, 24), statuses);
  for (const std::string& line : lines)
    if (HoldsControl(line)) std::abort();

  const std::vector<StatusLine> status_lines = StatusLines(input);
  bool rejecting = false;
  std::vector<std::string> good_keys, valid_keys;
  for (const StatusLine& line : status_lines) {
    if (line.keyword == "BADSIG" || line.keyword == "REVKEYSIG") rejecting = true;
    if (line.keyword == "GOODSIG") good_keys.push_back(Upper(line.first));
    if (line.keyword == "VALIDSIG") valid_keys.push_back(Upper(line.first));
  }
  if (rejecting && !analysis::SignaturesReject(statuses)) std::abort();
  // Each good signature needs a VALIDSIG whose signing key ends in a key that GOODSIG named.
  std::size_t matched = 0;
  for (const std::string& valid : valid_keys) {
    for (const std::string& good : good_keys) {
      if (good.size() >= 16 && valid.size() >= good.size() &&
          valid.compare(valid.size() - good.size(), good.size(), good) == 0) {
        ++matched;
        break;
      }
    }
  }
  std::size_t good = 0;
  for (const formats::SignatureStatus& status : statuses)
    if (status.outcome == formats::SignatureStatus::Outcome::kGood) ++good;
  if (good > matched) std::abort();
  return 0;
}
