// A program that the tests of platform/ChildProcess.h start: it shows what it was given (its
// arguments, its input) and behaves as a verifier might (answers, ends early, never ends).
//
// Usage: echo_child [--status-fd CHANNEL] MODE [ARG...]
//   CHANNEL is a descriptor on POSIX and an inherited handle's value on Windows. Every ARG after
//   MODE is written to it first, each followed by a NUL byte.
//   echo            copies its standard input to its standard output, to the input's end
//   arguments       writes all its arguments (the status option's too) to its standard output,
//                   each followed by a NUL byte
//   exit-after N    reads N bytes of its input (fewer at its end) and ends with status 3
//   hang [PATH]     writes the id of its process to PATH, then waits for ever without reading
//   deaf [PATH]     as hang, ignoring the signals that ask a program to end (SIGTERM, SIGINT,
//                   SIGHUP; Windows has none)
//
// On Windows the arguments are split from the wide command line by the system's own rules
// (CommandLineToArgvW), not by the ANSI code page's argv, so that every character arrives.

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
using Channel = HANDLE;
Channel Input() {
  return GetStdHandle(STD_INPUT_HANDLE);
}
Channel Output() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}
Channel ChannelOf(const std::string& number) {
  return reinterpret_cast<HANDLE>(
      static_cast<std::uintptr_t>(std::strtoull(number.c_str(), nullptr, 10)));
}
long ReadSome(Channel from, char* buffer, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(from, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
  return static_cast<long>(got);
}
bool WriteAll(Channel to, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(to, data, static_cast<DWORD>(size), &written, nullptr)) return false;
    data += written;
    size -= written;
  }
  return true;
}
long ProcessId() {
  return static_cast<long>(GetCurrentProcessId());
}
[[noreturn]] void WaitForEver() {
  for (;;) Sleep(INFINITE);
}
void IgnoreEndRequests() {}

std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(length > 0 ? length - 1 : 0, '\0');
    if (length > 1)
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), length, nullptr, nullptr);
    arguments.push_back(std::move(argument));
  }
  LocalFree(wide);
  return arguments;
}
#else
using Channel = int;
Channel Input() {
  return 0;
}
Channel Output() {
  return 1;
}
Channel ChannelOf(const std::string& number) {
  return std::atoi(number.c_str());
}
long ReadSome(Channel from, char* buffer, std::size_t size) {
  return static_cast<long>(::read(from, buffer, size));
}
bool WriteAll(Channel to, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(to, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}
long ProcessId() {
  return static_cast<long>(::getpid());
}
[[noreturn]] void WaitForEver() {
  for (;;) ::pause();
}
void IgnoreEndRequests() {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal_number, SIG_IGN);
}

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
#endif

bool WriteTerminated(Channel to, const std::vector<std::string>& texts, std::size_t from) {
  std::string bytes;
  for (std::size_t i = from; i < texts.size(); ++i) bytes += texts[i] + '\0';
  return WriteAll(to, bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = Arguments(argc, argv);
  std::size_t at = 1;
  if (arguments.size() > 2 && arguments[1] == "--status-fd") {
    if (!WriteTerminated(ChannelOf(arguments[2]), arguments, 4)) return 10;
    at = 3;
  }
  if (at >= arguments.size()) return 2;
  const std::string& mode = arguments[at];
  std::vector<char> buffer(1 << 16);

  if (mode == "echo") {
    for (;;) {
      const long got = ReadSome(Input(), buffer.data(), buffer.size());
      if (got <= 0) return 0;
      if (!WriteAll(Output(), buffer.data(), static_cast<std::size_t>(got))) return 11;
    }
  }
  if (mode == "arguments") return WriteTerminated(Output(), arguments, 1) ? 0 : 11;
  if (mode == "exit-after" && at + 1 < arguments.size()) {
    long long left = std::atoll(arguments[at + 1].c_str());
    while (left > 0) {
      const long got =
          ReadSome(Input(), buffer.data(),
                   std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(left)));
      if (got <= 0) break;
      left -= got;
    }
    return 3;
  }
  if (mode == "hang" || mode == "deaf") {
    if (mode == "deaf") IgnoreEndRequests();
    if (at + 1 < arguments.size()) {
      std::ofstream(arguments[at + 1]) << ProcessId() << '\n';
    }
    WaitForEver();
  }
  std::fprintf(stderr, "echo_child: unknown mode %s\n", mode.c_str());
  return 2;
}
