#include "formats/VersionResource.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/AsciiCase.h"

namespace formats {
namespace {

// Layout of a PE image, as Microsoft documents it ("PE Format").
constexpr std::uint16_t kDosMagic = 0x5A4D;            // "MZ"
constexpr std::uint64_t kDosHeaderSize = 64;           // e_lfanew is its last field
constexpr std::uint64_t kNewHeaderOffsetField = 0x3C;  // e_lfanew
constexpr std::uint32_t kPeSignature = 0x00004550;     // "PE\0\0"
constexpr std::uint64_t kCoffHeaderSize = 20;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint64_t kDataDirectorySize = 8;
constexpr std::uint64_t kSectionHeaderSize = 40;
// The Windows loader refuses images with more sections than this.
constexpr std::uint16_t kMaxSections = 96;

// The resource tree: type, then name, then language.
constexpr std::uint64_t kResourceDirectoryHeaderSize = 16;
constexpr std::uint64_t kResourceEntrySize = 8;
constexpr std::uint64_t kResourceDataEntrySize = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;     // name is a string / offset is a subdirectory
constexpr std::uint32_t kVersionResourceType = 16;  // RT_VERSION
constexpr std::uint32_t kVersionResourceName = 1;   // VS_VERSION_INFO

// VS_VERSIONINFO and its children: wLength, wValueLength, wType, then the key.
constexpr std::size_t kNodeHeaderSize = 6;
constexpr std::uint16_t kTextValue = 1;
constexpr std::u16string_view kRootKey = u"VS_VERSION_INFO";

std::uint16_t Le16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t Le32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

class MemoryImage final : public ImageBytes {
 public:
  explicit MemoryImage(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

 private:
  std::span<const unsigned char> bytes_;
};

std::optional<std::uint16_t> ReadU16(const ImageBytes& image, std::uint64_t offset) {
  std::array<unsigned char, 2> bytes{};
  if (!image.ReadAt(offset, bytes)) return std::nullopt;
  return Le16(bytes.data());
}

std::optional<std::uint32_t> ReadU32(const ImageBytes& image, std::uint64_t offset) {
  std::array<unsigned char, 4> bytes{};
  if (!image.ReadAt(offset, bytes)) return std::nullopt;
  return Le32(bytes.data());
}

// `count` bytes from `offset`, allocated only once the range is known to lie in the image.
std::optional<std::vector<unsigned char>> ReadRange(const ImageBytes& image, std::uint64_t offset,
                                                    std::uint64_t count) {
  if (offset > image.Size() || count > image.Size() - offset) return std::nullopt;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
  if (!image.ReadAt(offset, bytes)) return std::nullopt;
  return bytes;
}

struct Section {
  std::uint32_t virtual_address = 0;
  std::uint32_t mapped_size = 0;  // bytes of the section that the file holds
  std::uint32_t file_offset = 0;
};

// Where the image's headers say its parts are.
struct ImageLayout {
  std::uint32_t resource_rva = 0;
  std::vector<Section> sections;

