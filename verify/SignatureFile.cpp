#include "verify/SignatureFile.h"

#include "platform/FileSystem.h"

namespace verify {

std::optional<std::string> ReadSignatureFile(const std::string& path) {
  // One byte more than a signature file may hold tells one that is larger.
  std::optional<std::string> bytes = platform::ReadFileHead(path, kSignatureFileLimit + 1);
  if (bytes && bytes->size() > kSignatureFileLimit) return std::nullopt;
  return bytes;
}

}  // namespace verify
