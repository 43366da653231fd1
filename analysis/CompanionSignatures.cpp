#include "analysis/CompanionSignatures.h"

#include "platform/FileSystem.h"

namespace analysis {

std::vector<std::string> FindAllBeside(const std::string& path,
                                       const std::vector<std::string_view>& endings) {
  std::vector<std::string> found;
  for (const std::string_view ending : endings) {
    std::string candidate = path + std::string(ending);
    if (platform::FileExists(candidate)) found.push_back(std::move(candidate));
  }
  return found;
}

}  // namespace analysis