  // File offset of the `count` bytes at `rva`, when one section's file data holds all of them.
  std::optional<std::uint64_t> FileOffset(std::uint64_t rva, std::uint64_t count) const {
    for (const Section& section : sections) {
      if (rva < section.virtual_address) continue;
      const std::uint64_t into = rva - section.virtual_address;
      if (into >= section.mapped_size || count > section.mapped_size - into) continue;
      return std::uint64_t{section.file_offset} + into;
    }
    return std::nullopt;
  }
};

std::optional<std::uint64_t> PeHeaderOffset(const ImageBytes& image) {
  if (image.Size() < kDosHeaderSize || ReadU16(image, 0) != kDosMagic) return std::nullopt;
  const auto pe_offset = ReadU32(image, kNewHeaderOffsetField);
  if (!pe_offset || ReadU32(image, *pe_offset) != kPeSignature) return std::nullopt;
  return *pe_offset;
}

// The resource entry of the optional header's data directory, as (rva, size).
std::optional<std::pair<std::uint32_t, std::uint32_t>> ResourceDirectory(
    const ImageBytes& image, std::uint64_t optional_header, std::uint16_t optional_size) {
  const auto magic = ReadU16(image, optional_header);
  if (!magic || (*magic != kPe32Magic && *magic != kPe32PlusMagic)) return std::nullopt;
  // NumberOfRvaAndSizes and the data directories sit 16 bytes further in PE32+: its four stack
  // and heap sizes are 64-bit (its 64-bit ImageBase takes the place of BaseOfData).
  const std::uint64_t count_field = *magic == kPe32Magic ? 92 : 108;
  const std::uint64_t directory = count_field + 4 + kResourceDirectoryIndex * kDataDirectorySize;
  if (directory + kDataDirectorySize > optional_size) return std::nullopt;
  const auto count = ReadU32(image, optional_header + count_field);
  if (!count || *count <= kResourceDirectoryIndex) return std::nullopt;
  const auto rva = ReadU32(image, optional_header + directory);
  const auto size = ReadU32(image, optional_header + directory + 4);
  if (!rva || !size || *rva == 0 || *size == 0) return std::nullopt;
  return std::pair{*rva, *size};
}

std::optional<std::vector<Section>> ReadSections(const ImageBytes& image, std::uint64_t table,
                                                 std::uint16_t count) {
  if (count == 0 || count > kMaxSections) return std::nullopt;
  const auto bytes = ReadRange(image, table, count * kSectionHeaderSize);
  if (!bytes) return std::nullopt;
  std::vector<Section> sections;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* header = bytes->data() + i * kSectionHeaderSize;
    const std::uint32_t virtual_size = Le32(header + 8);
    const std::uint32_t raw_size = Le32(header + 16);
    // The file may pad a section beyond its virtual size; that padding is not its data.
    const std::uint32_t mapped = virtual_size != 0 ? std::min(virtual_size, raw_size) : raw_size;
    sections.push_back(Section{Le32(header + 12), mapped, Le32(header + 20)});
  }
  return sections;
}

std::optional<ImageLayout> ReadLayout(const ImageBytes& image) {
  const auto pe = PeHeaderOffset(image);
  if (!pe) return std::nullopt;
  const std::uint64_t coff = *pe + 4;
  const auto section_count = ReadU16(image, coff + 2);
  const auto optional_size = ReadU16(image, coff + 16);
  if (!section_count || !optional_size) return std::nullopt;
  const std::uint64_t optional_header = coff + kCoffHeaderSize;

  const auto resources = ResourceDirectory(image, optional_header, *optional_size);
  if (!resources) return std::nullopt;
  auto sections = ReadSections(image, optional_header + *optional_size, *section_count);
  if (!sections) return std::nullopt;
  return ImageLayout{resources->first, std::move(*sections)};
}

struct ResourceEntry {
  std::uint32_t name = 0;    // an id, or with the high bit a string's offset
  std::uint32_t target = 0;  // a data entry's offset, or with the high bit a subdirectory's
};

// The entries of the resource directory at `offset` from the start of the resource tree.
std::optional<std::vector<ResourceEntry>> ReadResourceDirectory(const ImageBytes& image,
                                                                const ImageLayout& layout,
                                                                std::uint32_t offset) {
  const std::uint64_t rva = std::uint64_t{layout.resource_rva} + offset;
  const auto header_at = layout.FileOffset(rva, kResourceDirectoryHeaderSize);
  if (!header_at) return std::nullopt;
  const auto named = ReadU16(image, *header_at + 12);
  const auto ids = ReadU16(image, *header_at + 14);
  if (!named || !ids) return std::nullopt;
  const std::uint64_t count = std::uint64_t{*named} + *ids;
  const std::uint64_t entries_size = count * kResourceEntrySize;
  const auto entries_at = layout.FileOffset(rva + kResourceDirectoryHeaderSize, entries_size);
  if (count == 0 || !entries_at) return std::nullopt;
  const auto bytes = ReadRange(image, *entries_at, entries_size);
  if (!bytes) return std::nullopt;

  std::vector<ResourceEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* entry = bytes->data() + i * kResourceEntrySize;
    entries.push_back(ResourceEntry{Le32(entry), Le32(entry + 4)});
  }
  return entries;
}

bool IsSubdirectory(const ResourceEntry& entry) {
  return (entry.target & kHighBit) != 0;
}

std::uint32_t TargetOffset(const ResourceEntry& entry) {
  return entry.target & ~kHighBit;
}

const ResourceEntry* FindById(const std::vector<ResourceEntry>& entries, std::uint32_t id) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [id](const ResourceEntry& entry) { return entry.name == id; });
  return found != entries.end() ? &*found : nullptr;
}

