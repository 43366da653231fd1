#pragma once
// Lead bytes of a double-byte code page: the first byte of a two-byte character. Scans for
// separators, dots and digits step over the byte after a lead byte, so that the second byte of
// a double-byte character is never mistaken for one of those single-byte characters. Which set
// the system's codeset has is platform::SystemLeadBytes().

#include <bitset>
#include <string_view>

namespace text {

class LeadByteSet {
 public:
  // A set without lead bytes: every byte is a character of its own (UTF-8, Latin-1, ...).
  LeadByteSet() = default;

  // The lead bytes of code page 932 (Shift-JIS, Windows-31J): 0x81-0x9F and 0xE0-0xFC.
  static LeadByteSet Cp932();

  // The set for a locale codeset name as nl_langinfo(CODESET) reports it.
  static LeadByteSet ForCodeset(std::string_view codeset);

  bool Contains(unsigned char byte) const { return bits_.test(byte); }
  bool Contains(char byte) const { return Contains(static_cast<unsigned char>(byte)); }
  bool Empty() const { return bits_.none(); }

 private:
  std::bitset<256> bits_;
};

}  // namespace text
