// Another program run beside this one (platform/ChildProcess.h). The program run is
// tests/core/programs/EchoChild.cpp, which shows what it was given: its arguments on the status
// channel, its input on its output.

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "EchoChildLaunch.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Long enough for a program to start under Wine on a busy machine.
constexpr milliseconds kPatience(60000);

// The texts of `bytes`, each of which ends with a NUL byte, as the echo child writes them.
std::vector<std::string> Terminated(const std::string& bytes) {
  std::vector<std::string> texts;
  std::size_t from = 0;
  for (std::size_t nul = bytes.find('\0'); nul != std::string::npos; nul = bytes.find('\0', from)) {
    texts.push_back(bytes.substr(from, nul - from));
    from = nul + 1;
  }
  if (from != bytes.size()) texts.push_back("<unterminated>" + bytes.substr(from));
  return texts;
}

// Bytes that differ from place to place, so that a piece lost or repeated shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- Arguments --------------------------------------------------------------------------------

struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) {
  *out << c.name;
}

class ChildArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ChildArgumentsTest, ArriveAsTheyAreAfterTheStatusOption) {
  std::vector<std::string> arguments{"echo"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const auto child = platform::StartChildProcess(EchoChild(arguments));
  ASSERT_NE(child, nullptr);
  child->CloseInput();
  ASSERT_TRUE(child->Wait(kPatience));
  EXPECT_EQ(Terminated(child->TakeStatus()), GetParam().arguments);
  EXPECT_EQ(child->TakeOutput(), "");
}

// Windows hands a program one command line, which the program splits again: these are the texts
// whose quoting goes wrong most easily there. On POSIX they pass as they are.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChildArgumentsTest,
    ::testing::Values(
        ArgumentCase{"Plain", {"plain", "C:\\folder\\file.txt", "x"}},
        ArgumentCase{"Blanks", {"two words", " leading and trailing ", "tab\there", "line\nbreak"}},
        ArgumentCase{"Japanese", {"日本語の名前.txt", "C:\\署名 フォルダー\\ファイル.sig"}},
        ArgumentCase{"LeadingDash", {"-", "--status-fd", "-o", "--", "-x y"}},
        ArgumentCase{"Quotes", {"say \"hi\"", "\"", "\"\"", "\"\"\"", "a\"b c\"d"}},
        ArgumentCase{"TrailingBackslashes",
                     {"C:\\folder\\", "C:\\two\\\\", "with blank\\", "\\", "\\\\"}},
        ArgumentCase{"BackslashesBeforeQuotes", {"\\\"", "a\\\\\"b", "\\\\\\\" x", "\\\"\\"}},
        ArgumentCase{"Empty", {"", "between", ""}}, ArgumentCase{"NoneAtAll", {}}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

TEST(ChildProcessTest, WithoutAStatusOptionTheArgumentsComeAlone) {
  platform::ChildProcessSpec spec = EchoChild({"arguments", "a b", "--status-fd"});
  spec.status_option.clear();
  const auto child = platform::StartChildProcess(spec);
  ASSERT_NE(child, nullptr);
  child->CloseInput();
  ASSERT_TRUE(child->Wait(kPatience));
  EXPECT_EQ(Terminated(child->TakeOutput()),
            (std::vector<std::string>{"arguments", "a b", "--status-fd"}));
  EXPECT_EQ(child->TakeStatus(), "");
}

TEST(ChildProcessTest, AProgramWhosePathHasBlanksAndJapaneseStarts) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / PathOf("子 プログラム");
  std::filesystem::create_directory(folder);
#ifdef _WIN32
  const std::filesystem::path copy = folder / PathOf("echo child.exe");
#else
  const std::filesystem::path copy = folder / PathOf("echo child");
#endif
  std::filesystem::copy_file(PathOf(SUMVERA_ECHO_CHILD), copy);
  platform::ChildProcessSpec spec = EchoChild({"arguments", "x"});
  spec.program = BytesOf(copy);
  spec.status_option.clear();
  const auto child = platform::StartChildProcess(spec);
  ASSERT_NE(child, nullptr) << spec.program;
  child->CloseInput();
  ASSERT_TRUE(child->Wait(kPatience));
  EXPECT_EQ(Terminated(child->TakeOutput()), (std::vector<std::string>{"arguments", "x"}));
}

// ---- Input and outputs
// ----------------------------------------------------------------------------

TEST(ChildProcessTest, TheProgramSeesItsInputEndOnlyWhenClosed) {
  const auto child = platform::StartChildProcess(EchoChild({"echo"}));
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->Write("hello", 5));
  // A copy of the input's write end left in the child would keep it waiting for ever.
  EXPECT_FALSE(child->Wait(milliseconds(300))) << "the program ended before its input did";
  child->CloseInput();
  ASSERT_TRUE(child->Wait(kPatience));
  EXPECT_EQ(child->TakeOutput(), "hello");
  EXPECT_EQ(child->TakeStatus(), "");
}