// The subdirectory that `entry` points at; a data entry where a directory belongs is a fault.
std::optional<std::vector<ResourceEntry>> Subdirectory(const ImageBytes& image,
                                                       const ImageLayout& layout,
                                                       const ResourceEntry* entry) {
  if (entry == nullptr || !IsSubdirectory(*entry)) return std::nullopt;
  return ReadResourceDirectory(image, layout, TargetOffset(*entry));
}

// Type RT_VERSION, then the resource VS_VERSION_INFO (id 1, the one Windows asks for) or, when
// there is none of that id, the first one; then its first language.
std::optional<ResourceEntry> FindVersionDataEntry(const ImageBytes& image,
                                                  const ImageLayout& layout) {
  const auto types = ReadResourceDirectory(image, layout, 0);
  if (!types) return std::nullopt;
  const auto names = Subdirectory(image, layout, FindById(*types, kVersionResourceType));
  if (!names) return std::nullopt;
  const ResourceEntry* name = FindById(*names, kVersionResourceName);
  const auto languages = Subdirectory(image, layout, name != nullptr ? name : &names->front());
  if (!languages || IsSubdirectory(languages->front())) return std::nullopt;
  return languages->front();
}

std::optional<VersionBlock> CopyResourceData(const ImageBytes& image, const ImageLayout& layout,
                                             const ResourceEntry& entry) {
  const std::uint64_t rva = std::uint64_t{layout.resource_rva} + TargetOffset(entry);
  const auto entry_at = layout.FileOffset(rva, kResourceDataEntrySize);
  if (!entry_at) return std::nullopt;
  const auto data_rva = ReadU32(image, *entry_at);
  const auto data_size = ReadU32(image, *entry_at + 4);
  if (!data_rva || !data_size || *data_size == 0) return std::nullopt;
  const auto data_at = layout.FileOffset(*data_rva, *data_size);
  if (!data_at) return std::nullopt;
  auto bytes = ReadRange(image, *data_at, *data_size);
  if (!bytes) return std::nullopt;
  return VersionBlock{std::move(*bytes)};
}

// One node of the block: VS_VERSIONINFO, StringFileInfo, a string table, a string, VarFileInfo,
// a Var. Offsets are from the start of the block; DWORD alignment is counted from there too.
struct Node {
  std::size_t end = 0;
  std::u16string_view::size_type key_units = 0;
  std::size_t key_begin = 0;
  std::size_t value_begin = 0;
  std::size_t value_end = 0;
  std::size_t children_begin = 0;
};

std::size_t AlignToDword(std::size_t offset) {
  return (offset + 3) & ~std::size_t{3};
}

