#include "analysis/LongPath.h"

#include "analysis/PathParts.h"
#include "platform/FileSystem.h"
#include "platform/LeadBytes.h"

namespace analysis {
namespace {

// `head`, one separator and `tail`; nullopt when that is longer than the path limit.
std::optional<std::string> Join(const std::string& head, const std::string& tail,
                                const PathEnvironment& environment) {
  if (head.size() + 1 + tail.size() > environment.max_path_length) return std::nullopt;
  return head + environment.syntax.separator + tail;
}

// The long form, or nullopt; see ExpandLongPathName.
std::optional<std::string> LongForm(const std::string& source, const PathEnvironment& environment) {
  // A path holds no NUL byte: the system would see only the part before it.
  if (source.size() > environment.max_path_length || source.find('\0') != std::string::npos)
    return std::nullopt;
  std::string work = source;
  std::string result;
  // The whole path must name something, even when it has no separator.
  std::optional<std::string> long_name = environment.stored_name(work);
  if (!long_name) return std::nullopt;

  // Every pass removes the last component, so the loop ends.
  while (true) {
    const auto separator = FindLastSeparator(work, environment.syntax, environment.lead_bytes);
    if (!separator) return Join(work, result, environment);
    if (!long_name) long_name = environment.stored_name(work);
    if (!long_name) return std::nullopt;
    if (result.empty()) {
      if (long_name->size() > environment.max_path_length) return std::nullopt;
      result = *long_name;
    } else {
      const auto joined = Join(*long_name, result, environment);
      if (!joined) return std::nullopt;
      result = *joined;
    }
    work.resize(*separator);
    long_name.reset();
  }
}

}  // namespace

PathEnvironment NativePathEnvironment() {
  return PathEnvironment{platform::StoredEntryName, platform::NativePathSyntax(),
                         platform::SystemLeadBytes(), platform::MaxPathLength()};
}

bool ExpandLongPathName(const std::string& source, std::string& dest, std::size_t capacity,
                        const PathEnvironment& environment) {
  const auto result = LongForm(source, environment);
  if (!result || result->size() >= capacity) return false;
  dest = *result;
  return true;
}

bool ExpandLongPathName(const std::string& source, std::string& dest, std::size_t capacity) {
  return ExpandLongPathName(source, dest, capacity, NativePathEnvironment());
}

}  // namespace analysis
