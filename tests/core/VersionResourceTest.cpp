// The version-resource reader on real PE images made by a Windows resource toolchain (read from
// their files and from memory), and on images broken in every way the file can be broken.

#include "formats/VersionResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "NonRegularEntries.h"
#include "TempDir.h"
#include "platform/ImageFile.h"

namespace {

using formats::QueryVersionText;
using formats::QueryVersionTranslations;
using formats::QueryVersionValue;
using formats::ReadVersionBlock;
using formats::VersionBlock;
using platform::ReadImageVersionBlock;
using Bytes = std::vector<unsigned char>;

std::string Fixture(const std::string& name) {
  return std::string(SUMVERA_FIXTURES) + "/version/" + name;
}

Bytes LoadFixture(const std::string& name) {
  std::ifstream in(Fixture(name), std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) ADD_FAILURE() << "fixture missing or empty: " << name;
  return bytes;
}

std::optional<std::u16string> Text(const std::optional<VersionBlock>& block,
                                   std::u16string_view path) {
  if (!block) return std::nullopt;
  return QueryVersionText(*block, path);
}

std::string Translations(const VersionBlock& block) {
  std::string text;
  char entry[16];
  for (const auto& translation : QueryVersionTranslations(block)) {
    std::snprintf(entry, sizeof entry, "%04X%04X ", translation.language, translation.code_page);
    text += entry;
  }
  return text;
}

struct ImageCase {
  const char* file;
  const char* translations;  // each entry as 8 hex digits and a blank
  const char16_t* table;     // the string table queried below
  const char16_t* file_version;
  const char16_t* product_version;  // nullptr: the table has no such key
};

const ImageCase kImages[] = {
    // Version resource id 1 wins over a named one that is stored before it (9.9.9.9).
    {"one-language.exe", "041104B0 ", u"041104B0", u"1.2.3.4", u"1.2"},
    // Both string tables are there; the list says which language comes first.
    {"two-languages.exe", "040904B0 041104B0 ", u"040904B0", u"2.0.0.1 en", u"2.0 en"},
    {"two-languages.exe", "040904B0 041104B0 ", u"041104B0", u"2.0.0.1 ja", u"2.0 ja"},
    {"no-translation.exe", "", u"040904B0", u"3.0.0.0", u"3.0"},
    {"missing-key.exe", "040904B0 ", u"040904B0", u"4.1.0.0", nullptr},
    {"codepage-1252.exe", "040904E4 ", u"040904E4", u"5.0.2.0", u"5.0"},
    {"sixty-four-bit.dll", "040904B0 ", u"040904B0", u"6.4.0.0", u"6.4"},
};

TEST(VersionResourceTest, ReadsTranslationsAndStringsOfRealImages) {
  for (const ImageCase& c : kImages) {
    SCOPED_TRACE(c.file);
    const auto block = ReadImageVersionBlock(Fixture(c.file));
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(Translations(*block), c.translations);
    const std::u16string table = std::u16string(u"\\StringFileInfo\\") + c.table + u"\\";
    EXPECT_EQ(Text(block, table + u"FileVersion"), c.file_version);
    if (c.product_version != nullptr) {
      EXPECT_EQ(Text(block, table + u"ProductVersion"), c.product_version);
    } else {
      EXPECT_FALSE(Text(block, table + u"ProductVersion").has_value());
    }
  }
}

TEST(VersionResourceTest, TextBeyondAsciiComesBackAsStored) {
  EXPECT_EQ(Text(ReadImageVersionBlock(Fixture("one-language.exe")),
                 u"\\StringFileInfo\\041104B0\\CompanyName"),
            u"サンプル商会");
  EXPECT_EQ(Text(ReadImageVersionBlock(Fixture("codepage-1252.exe")),
                 u"\\StringFileInfo\\040904E4\\LegalCopyright"),
            u"\u00A9 2007 Example");
}

TEST(VersionResourceTest, FilesThatAreNoImagesHaveNoVersionBlock) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.exe");
  ASSERT_TRUE(PutFifoWhereTheSystemHasThem(fifo));
  const std::string names[] = {Fixture("not-pe.txt"),
                               Fixture("one-language.rc"),
                               dir.Write("empty.exe", ""),
                               dir.Write("mz.exe", "MZ"),
                               dir.File("missing.exe"),
                               BytesOf(dir.path()),
                               fifo,
                               ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A FIFO without a writer must be refused at once, not waited on.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadImageVersionBlock(name).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
}

TEST(VersionResourceTest, MemoryAndFileGiveTheSameBlock) {
  for (const char* name : {"one-language.exe", "sixty-four-bit.dll"}) {
    SCOPED_TRACE(name);
    const auto from_file = ReadImageVersionBlock(Fixture(name));
    const auto from_memory = ReadVersionBlock(std::span<const unsigned char>(LoadFixture(name)));
    ASSERT_TRUE(from_file && from_memory);
    EXPECT_EQ(from_file->bytes, from_memory->bytes);
  }
}

TEST(VersionResourceTest, PathsFollowTheRulesOfVerQueryValue) {
  const auto block = ReadImageVersionBlock(Fixture("one-language.exe"));
  ASSERT_TRUE(block.has_value());
  struct PathCase {
    const char16_t* path;
    const char16_t* text;  // nullptr: the path names nothing
  };
  const PathCase cases[] = {
      {u"\\StringFileInfo\\041104B0\\FileVersion", u"1.2.3.4"},
      // Keys compare ignoring case.
      {u"\\stringfileinfo\\041104b0\\FILEVERSION", u"1.2.3.4"},
      // Empty components are skipped, a leading separator is optional.
      {u"\\\\StringFileInfo\\\\041104B0\\FileVersion\\", u"1.2.3.4"},
      {u"StringFileInfo\\041104B0\\FileVersion", u"1.2.3.4"},
      // A key matches whole: neither a prefix nor a longer key.
      {u"\\StringFileInfo\\041104B0\\FileVer", nullptr},
      {u"\\StringFileInfo\\041104B0\\FileVersionX", nullptr},
      // The empty translation that a missing list gives names no string table.
      {u"\\StringFileInfo\\\\FileVersion", nullptr},
      {u"\\StringFileInfo\\040904B0\\FileVersion", nullptr},
      // A node with children but no value of its own gives empty text, not its children's bytes.
      {u"\\StringFileInfo\\041104B0", u""},
      {u"\\VarFileInfo\\Translation\\More", nullptr},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    const auto text = QueryVersionText(*block, c.path);
    if (c.text == nullptr) {
      EXPECT_FALSE(text.has_value());
    } else {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(VersionResourceTest, RootValueIsTheFixedFileInfo) {
  const auto block = ReadImageVersionBlock(Fixture("one-language.exe"));
  ASSERT_TRUE(block.has_value());
  const auto fixed = QueryVersionValue(*block, u"\\");
  ASSERT_TRUE(fixed.has_value());
  ASSERT_EQ(fixed->size(), 52u);  // VS_FIXEDFILEINFO
  const Bytes signature = {0xBD, 0x04, 0xEF, 0xFE};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), fixed->begin()));
  // dwFileVersionMS: 1.2 as 0x00010002.
  const Bytes file_version_ms = {0x02, 0x00, 0x01, 0x00};
  EXPECT_TRUE(std::equal(file_version_ms.begin(), file_version_ms.end(), fixed->begin() + 8));
}

// --- Broken images ---------------------------------------------------------------------------

std::uint32_t Le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes.at(at) | (bytes.at(at + 1) << 8) |
                                    (bytes.at(at + 2) << 16) |
                                    (static_cast<std::uint32_t>(bytes.at(at + 3)) << 24));
}