// The node at `begin`, which must lie wholly before `limit`; nullopt when it does not or its key
// has no terminator inside it.
std::optional<Node> ParseNode(std::span<const unsigned char> block, std::size_t begin,
                              std::size_t limit) {
  if (begin > limit || limit - begin < kNodeHeaderSize) return std::nullopt;
  const std::size_t length = Le16(block.data() + begin);
  if (length < kNodeHeaderSize || length > limit - begin) return std::nullopt;
  const std::size_t value_length = Le16(block.data() + begin + 2);
  const std::uint16_t type = Le16(block.data() + begin + 4);

  Node node;
  node.end = begin + length;
  node.key_begin = begin + kNodeHeaderSize;
  std::size_t key_end = node.key_begin;
  while (key_end + 2 <= node.end && Le16(block.data() + key_end) != 0) key_end += 2;
  if (key_end + 2 > node.end) return std::nullopt;
  node.key_units = (key_end - node.key_begin) / 2;

  // A text value's length counts UTF-16 units, a binary value's counts bytes.
  const std::size_t value_bytes = type == kTextValue ? value_length * 2 : value_length;
  node.value_begin = std::min(AlignToDword(key_end + 2), node.end);
  node.value_end = std::min(node.value_begin + value_bytes, node.end);
  node.children_begin = std::min(AlignToDword(node.value_begin + value_bytes), node.end);
  return node;
}

bool KeyEquals(std::span<const unsigned char> block, const Node& node, std::u16string_view key) {
  if (node.key_units != key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto unit = static_cast<char16_t>(Le16(block.data() + node.key_begin + 2 * i));
    if (text::LowerAscii(unit) != text::LowerAscii(key[i])) return false;
  }
  return true;
}

std::optional<Node> FindChild(std::span<const unsigned char> block, const Node& parent,
                              std::u16string_view key) {
  // Every child is at least a header long, so the walk ends after a bounded number of steps.
  for (std::size_t at = parent.children_begin; at < parent.end;) {
    const auto child = ParseNode(block, at, parent.end);
    if (!child) return std::nullopt;
    if (KeyEquals(block, *child, key)) return child;
    at = AlignToDword(child->end);
  }
  return std::nullopt;
}

std::optional<Node> ParseRoot(std::span<const unsigned char> block) {
  const auto root = ParseNode(block, 0, block.size());
  if (!root || !KeyEquals(block, *root, kRootKey)) return std::nullopt;
  return root;
}

}  // namespace

std::optional<VersionBlock> ReadVersionBlock(const ImageBytes& image) {
  const auto layout = ReadLayout(image);
  if (!layout) return std::nullopt;
  const auto entry = FindVersionDataEntry(image, *layout);
  if (!entry) return std::nullopt;
  auto block = CopyResourceData(image, *layout, *entry);
  // A resource that is no VS_VERSIONINFO block is no version information either.
  if (!block || !ParseRoot(block->bytes)) return std::nullopt;
  return block;
}

std::optional<VersionBlock> ReadVersionBlock(std::span<const unsigned char> image) {
  return ReadVersionBlock(MemoryImage(image));
}

std::optional<std::span<const unsigned char>> QueryVersionValue(const VersionBlock& block,
                                                                std::u16string_view path) {
  const std::span<const unsigned char> bytes(block.bytes);
  auto node = ParseRoot(bytes);
  while (node) {
    const std::size_t separator = path.find(u'\\');
    const std::u16string_view key = path.substr(0, separator);
    if (!key.empty()) node = FindChild(bytes, *node, key);
    if (separator == std::u16string_view::npos) break;
    path.remove_prefix(separator + 1);
  }
  if (!node) return std::nullopt;
  return bytes.subspan(node->value_begin, node->value_end - node->value_begin);
}

std::vector<VersionTranslation> QueryVersionTranslations(const VersionBlock& block) {
  std::vector<VersionTranslation> translations;
  const auto value = QueryVersionValue(block, u"\\VarFileInfo\\Translation");
  if (!value) return translations;
  for (std::size_t at = 0; at + 4 <= value->size(); at += 4)
    translations.push_back(
        VersionTranslation{Le16(value->data() + at), Le16(value->data() + at + 2)});
  return translations;
}

std::optional<std::u16string> QueryVersionText(const VersionBlock& block,
                                               std::u16string_view path) {
  const auto value = QueryVersionValue(block, path);
  if (!value) return std::nullopt;
  std::u16string text;
  for (std::size_t at = 0; at + 2 <= value->size(); at += 2) {
    const auto unit = static_cast<char16_t>(Le16(value->data() + at));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

}  // namespace formats
