#include "analysis/ChecksumFile.h"

#include "analysis/PathParts.h"
#include "platform/FileSystem.h"
#include "platform/LeadBytes.h"
#include "platform/ReplaceFile.h"

namespace analysis {
namespace {

// One form of companion name: the path with or without its last extension, then a dot, the
// hash's word ("md5", "sha256", ...) and an ending.
struct CompanionForm {
  bool full_name;
  std::string_view ending;
};

constexpr CompanionForm kCompanionForms[] = {
    {true, ""},     {true, "sum"},     {false, ""},     {false, "sum"},
    {true, ".txt"}, {true, "sum.txt"}, {false, ".txt"}, {false, "sum.txt"},
};

std::string CompanionName(const PathParts& parts, const CompanionForm& form,
                          std::string_view hash_word) {
  std::string name = parts.drive + parts.directory + parts.base_name;
  if (form.full_name) name += parts.extension;
  name += '.';
  name += hash_word;
  name += form.ending;
  return name;
}

}  // namespace

std::vector<std::string> CompanionChecksumNames(std::string_view path, platform::PathSyntax syntax,
                                                const text::LeadByteSet& lead_bytes,
                                                std::string_view hash_word) {
  const PathParts parts = SplitPath(path, syntax, lead_bytes);
  std::vector<std::string> names;
  for (const CompanionForm& form : kCompanionForms)
    names.push_back(CompanionName(parts, form, hash_word));
  return names;
}

std::vector<std::string> CompanionChecksumNames(std::string_view path, platform::PathSyntax syntax,
                                                const text::LeadByteSet& lead_bytes) {
  return CompanionChecksumNames(path, syntax, lead_bytes, "md5");
}

std::string FindCompanionChecksum(const std::string& path, platform::PathSyntax syntax,
                                  const text::LeadByteSet& lead_bytes,
                                  const ExistenceTest& exists) {
  const PathParts parts = SplitPath(path, syntax, lead_bytes);
  for (const CompanionForm& form : kCompanionForms) {
    std::string name = CompanionName(parts, form, "md5");
    if (exists(name)) return name;
  }
  return {};
}

std::string FindCompanionChecksum(const std::string& path) {
  return FindCompanionChecksum(path, platform::NativePathSyntax(), platform::SystemLeadBytes(),
                               platform::FileExists);
}

std::optional<formats::FirstLine> ReadFirstLine(const std::string& path) {
  // A FIFO would block the window and a folder has no lines.
  if (!platform::FileExists(path)) return std::nullopt;
  const platform::FileHandle file = platform::OpenRegularFile(path);
  if (!file) return std::nullopt;
  return formats::ReadFirstLine(file.get());
}

std::string ChecksumFileName(const std::string& hashed_path) {
  // The path's four parts joined give the path itself: this is its full name plus ".md5".
  return hashed_path + ".md5";
}

std::string ChecksumFileLine(std::string_view digest, std::string_view hashed_path,
                             platform::PathSyntax syntax, const text::LeadByteSet& lead_bytes) {
  std::string line(digest);
  line += ' ';
  line += FileNamePart(hashed_path, syntax, lead_bytes);
  line += "\r\n";
  return line;
}

std::optional<std::string> SaveChecksumFile(std::string_view digest,
                                            const std::string& hashed_path) {
  const std::string line = ChecksumFileLine(digest, hashed_path, platform::NativePathSyntax(),
                                            platform::SystemLeadBytes());
  const std::error_code error = platform::ReplaceFileContents(ChecksumFileName(hashed_path), line);
  if (error) return error.message();
  return std::nullopt;
}

}  // namespace analysis
