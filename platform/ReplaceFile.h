#pragma once
// Writing a small file so that it is never seen half written: the new contents go to a temporary
// file in the same folder, which then takes the name in one step.

#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Makes `contents` the whole contents of the file at `path`, creating it or replacing it. An
// existing entry that is no regular file, or a file that is read-only or that we may not write,
// is refused and kept as it is. A symbolic link is followed only when it is our own: the file it
// points to gets the new contents and the link stays. A link that another user placed at `path`
// is refused (ReplaceRefusal::kForeignLink): in a folder that others may write, such a link would
// otherwise make us overwrite any file of ours that it names. A success has reached the disk,
// the folder's entry included. Before the new file takes the name, a failure leaves nothing at
// `path` changed and no temporary file behind; the result names the reason. A success gives an
// empty error code.
std::error_code ReplaceFileContents(const std::string& path, std::string_view contents);

// Reasons of our own for refusing to replace a file, as error codes beside the system's.
enum class ReplaceRefusal {
  kForeignLink = 1,  // the name is a symbolic link that belongs to another user
};
std::error_code make_error_code(ReplaceRefusal refusal);

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::ReplaceRefusal> : std::true_type {};
