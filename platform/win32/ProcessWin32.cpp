#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLineSyntax.h"
#include "platform/Process.h"
#include "platform/win32/Wide.h"

namespace platform {

std::optional<std::string> ExecutablePath() {
  // GetModuleFileNameW cuts a name that does not fit and says so only by filling the buffer:
  // a full buffer is read again into a larger one, up to the longest path the system has.
  for (std::size_t size = MAX_PATH; size <= 32768 * 2; size *= 2) {
    std::vector<wchar_t> buffer(size);
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return win32::WideToUtf8(std::wstring_view(buffer.data(), length));
  }
  return std::nullopt;
}

std::vector<std::string> CommandLine(int /*argc*/, char** /*argv*/) {
  // Split here by the system's rules (CommandLineToArgvW's), without the shell library: see
  // platform/CommandLineSyntax.h.
  const std::vector<std::wstring> arguments =
      SplitWindowsCommandLine(std::wstring_view(GetCommandLineW()));
  // An empty command line names the program alone, as the system's own split says.
  if (arguments.empty()) {
    const std::optional<std::string> program = ExecutablePath();
    return {program.value_or(std::string())};
  }
  std::vector<std::string> result;
  // An argument that is not valid UTF-16 (an unpaired surrogate) names nothing the program can
  // name: it is left empty.
  for (const std::wstring& argument : arguments)
    result.push_back(win32::WideToUtf8(argument).value_or(std::string()));
  return result;
}

void LowerThisThreadPriority() {
  // The scheduler runs it only while no thread of the usual priority wants the processor.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace platform
