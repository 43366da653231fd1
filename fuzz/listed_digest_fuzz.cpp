// Fuzzes which file a name in a checksum list stands for, and the digest that a list gives for a
// file, over the lines that the list reader gives (checksum_fuzz checks the reader itself).
//
// Input: as checksum_fuzz's, one byte that picks the line limit (below 128: that many bytes;
// else the program's own), then the list's contents, read under several byte budgets. Besides
// what the sanitizers catch, a name relates to a file as the long way through the normal form of
// its folder says, and the digest found for a file, from the stream and from the bytes in memory,
// is that of the first line naming it by its path, else by its bare name.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/ChecksumList.h"
#include "formats/ChecksumLine.h"
#include "formats/ListLineReader.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenBytes(std::string& buffer) {
  File file(fmemopen(buffer.data(), buffer.size(), "rb"));
  Require(file != nullptr);
  return file;
}

// How a name relates to a file, worked out the long way: the name's folder part joined to the
// list's folder (unless absolute) and brought to normal form, then compared.
analysis::NameMatch MatchByNormalForm(const std::string& name, std::string_view list_folder,
                                      const analysis::ListedFile& file) {
  const std::size_t slash = name.rfind('/');
  const std::string own_name = slash == std::string::npos ? name : name.substr(slash + 1);
  if (own_name != file.name) return analysis::NameMatch::kNone;
  const std::string folder_part = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const bool absolute = !folder_part.empty() && folder_part[0] == '/';
  const std::string joined = absolute ? folder_part : std::string(list_folder) + "/" + folder_part;
  if (analysis::NormalFolder(joined) == file.folder) return analysis::NameMatch::kOwnPath;
  if (absolute) return analysis::NameMatch::kNone;
  // Bare: nothing but "." components and slashes before the name.
  for (std::size_t i = 0; i < folder_part.size(); ++i) {
    const bool dot_component = folder_part[i] == '.' && (i == 0 || folder_part[i - 1] == '/') &&
                               i + 1 < folder_part.size() && folder_part[i + 1] == '/';
    if (folder_part[i] != '/' && !dot_component) return analysis::NameMatch::kNone;
  }
  return analysis::NameMatch::kBareName;
}

void CheckListedDigests(std::string_view contents, std::size_t limit) {
  if (contents.empty()) return;  // fmemopen wants at least one byte
  std::string buffer(contents);
  const std::int64_t size = static_cast<std::int64_t>(contents.size());
  for (const std::int64_t budget : {size / 2, size, size + 1}) {
    std::int64_t bytes_left = budget;
    const File file = OpenBytes(buffer);
    formats::ListLineReader reader(file.get(), bytes_left, limit);
    std::vector<std::string> lines;
    while (const auto line = reader.Next()) lines.emplace_back(*line);
    std::int64_t memory_left = budget;
    const File again = OpenBytes(buffer);
    const formats::ListBytes bytes = formats::ReadListBytes(again.get(), memory_left);

    for (const analysis::ListedFile& target :
         {analysis::ListedFile{"/d", "a.iso"}, analysis::ListedFile{"/d/s", "a\\b\nc"}}) {
      for (const std::string_view list_folder : {"/", "/d", "/d/s", "/e"}) {
        std::optional<std::string> own;
        std::optional<std::string> bare;
        for (const std::string& line : lines) {
          const auto parsed = formats::ParseListLine(line);
          if (!parsed) continue;
          const auto match = analysis::MatchListedName(parsed->name, list_folder, target);
          Require(match == MatchByNormalForm(parsed->name, list_folder, target));
          if (match == analysis::NameMatch::kOwnPath && !own) own = parsed->digest;
          if (match == analysis::NameMatch::kBareName && !bare) bare = parsed->digest;
        }
        std::int64_t left = budget;
        const File list = OpenBytes(buffer);
        const auto digest =
            analysis::FindListedDigest(list.get(), list_folder, target, left, limit);
        Require(digest == (own ? own : bare));
        Require(analysis::FindListedDigest(bytes, list_folder, target, limit) == digest);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckListedDigests(contents, data[0] < 128 ? data[0] : formats::kListLineLimit);
  return 0;
}
