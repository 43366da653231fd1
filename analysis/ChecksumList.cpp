#include "analysis/ChecksumList.h"

#include <algorithm>

#include "analysis/ChecksumFile.h"
#include "analysis/PathParts.h"
#include "formats/ChecksumLine.h"
#include "formats/FirstLine.h"
#include "platform/FileSystem.h"
#include "platform/LeadBytes.h"
#include "platform/PathSyntax.h"
#include "text/AsciiCase.h"

namespace analysis {
namespace {

using formats::kListLineLimit;
using text::LowerAscii;

// True when a folder part is relative and each of its components a plain name: "" or "a/b/",
// not "/a/", "./a/", "a//b/" or "../a/". Joined to a folder in normal form, it gives one too.
bool IsPlainRelativeFolder(std::string_view folder_part) {
  std::size_t start = 0;
  while (start < folder_part.size()) {
    const std::size_t slash = std::min(folder_part.find('/', start), folder_part.size());
    const std::string_view component = folder_part.substr(start, slash - start);
    if (component.empty() || component == "." || component == "..") return false;
    start = slash + 1;
  }
  return true;
}

// True when a relative folder part ("", "./", ".//./") leads nowhere but to the list's own folder.
bool IsOnlyCurrentFolder(std::string_view folder_part) {
  if (!folder_part.empty() && folder_part.front() == '/') return false;
  std::size_t start = 0;
  while (start < folder_part.size()) {
    const std::size_t slash = std::min(folder_part.find('/', start), folder_part.size());
    const std::string_view component = folder_part.substr(start, slash - start);
    if (!component.empty() && component != ".") return false;
    start = slash + 1;
  }
  return true;
}

// True when `name` begins with a drive and a separator under `syntax` ("C:\\x", "C:/x").
bool BeginsWithADrive(std::string_view name, platform::PathSyntax syntax) {
  return syntax.has_drive && name.size() >= 3 && name[1] == ':' && syntax.IsSeparator(name[2]);
}

// `name` as it is compared under `syntax`, in `buffer` where it has to change: where '\\'
// separates too it becomes '/', a name that begins with a drive is absolute ("/C:/x", as a
// ListedFile's folder begins), and where letter case does not count the letters are lower case.
// The buffer is reused from line to line, so that a list costs no allocation per line.
std::string_view SpelledForComparison(std::string_view name, platform::PathSyntax syntax,
                                      std::string& buffer) {
  const bool backslashes = syntax.backslash_separates && name.find('\\') != std::string_view::npos;
  const bool drive = BeginsWithADrive(name, syntax);
  if (!backslashes && !drive && !syntax.ignores_case) return name;
  buffer.clear();
  if (drive) buffer.push_back('/');
  buffer.append(name);
  for (char& c : buffer) {
    if (c == '\\' && syntax.backslash_separates) c = '/';
    if (syntax.ignores_case) c = LowerAscii(c);
  }
  return buffer;
}

}  // namespace

// ---- Names ---------------------------------------------------------------------------------

std::string NormalFolder(std::string_view absolute) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= absolute.size()) {
    const std::size_t slash = std::min(absolute.find('/', start), absolute.size());
    const std::string_view component = absolute.substr(start, slash - start);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = slash + 1;
  }
  if (components.empty()) return "/";
  std::string folder;
  for (const std::string_view component : components) {
    folder += '/';
    folder += component;
  }
  return folder;
}

NameMatch MatchListedName(std::string_view name, std::string_view list_folder,
                          const ListedFile& file) {
  // Most lines of a list are for other files: their last component tells, without any work.
  if (file.name.empty() || name.size() < file.name.size() ||
      name.substr(name.size() - file.name.size()) != file.name)
    return NameMatch::kNone;
  const std::string_view folder_part = name.substr(0, name.size() - file.name.size());
  if (!folder_part.empty() && folder_part.back() != '/') return NameMatch::kNone;

  // The usual relative folder part ("", "sub/", "a/b/") is compared in place: a list in which
  // every line ends in the file's name must not cost an allocation per line.
  if (IsPlainRelativeFolder(folder_part)) {
    if (folder_part.empty()) {
      return list_folder == file.folder ? NameMatch::kOwnPath : NameMatch::kBareName;
    }
    const std::string_view base = list_folder == "/" ? std::string_view() : list_folder;
    const std::string_view rest = folder_part.substr(0, folder_part.size() - 1);
    const std::string_view folder = file.folder;
    const bool own = folder.size() == base.size() + 1 + rest.size() &&
                     folder.substr(0, base.size()) == base && folder[base.size()] == '/' &&
                     folder.substr(base.size() + 1) == rest;
    return own ? NameMatch::kOwnPath : NameMatch::kNone;
  }

  std::string folder;
  if (!folder_part.empty() && folder_part.front() == '/') {
    folder = NormalFolder(folder_part);
  } else {
    std::string joined(list_folder);
    joined += '/';
    joined += folder_part;
    folder = NormalFolder(joined);
  }
  if (folder == file.folder) return NameMatch::kOwnPath;
  return IsOnlyCurrentFolder(folder_part) ? NameMatch::kBareName : NameMatch::kNone;
}