TEST(ChildProcessTest, ALargeInputIsEchoedWhileItIsWritten) {
  // Far more than any pipe holds: the output must be read while the input is written.
  const std::string input = Pattern(std::size_t{64} << 20);
  const auto child = platform::StartChildProcess(EchoChild({"echo"}));
  ASSERT_NE(child, nullptr);
  const auto start = Clock::now();
  ASSERT_TRUE(child->Write(input.data(), input.size()));
  child->CloseInput();
  ASSERT_TRUE(child->Wait(kPatience));
  std::printf("64 MiB through the program and back in %.0f ms\n", MillisecondsSince(start));
  const std::string output = child->TakeOutput();
  EXPECT_EQ(output.size(), input.size());
  EXPECT_TRUE(output == input) << "the output differs from the input";
}

TEST(ChildProcessTest, EachOutputIsKeptUpToItsLimitAndTheRestRead) {
  platform::ChildProcessSpec spec = EchoChild({"echo", "0123456789", "abcdefghij"});
  spec.output_limit = 1000;
  spec.status_limit = 16;
  const auto child = platform::StartChildProcess(spec);
  ASSERT_NE(child, nullptr);
  // The program can only finish writing it if what goes beyond the limit is read too.
  const std::string input = Pattern(std::size_t{4} << 20);
  ASSERT_TRUE(child->Write(input.data(), input.size()));
  child->CloseInput();
  ASSERT_TRUE(child->Wait(kPatience));
  EXPECT_TRUE(child->TakeOutput() == input.substr(0, 1000));
  EXPECT_EQ(child->TakeStatus(), std::string("0123456789\0abcde", 16));
}

class ChildEndsEarlyTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ChildEndsEarlyTest, WriteSaysFalseOnceTheProgramTakesNoMore) {
  const auto child = platform::StartChildProcess(EchoChild({"exit-after", GetParam()}));
  ASSERT_NE(child, nullptr);
  const std::string input = Pattern(std::size_t{32} << 20);
  EXPECT_FALSE(child->Write(input.data(), input.size()));
  EXPECT_FALSE(child->Write("x", 1));
  child->CloseInput();
  EXPECT_TRUE(child->Wait(kPatience));
}

// At once, before any write; and after a part, while a write waits for room in the pipe.
INSTANTIATE_TEST_SUITE_P(ReadBytes, ChildEndsEarlyTest, ::testing::Values("0", "100000"));

TEST(ChildProcessTest, WriteSaysFalseWhenTheProgramEndedBeforeAnyWrite) {
  const auto child = platform::StartChildProcess(EchoChild({"exit-after", "0"}));
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->Wait(kPatience));
  const std::string input = Pattern(std::size_t{32} << 20);
  EXPECT_FALSE(child->Write(input.data(), input.size()));
}

