// Arbitrary bytes as a keyring file: its form, its keys in every form it could be read as, and
// the armour taken off, must never crash, hang or read outside the input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/Keyring.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)formats::KeyringFormOf(input);
  (void)formats::KeyboxPrimaryKeys(input);
  (void)formats::PacketPrimaryKeys(input);
  if (const std::optional<std::string> packets = formats::DearmourPublicKeys(input))
    (void)formats::PacketPrimaryKeys(*packets);
  (void)formats::KeyringPrimaryKeys(input);
  return 0;
}
