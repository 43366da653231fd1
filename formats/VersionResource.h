#pragma once
// The version resource (VS_VERSIONINFO) of a Windows executable image, read by our own parser so
// that it works on every system: a user on Linux sees the versions of a Windows installer too.
//
// Everything here treats the file as hostile: every offset, size and count taken from it is
// checked against the file before use, and a malformed image simply has no version information.
// No system call: the bytes come through ImageBytes (platform/ImageFile.h opens a file as one).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// A copy of a file's VS_VERSIONINFO block, exactly as the resource stores it.
struct VersionBlock {
  std::vector<unsigned char> bytes;
};

// Random access to the bytes of an image, so that a large file (an installer of some hundred
// megabytes) is never read whole: the reader needs only its headers and the resource.
class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Fills `out` with the bytes from `offset` on; false unless the whole range lies in the image.
  virtual bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const = 0;
};

// The version resource of a PE image (32- or 64-bit), or nullopt when the image has none, is no
// PE image, or is malformed anywhere on the way to the resource.
std::optional<VersionBlock> ReadVersionBlock(const ImageBytes& image);
// The same for an image held in memory.
std::optional<VersionBlock> ReadVersionBlock(std::span<const unsigned char> image);

// The bytes of the value stored at `path` inside the block, as VerQueryValue finds it: path
// components are separated by '\', empty components are skipped, keys compare ignoring ASCII
// case. "\" alone names the root (its value is VS_FIXEDFILEINFO). A text value's bytes are
// UTF-16LE. nullopt when the path names nothing or the block is malformed on the way to it.
std::optional<std::span<const unsigned char>> QueryVersionValue(const VersionBlock& block,
                                                                std::u16string_view path);

// One entry of "\VarFileInfo\Translation": a language and the code page of its string table.
struct VersionTranslation {
  std::uint16_t language = 0;
  std::uint16_t code_page = 0;
};

// The translation list in its stored order; empty when the block has none.
std::vector<VersionTranslation> QueryVersionTranslations(const VersionBlock& block);

// The text at `path` up to its terminating NUL (and never past its value); nullopt when the path
// names nothing.
std::optional<std::u16string> QueryVersionText(const VersionBlock& block, std::u16string_view path);

}  // namespace formats
