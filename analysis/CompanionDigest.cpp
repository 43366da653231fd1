#include "analysis/CompanionDigest.h"

#include <utility>

#include "analysis/ChecksumFile.h"
#include "analysis/ChecksumList.h"

namespace analysis {

ListCheck CompanionDigest(const std::string& path,
                          const std::function<std::optional<verify::Verifier>()>& find) {
  std::string list = FindCompanionChecksum(path);
  std::optional<formats::ListBytes> bytes;
  std::string digest;
  // A companion (MD5 or SHA) gives its first line's digest when no line names the file; a list
  // found in the folder gives only the digest of the line that names it.
  bool first_line_fallback = true;
  if (!list.empty()) {
    bytes = ReadListFile(list);
    if (bytes) digest = ListDigestFor(*bytes, list, path, true);
  } else if (auto listed = SearchChecksumLists(path)) {
    list = std::move(listed->list);
    digest = std::move(listed->digest);
    bytes = std::move(listed->bytes);
    first_line_fallback = listed->first_line_counts;
  }
  if (list.empty() || digest.empty() || !bytes) return {};
  return CheckList(list, *bytes, path, first_line_fallback, find);
}

}  // namespace analysis