namespace {

std::optional<std::string> DigestFromLines(formats::ListLineReader& reader,
                                           std::string_view list_folder, const ListedFile& target,
                                           platform::PathSyntax syntax) {
  // Where letter case does not count, both sides are compared in lower case.
  const ListedFile folded_target =
      syntax.ignores_case ? ListedFile{LowerAscii(target.folder), LowerAscii(target.name)} : target;
  const std::string folded_list_folder =
      syntax.ignores_case ? LowerAscii(list_folder) : std::string(list_folder);
  std::optional<std::string> by_bare_name;
  std::string unescaped;
  std::string spelled;
  while (const auto line = reader.Next()) {
    if (!formats::MayNameFile(*line, target.name, syntax.ignores_case)) continue;
    const auto fields = formats::SplitListLine(*line);
    if (!fields) continue;
    std::string_view name = fields->name;
    if (fields->escaped) {
      if (!formats::UnescapeListName(fields->name, unescaped)) continue;
      name = unescaped;
    }
    name = SpelledForComparison(name, syntax, spelled);
    switch (MatchListedName(name, folded_list_folder, folded_target)) {
      case NameMatch::kOwnPath:
        return std::string(fields->digest);
      case NameMatch::kBareName:
        if (!by_bare_name) by_bare_name = std::string(fields->digest);
        break;
      case NameMatch::kNone:
        break;
    }
  }
  return by_bare_name;
}

}  // namespace

std::optional<std::string> FindListedDigest(std::FILE* file, std::string_view list_folder,
                                            const ListedFile& target, std::int64_t& bytes_left,
                                            std::size_t line_limit, platform::PathSyntax syntax) {
  formats::ListLineReader reader(file, bytes_left, line_limit);
  return DigestFromLines(reader, list_folder, target, syntax);
}

std::optional<std::string> FindListedDigest(const formats::ListBytes& list,
                                            std::string_view list_folder, const ListedFile& target,
                                            std::size_t line_limit, platform::PathSyntax syntax) {
  formats::ListLineReader reader(list, line_limit);
  return DigestFromLines(reader, list_folder, target, syntax);
}

// ---- On this system ------------------------------------------------------------------------