TEST(ChildProcessTest, EndingTheObjectOfAProgramThatNeverEndsReturnsAtOnce) {
  auto child = platform::StartChildProcess(EchoChild({"hang"}));
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->Write("unread", 6));
  EXPECT_FALSE(child->Wait(milliseconds(200)));
  const auto start = Clock::now();
  child.reset();
  const double took = MillisecondsSince(start);
  std::printf("ended in %.1f ms\n", took);
  EXPECT_LT(took, 2000.0);
}

TEST(ChildProcessTest, KillEndsTheProgramAndAWriteUnderWay) {
  const auto child = platform::StartChildProcess(EchoChild({"hang"}));
  ASSERT_NE(child, nullptr);
  // The program reads nothing: the write waits for room in the pipe until the kill.
  std::future<bool> written = std::async(std::launch::async, [&child] {
    const std::string input = Pattern(std::size_t{16} << 20);
    return child->Write(input.data(), input.size());
  });
  EXPECT_EQ(written.wait_for(milliseconds(300)), std::future_status::timeout);
  const auto start = Clock::now();
  child->Kill();
  EXPECT_FALSE(written.get());
  std::printf("the write returned %.1f ms after the kill\n", MillisecondsSince(start));
  EXPECT_TRUE(child->Wait(kPatience));
}

TEST(ChildProcessTest, TheProgramsEndEndsEveryProgramStillRunningWhateverItIgnores) {
  // One that never reads, one that ignores the signals that ask a program to end, and one that has
  // ended already, while their objects are still held (as by work that the end walks away from).
  TempDir dir;
  const auto never_reads = platform::StartChildProcess(EchoChild({"hang", dir.File("a")}));
  const auto deaf = platform::StartChildProcess(EchoChild({"deaf", dir.File("b")}));
  const auto ended = platform::StartChildProcess(EchoChild({"exit-after", "0"}));
  ASSERT_NE(never_reads, nullptr);
  ASSERT_NE(deaf, nullptr);
  ASSERT_NE(ended, nullptr);
  ASSERT_TRUE(ended->Wait(kPatience));
  // Both running: each has written its id once it has set itself up.
  for (const std::string name : {"a", "b"}) {
    const auto until = Clock::now() + kPatience;
    while (ContentsOf(dir.File(name)).find('\n') == std::string::npos && Clock::now() < until)
      std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_FALSE(never_reads->Wait(milliseconds(100)));
  EXPECT_FALSE(deaf->Wait(milliseconds(0)));

  const auto start = Clock::now();
  platform::EndEveryChildProcess();
  EXPECT_TRUE(never_reads->Wait(milliseconds(5000)));
  EXPECT_TRUE(deaf->Wait(milliseconds(5000)));
  std::printf("both gone %.1f ms after the end began\n", MillisecondsSince(start));
  platform::EndEveryChildProcess();  // nothing left to end: no harm

  // A program started afterwards runs as any other.
  const auto later = platform::StartChildProcess(EchoChild({"echo"}));
  ASSERT_NE(later, nullptr);
  ASSERT_TRUE(later->Write("still", 5));
  later->CloseInput();
  ASSERT_TRUE(later->Wait(kPatience));
  EXPECT_EQ(later->TakeOutput(), "still");
}

struct MissingCase {
  const char* name;
  std::string (*program)(const TempDir& dir);
};

void PrintTo(const MissingCase& c, std::ostream* out) {
  *out << c.name;
}

class NoProgramTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(NoProgramTest, GivesNone) {
  TempDir dir;
  platform::ChildProcessSpec spec = EchoChild({"echo"});
  spec.program = GetParam().program(dir);
  EXPECT_EQ(platform::StartChildProcess(spec), nullptr) << spec.program;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NoProgramTest,
    ::testing::Values(
        MissingCase{"Empty", [](const TempDir&) { return std::string(); }},
        MissingCase{"NoSuchFile", [](const TempDir& dir) { return dir.File("gpgv.exe"); }},
        MissingCase{"AFolder", [](const TempDir& dir) { return BytesOf(dir.path()); }},
        MissingCase{"NotAProgram",
                    [](const TempDir& dir) { return dir.Write("text.exe", "not a program\n"); }}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

}  // namespace