std::uint16_t Le16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

void Put(Bytes& bytes, std::size_t at, std::size_t width, std::uint32_t value) {
  for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
    bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Where the version block of `image` lies in the file.
std::size_t BlockOffset(const Bytes& image, const VersionBlock& block) {
  const auto found =
      std::search(image.begin(), image.end(), block.bytes.begin(), block.bytes.end());
  return static_cast<std::size_t>(found - image.begin());
}

// Runs the queries that the program makes; what they find lies inside the block.
void QuerySafely(const VersionBlock& block) {
  for (const auto& translation : QueryVersionTranslations(block)) {
    char table[9];
    std::snprintf(table, sizeof table, "%04X%04X", translation.language, translation.code_page);
    const std::u16string path = u"\\StringFileInfo\\" + std::u16string(table, table + 8);
    for (const char16_t* key : {u"\\FileVersion", u"\\ProductVersion"}) {
      if (const auto text = QueryVersionText(block, path + key)) {
        EXPECT_LE(text->size() * 2, block.bytes.size());
      }
    }
  }
  if (const auto fixed = QueryVersionValue(block, u"\\")) {
    EXPECT_GE(fixed->data(), block.bytes.data());
    EXPECT_LE(fixed->data() + fixed->size(), block.bytes.data() + block.bytes.size());
  }
}

// Everything the reader answers must come from the image and must be safe to query.
void ExpectConsistent(const Bytes& image, const std::optional<VersionBlock>& block) {
  if (!block) return;
  EXPECT_LT(BlockOffset(image, *block), image.size()) << "block bytes not taken from the image";
  QuerySafely(*block);
}

const char* const kImageFiles[] = {"one-language.exe", "two-languages.exe", "no-translation.exe",
                                   "missing-key.exe",  "codepage-1252.exe", "sixty-four-bit.dll"};

TEST(VersionResourceTest, ImageCutAnywhereBeforeTheBlockEndsHasNoVersionBlock) {
  for (const char* name : kImageFiles) {
    SCOPED_TRACE(name);
    const Bytes image = LoadFixture(name);
    const auto whole = ReadVersionBlock(std::span<const unsigned char>(image));
    ASSERT_TRUE(whole.has_value());
    const std::size_t block_end = BlockOffset(image, *whole) + whole->bytes.size();
    ASSERT_LE(block_end, image.size());
    for (std::size_t length = 0; length <= image.size(); ++length) {
      const auto cut = ReadVersionBlock(std::span<const unsigned char>(image.data(), length));
      if (length < block_end) {
        EXPECT_FALSE(cut.has_value()) << "cut at " << length;
      } else {
        ASSERT_TRUE(cut.has_value()) << "cut at " << length;
        EXPECT_EQ(cut->bytes, whole->bytes);
      }
    }
  }
}

// Offsets of the headers and resource tree of an image with one resource, found by walking
// the first entry at every level.
struct ImageFields {
  std::size_t pe = 0;
  std::size_t optional_header = 0;
  std::size_t count_field = 0;   // NumberOfRvaAndSizes
  std::size_t rsrc_section = 0;  // its section header
  std::size_t root_directory = 0;
  std::size_t data_entry = 0;
  std::size_t block = 0;
};

ImageFields FindFields(const Bytes& image) {
  ImageFields f;
  f.pe = Le32(image, 0x3C);
  f.optional_header = f.pe + 24;
  const bool plus = Le16(image, f.optional_header) == 0x20B;
  f.count_field = f.optional_header + (plus ? 108 : 92);
  const std::size_t sections = f.optional_header + Le16(image, f.pe + 20);
  for (std::size_t i = 0; i < Le16(image, f.pe + 6); ++i) {
    const std::size_t header = sections + 40 * i;
    if (std::string(image.begin() + header, image.begin() + header + 5) == ".rsrc")
      f.rsrc_section = header;
  }
  const std::size_t rsrc = Le32(image, f.rsrc_section + 20);
  f.root_directory = rsrc;
  std::size_t directory = rsrc;
  for (int level = 0; level < 3; ++level)
    directory = rsrc + (Le32(image, directory + 16 + 4) & 0x7FFFFFFF);
  f.data_entry = directory;
  const std::size_t rva = Le32(image, f.data_entry);
  f.block = rsrc + (rva - Le32(image, f.rsrc_section + 12));
  return f;
}

TEST(VersionResourceTest, BrokenHeaderFieldsGiveNoVersionBlock) {
  for (const char* name : {"missing-key.exe", "sixty-four-bit.dll"}) {
    const Bytes image = LoadFixture(name);
    const auto whole = ReadVersionBlock(std::span<const unsigned char>(image));
    ASSERT_TRUE(whole.has_value());
    const ImageFields f = FindFields(image);
    ASSERT_EQ(f.block, BlockOffset(image, *whole)) << name;
    const std::size_t resource_entry = f.count_field + 4 + 2 * 8;
    struct Field {
      const char* what;
      std::size_t at;
      std::size_t width;
    };
    const Field fields[] = {
        {"e_magic", 0, 2},
        {"e_lfanew", 0x3C, 4},
        {"PE signature", f.pe, 4},
        {"NumberOfSections", f.pe + 6, 2},
        {"SizeOfOptionalHeader", f.pe + 20, 2},
        {"optional header magic", f.optional_header, 2},
        {"resource directory rva", resource_entry, 4},
        {".rsrc VirtualAddress", f.rsrc_section + 12, 4},
        {"root directory NumberOfIdEntries", f.root_directory + 14, 2},
        {"type entry id", f.root_directory + 16, 4},
        {"type entry offset", f.root_directory + 20, 4},
        {"data entry rva", f.data_entry, 4},
        {"data entry size", f.data_entry + 4, 4},
        {"block wLength", f.block, 2},
        {"block key", f.block + 6, 2},
    };
    for (const Field& field : fields) {
      for (const std::uint32_t value : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(std::string(name) + ": " + field.what + " = " + std::to_string(value));
        Bytes broken = image;
        Put(broken, field.at, field.width, value);
        EXPECT_FALSE(ReadVersionBlock(std::span<const unsigned char>(broken)).has_value());
      }
    }
    // The block must lie in the part of the section that the file holds and memory maps: a
    // virtual size that ends inside the block cuts it off.
    const std::size_t rsrc_file = Le32(image, f.rsrc_section + 20);
    const std::size_t block_end_in_section = f.block + whole->bytes.size() - rsrc_file;
    for (const std::size_t virtual_size : {block_end_in_section - 1, block_end_in_section}) {
      Bytes shrunk = image;
      Put(shrunk, f.rsrc_section + 8, 4, static_cast<std::uint32_t>(virtual_size));
      EXPECT_EQ(ReadVersionBlock(std::span<const unsigned char>(shrunk)).has_value(),
                virtual_size == block_end_in_section)
          << name << ": VirtualSize " << virtual_size;
    }
    // Two fields only need to be non-zero: the directory's stated size is not needed to walk it,
    // and a directory count beyond the header's own size is bounded by that size.
    for (const std::size_t at : {resource_entry + 4, f.count_field}) {
      Bytes sized = image;
      Put(sized, at, 4, 0xFFFFFFFF);
      EXPECT_TRUE(ReadVersionBlock(std::span<const unsigned char>(sized)).has_value()) << at;
      Put(sized, at, 4, 0);
      EXPECT_FALSE(ReadVersionBlock(std::span<const unsigned char>(sized)).has_value()) << at;
    }
  }
}

TEST(VersionResourceTest, EveryWordOfTheImageOverwrittenGivesAConsistentAnswer) {
  for (const char* name : {"one-language.exe", "sixty-four-bit.dll"}) {
    SCOPED_TRACE(name);
    const Bytes image = LoadFixture(name);
    for (std::size_t at = 0; at < image.size(); ++at) {
      for (const std::size_t width : {2u, 4u}) {
        for (const std::uint32_t value : {0u, 0xFFFFFFFFu, 0x80000000u}) {
          Bytes broken = image;
          Put(broken, at, width, value);
          ExpectConsistent(broken, ReadVersionBlock(std::span<const unsigned char>(broken)));
          if (HasFailure()) FAIL() << "at " << at << " width " << width << " value " << value;
        }
      }
    }
  }
}

// --- Broken blocks ---------------------------------------------------------------------------

// A node in the layout of VS_VERSIONINFO, with a DWORD-aligned value and children.
Bytes Node(std::u16string_view key, const Bytes& value, std::uint16_t value_length,
           std::uint16_t type, const Bytes& children) {
  Bytes node(6, 0);
  for (char16_t unit : key) {
    node.push_back(static_cast<unsigned char>(unit));
    node.push_back(static_cast<unsigned char>(unit >> 8));
  }
  node.insert(node.end(), {0, 0});
  while (node.size() % 4 != 0) node.push_back(0);
  node.insert(node.end(), value.begin(), value.end());
  while (node.size() % 4 != 0) node.push_back(0);
  node.insert(node.end(), children.begin(), children.end());
  Put(node, 0, 2, static_cast<std::uint32_t>(node.size()));
  Put(node, 2, 2, value_length);
  Put(node, 4, 2, type);
  return node;
}

Bytes Utf16(std::u16string_view text) {
  Bytes bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

VersionBlock HandMadeBlock(const Bytes& string_value, std::uint16_t value_length) {
  const Bytes string = Node(u"FileVersion", string_value, value_length, 1, {});
  const Bytes table = Node(u"040904B0", {}, 0, 1, string);
  const Bytes info = Node(u"StringFileInfo", {}, 0, 1, table);
  return VersionBlock{Node(u"VS_VERSION_INFO", Bytes(52, 0), 52, 0, info)};
}

TEST(VersionResourceTest, TextIsBoundedByItsValueAndItsNode) {
  const std::u16string_view path = u"\\StringFileInfo\\040904B0\\FileVersion";
  // The stored length counts UTF-16 units with the terminator.
  EXPECT_EQ(QueryVersionText(HandMadeBlock(Utf16(u"1.0"), 4), path), u"1.0");
  // Some resource compilers count bytes: the text still ends at its terminator.
  EXPECT_EQ(QueryVersionText(HandMadeBlock(Utf16(u"1.0"), 8), path), u"1.0");
  // A text without terminator ends with its node; a length past the node is cut to it.
  EXPECT_EQ(QueryVersionText(HandMadeBlock({'7', 0, '7', 0}, 2), path), u"77");
  EXPECT_EQ(QueryVersionText(HandMadeBlock({'7', 0, '7', 0}, 0xFFFF), path), u"77");
  // A string whose stored length is 0 has no text.
  EXPECT_EQ(QueryVersionText(HandMadeBlock(Utf16(u"1.0"), 0), path), u"");
}

TEST(VersionResourceTest, MalformedNodesEndTheWalkWithoutAnAnswer) {
  const std::u16string_view path = u"\\StringFileInfo\\040904B0\\FileVersion";
  const VersionBlock good = HandMadeBlock(Utf16(u"1.0"), 4);
  ASSERT_EQ(QueryVersionText(good, path), u"1.0");
  // Offsets inside `good`: root header 0, its key to 38, fixed info to 92, StringFileInfo at 92.
  const std::size_t string_file_info = 92;
  ASSERT_EQ(Le16(good.bytes, string_file_info + 6), u'S');
  struct Breakage {
    const char* what;
    std::size_t at;
    std::size_t width;
    std::uint32_t value;
  };
  const Breakage breakages[] = {
      {"root length 0", 0, 2, 0},
      {"root length past the block", 0, 2, 0xFFFF},
      {"root key", 6, 2, 'X'},
      {"child length 0 (would never advance)", string_file_info, 2, 0},
      {"child length below its header", string_file_info, 2, 5},
      {"child length past its parent", string_file_info, 2, 0xFFFF},
  };
  for (const Breakage& breakage : breakages) {
    SCOPED_TRACE(breakage.what);
    VersionBlock broken = good;
    Put(broken.bytes, breakage.at, breakage.width, breakage.value);
    EXPECT_FALSE(QueryVersionText(broken, path).has_value());
  }
  // A key without terminator inside its node.
  VersionBlock unterminated{Concat({{12, 0, 0, 0, 0, 0}, {'V', 0, 'S', 0, '_', 0}})};
  EXPECT_FALSE(QueryVersionValue(unterminated, u"\\").has_value());
  EXPECT_FALSE(QueryVersionValue(VersionBlock{}, u"\\").has_value());
  EXPECT_TRUE(QueryVersionTranslations(VersionBlock{}).empty());
}

TEST(VersionResourceTest, EveryByteOfABlockOverwrittenIsQueriedSafely) {
  const auto block = ReadImageVersionBlock(Fixture("two-languages.exe"));
  ASSERT_TRUE(block.has_value());
  for (std::size_t at = 0; at < block->bytes.size(); ++at) {
    for (const unsigned char value : {0x00, 0x01, 0x7F, 0xFF}) {
      VersionBlock broken = *block;
      broken.bytes[at] = value;
      QuerySafely(broken);
    }
    QuerySafely(VersionBlock{Bytes(block->bytes.begin(), block->bytes.begin() + at)});
    if (HasFailure()) FAIL() << "at " << at;
  }
}

}  // namespace