namespace {

// `path` with '/' between its components, as lists write them: on Windows its backslashes turn
// into slashes ("C:\\data\\x" is "C:/data/x", and so "/C:/data/x" as a ListedFile's folder).
// Names are UTF-8 there, so a backslash byte is always a separator, never half a character.
std::string WithSlashes(std::string path, platform::PathSyntax syntax) {
  if (syntax.backslash_separates) std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// True when `folder` (with slashes) begins at a root: "/x", or "C:/x" where drives exist.
bool StartsAtARoot(std::string_view folder, platform::PathSyntax syntax) {
  if (!folder.empty() && folder.front() == '/') return true;
  return syntax.has_drive && folder.size() >= 3 && folder[1] == ':' && folder[2] == '/';
}

}  // namespace

std::optional<ListedFile> ListedFileOf(const std::string& path) {
  const platform::PathSyntax syntax = platform::NativePathSyntax();
  const auto separator = FindLastSeparator(path, syntax, platform::SystemLeadBytes());
  ListedFile file;
  std::string folder = separator ? path.substr(0, *separator + 1) : std::string(".");
  file.name = separator ? path.substr(*separator + 1) : path;
  if (file.name.empty()) return std::nullopt;
  if (const auto canonical = platform::CanonicalFolder(folder)) {
    file.folder = NormalFolder(WithSlashes(*canonical, syntax));
  } else if (StartsAtARoot(WithSlashes(folder, syntax), syntax)) {
    file.folder = NormalFolder(WithSlashes(folder, syntax));
  } else if (const auto current = platform::CurrentFolder()) {
    file.folder = NormalFolder(WithSlashes(*current + "/" + folder, syntax));
  } else {
    return std::nullopt;
  }
  return file;
}

namespace {

// The size of the file at `path` where the system tells it, else 0: room to read it into.
std::int64_t SizeOf(const std::string& path) {
  const std::optional<platform::FileStatus> status = platform::StatFile(path);
  return status ? status->size : 0;
}

}  // namespace

std::optional<formats::ListBytes> ReadListFile(const std::string& path) {
  const platform::FileHandle file = platform::OpenRegularFile(path);
  if (!file) return std::nullopt;
  std::int64_t bytes_left = kListReadLimit;
  return formats::ReadListBytes(file.get(), bytes_left, SizeOf(path));
}

std::string ListDigestFor(const formats::ListBytes& list, const std::string& list_path,
                          const std::string& listed_path, bool first_line_fallback) {
  if (!listed_path.empty()) {
    const auto target = ListedFileOf(listed_path);
    const auto list_file = ListedFileOf(list_path);
    if (target && list_file) {
      if (auto digest = FindListedDigest(list, list_file->folder, *target, kListLineLimit,
                                         platform::NativePathSyntax()))
        return *digest;
    }
  }
  if (!first_line_fallback) return {};
  return formats::ExpectedDigest(formats::FirstLineOf(list.bytes, list.whole),
                                 platform::SystemLeadBytes());
}

std::string ReadExpectedDigest(const std::string& checksum_path, const std::string& listed_path) {
  const std::optional<formats::ListBytes> list = ReadListFile(checksum_path);
  if (!list) return {};
  return ListDigestFor(*list, checksum_path, listed_path, true);
}

// ---- Searching -----------------------------------------------------------------------------

namespace {

bool SameName(std::string_view a, std::string_view b, platform::PathSyntax syntax) {
  return syntax.ignores_case ? text::EqualsIgnoringAsciiCase(a, b) : a == b;
}

bool EndsWith(std::string_view text, std::string_view suffix, platform::PathSyntax syntax) {
  return text.size() >= suffix.size() &&
         SameName(text.substr(text.size() - suffix.size()), suffix, syntax);
}

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::string_view (&names)[N],
             platform::PathSyntax syntax) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](std::string_view known) { return SameName(name, known, syntax); });
}

template <std::size_t N>
bool EndsWithOneOf(std::string_view name, const std::string_view (&endings)[N],
                   platform::PathSyntax syntax) {
  return std::any_of(std::begin(endings), std::end(endings),
                     [&](std::string_view ending) { return EndsWith(name, ending, syntax); });
}

// The endings of the further MD5 lists.
constexpr std::string_view kMd5ListEndings[] = {".md5", ".md5sum"};

// The most SHA companion names one search tries.
constexpr std::size_t kShaCompanionNames = std::size(kShaCompanionWords) * 8;

// Keeps `name` among the first `count` names in byte order; `names` is sorted and holds no more.
void KeepAmongFirst(std::vector<std::string>& names, std::string_view name, std::size_t count) {
  if (count == 0 || (names.size() == count && name >= names.back())) return;
  names.insert(std::lower_bound(names.begin(), names.end(), name), std::string(name));
  if (names.size() > count) names.pop_back();
}

// One search of a file's folder, within its bounds: the lists and companions it opens, in their
// order, until one gives the file's digest.
class FolderSearch {
 public:
  FolderSearch(const std::string& path, const ListedFile& target, const ListSearchLimits& limits)
      : path_(path),
        target_(target),
        syntax_(platform::NativePathSyntax()),
        files_left_(limits.files),
        bytes_left_(limits.bytes) {
    const PathParts parts = SplitPath(path, syntax_, platform::SystemLeadBytes());
    prefix_ = parts.drive + parts.directory;
  }

  std::optional<ListedDigest> Run() {
    if (auto found = TryLists(kListNames)) return found;
    if (OutOfBounds()) return std::nullopt;
    ListFurtherNames();
    if (auto found = TryFurtherLists(further_md5_)) return found;
    // Nothing for MD5: the SHA companions, lists and further lists.
    if (auto found = TryShaCompanions()) return found;
    if (auto found = TryLists(kShaListNames)) return found;
    return TryFurtherLists(further_sha_);
  }

 private:
  bool OutOfBounds() const { return files_left_ <= 0 || bytes_left_ <= 0; }

