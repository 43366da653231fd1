#include "formats/OpenPgpSignature.h"

#include <cstddef>
#include <cstdint>

#include "formats/ArmourLine.h"

namespace formats {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uint8_t kSignaturePacket = 2;

// The text after a byte-order mark and any blank lines (spaces, tabs, CR, LF).
std::string_view FirstLine(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return text.substr(0, text.find('\n'));
}

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

// Whether `bytes` begin with a whole signature packet: its header, and a body of the length the
// header gives, which begins with a signature version that OpenPGP knows (3 to 6).
bool BeginsWithSignaturePacket(std::string_view bytes) {
  if (bytes.empty() || (Byte(bytes, 0) & 0x80) == 0) return false;
  const std::uint8_t first = Byte(bytes, 0);
  std::size_t header = 1;
  std::uint64_t length = 0;
  if ((first & 0x40) != 0) {  // new format: the tag in six bits, the length after it
    if ((first & 0x3F) != kSignaturePacket || bytes.size() < 2) return false;
    const std::uint8_t octet = Byte(bytes, 1);
    if (octet < 192) {
      header = 2;
      length = octet;
    } else if (octet < 224) {
      if (bytes.size() < 3) return false;
      header = 3;
      length = ((std::uint64_t{octet} - 192) << 8) + Byte(bytes, 2) + 192;
    } else if (octet == 255) {
      if (bytes.size() < 6) return false;
      header = 6;
      for (std::size_t i = 2; i < 6; ++i) length = (length << 8) | Byte(bytes, i);
    } else {
      return false;  // partial lengths: never a signature packet's
    }
  } else {  // old format: the tag in four bits, then the size of the length
    if (((first >> 2) & 0x0F) != kSignaturePacket) return false;
    const std::size_t octets = std::size_t{1} << (first & 0x03);
    if (octets > 4) return false;  // an indeterminate length
    header = 1 + octets;
    if (bytes.size() < header) return false;
    for (std::size_t i = 1; i < header; ++i) length = (length << 8) | Byte(bytes, i);
  }
  if (length == 0 || length > bytes.size() - header) return false;
  const std::uint8_t version = Byte(bytes, header);
  return version >= 3 && version <= 6;
}

}  // namespace

SignatureForm DetachedSignatureForm(std::string_view bytes) {
  if (IsArmourLineBeforeCr(FirstLine(bytes), kSignatureLine)) return SignatureForm::kArmoured;
  if (BeginsWithSignaturePacket(bytes)) return SignatureForm::kBinary;
  return SignatureForm::kNone;
}

std::optional<std::size_t> ClearSignedMessageStart(std::string_view text) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (IsArmourLineBeforeCr(text.substr(start, end == std::string_view::npos ? end : end - start),
                             kSignedMessageLine))
      return start;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace formats
