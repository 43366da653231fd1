#pragma once
// Writing a small file so that it is never seen half written: the new contents go to a temporary
// file in the same folder, which then takes the name in one step.

#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Makes `contents` the whole contents of the file at `path`, creating it or replacing it. An
// existing entry that is no regular file, or a file that is read-only or that we may not write,
// is refused and kept as it is. A symbolic link is followed: the file it points to gets the new
// contents and the link stays. On failure nothing at `path` has changed and no temporary file
// is left behind; the result names the system's reason. A success gives an empty error code.
std::error_code ReplaceFileContents(const std::string& path, std::string_view contents);

}  // namespace platform
