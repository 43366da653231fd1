#pragma once
// Detached signatures found beside what they sign, as companion checksum files are found beside
// a file (ChecksumFile.h): the endings that make a file's or a list's signature, and the search.

#include <string>
#include <string_view>
#include <vector>

namespace analysis {

// The endings of a checksum list's detached signatures, and of a file's, in the order checked.
inline const std::vector<std::string_view> kListSignatureEndings = {".sign", ".gpg", ".asc",
                                                                    ".sig"};
inline const std::vector<std::string_view> kFileSignatureEndings = {".sig", ".asc", ".gpg"};

// Every one of the names `path` + each of `endings` that is a regular file, in that order.
std::vector<std::string> FindAllBeside(const std::string& path,
                                       const std::vector<std::string_view>& endings);

}  // namespace analysis