  // The names of the further lists, both kinds from one listing of the folder: as many MD5 ones
  // as files may still be opened, and as many SHA ones with room for the SHA companion names
  // among them (those are passed over then, having been tried as companions). Entries that are
  // plainly folders, FIFOs or devices are left out. Only these names are held however large the
  // folder.
  void ListFurtherNames() {
    const auto count = static_cast<std::size_t>(files_left_);
    const std::string folder = prefix_.empty() ? std::string(".") : prefix_;
    platform::ForEachFolderEntry(folder, [&](std::string_view name, platform::EntryKind kind) {
      if (kind == platform::EntryKind::kOther) return;
      if (EndsWithOneOf(name, kMd5ListEndings, syntax_)) {
        if (!IsOneOf(name, kListNames, syntax_)) KeepAmongFirst(further_md5_, name, count);
      } else if (EndsWithOneOf(name, kShaListEndings, syntax_)) {
        if (!IsOneOf(name, kShaListNames, syntax_))
          KeepAmongFirst(further_sha_, name, count + kShaCompanionNames);
      }
    });
  }

  // The file of this name opened for reading, when it is a regular file; it counts as a list
  // opened. A FIFO or folder is never opened and does not count.
  platform::FileHandle Open(const std::string& name) {
    if (!platform::FileExists(name)) return platform::FileHandle{};
    --files_left_;
    return platform::OpenRegularFile(name);
  }

  // The digest of the line of the list `name` that names the file.
  std::optional<ListedDigest> TryList(std::string name) {
    const platform::FileHandle file = Open(name);
    if (!file) return std::nullopt;
    formats::ListBytes bytes = formats::ReadListBytes(file.get(), bytes_left_, SizeOf(name));
    auto digest = FindListedDigest(bytes, target_.folder, target_, kListLineLimit, syntax_);
    if (!digest) return std::nullopt;
    return ListedDigest{std::move(name), std::move(*digest), std::move(bytes)};
  }

  // The digest a companion gives: that of its line that names the file, else of its first line,
  // both from its one reading, which counts against the bytes of the search.
  std::optional<ListedDigest> TryCompanion(std::string name) {
    const platform::FileHandle file = Open(name);
    if (!file) return std::nullopt;
    formats::ListBytes bytes = formats::ReadListBytes(file.get(), bytes_left_, SizeOf(name));
    std::optional<std::string> digest =
        FindListedDigest(bytes, target_.folder, target_, kListLineLimit, syntax_);
    if (!digest) {
      digest = formats::ExpectedDigest(formats::FirstLineOf(bytes.bytes, bytes.whole),
                                       platform::SystemLeadBytes());
      if (digest->empty()) return std::nullopt;
    }
    return ListedDigest{std::move(name), std::move(*digest), std::move(bytes), true};
  }

  // The well-known lists in their order. Where letter case does not count, a name that an earlier
  // one already named ("md5sums" after "MD5SUMS") is not opened twice.
  template <std::size_t N>
  std::optional<ListedDigest> TryLists(const std::string_view (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      if (OutOfBounds()) return std::nullopt;
      if (std::any_of(std::begin(names), std::begin(names) + i, [&](std::string_view earlier) {
            return SameName(earlier, names[i], syntax_);
          }))
        continue;
      if (auto found = TryList(prefix_ + std::string(names[i]))) return found;
    }
    return std::nullopt;
  }

  bool Tried(const std::string& name) const {
    return std::any_of(tried_.begin(), tried_.end(),
                       [&](const std::string& tried) { return SameName(tried, name, syntax_); });
  }

  std::optional<ListedDigest> TryFurtherLists(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (OutOfBounds()) return std::nullopt;
      std::string list = prefix_ + name;
      if (Tried(list)) continue;
      if (auto found = TryList(std::move(list))) return found;
    }
    return std::nullopt;
  }

  // The eight companion forms with each SHA word, every distinct name once.
  std::optional<ListedDigest> TryShaCompanions() {
    for (const std::string_view word : kShaCompanionWords) {
      for (std::string& name :
           CompanionChecksumNames(path_, syntax_, platform::SystemLeadBytes(), word)) {
        if (OutOfBounds()) return std::nullopt;
        if (Tried(name)) continue;
        tried_.push_back(name);
        if (auto found = TryCompanion(std::move(name))) return found;
      }
    }
    return std::nullopt;
  }

  const std::string& path_;
  const ListedFile& target_;
  const platform::PathSyntax syntax_;
  std::string prefix_;  // the folder, with its separator
  int files_left_;
  std::int64_t bytes_left_;
  std::vector<std::string> further_md5_;
  std::vector<std::string> further_sha_;
  std::vector<std::string> tried_;  // the SHA companion names, tried already
};

}  // namespace

std::optional<ListedDigest> SearchChecksumLists(const std::string& path,
                                                const ListSearchLimits& limits) {
  const auto target = ListedFileOf(path);
  if (!target) return std::nullopt;
  return FolderSearch(path, *target, limits).Run();
}

}  // namespace analysis
