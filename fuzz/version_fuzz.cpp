// Arbitrary bytes as a Windows image, and as a version block of its own: reading and querying
// must never crash, hang or read outside the input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/VersionResource.h"

namespace {

// The queries the program makes, and a few more shapes of path.
void Query(const formats::VersionBlock& block) {
  for (const auto& translation : formats::QueryVersionTranslations(block)) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string table = u"\\StringFileInfo\\";
    for (const std::uint16_t part : {translation.language, translation.code_page})
      for (int shift = 12; shift >= 0; shift -= 4) table.push_back(kDigits[(part >> shift) & 0xF]);
    (void)formats::QueryVersionText(block, table + u"\\FileVersion");
    (void)formats::QueryVersionText(block, table + u"\\ProductVersion");
  }
  (void)formats::QueryVersionText(block, u"\\StringFileInfo\\\\FileVersion");
  (void)formats::QueryVersionValue(block, u"\\");
  (void)formats::QueryVersionValue(block, u"StringFileInfo\\\\\\");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> input(data, size);
  if (const auto block = formats::ReadVersionBlock(input)) Query(*block);
  // The input as a block too, so the block walker is explored without a valid image around it.
  Query(formats::VersionBlock{{input.begin(), input.end()}});
  return 0;
}
