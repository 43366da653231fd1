// The file services on Windows: names beyond the ANSI code page through every function that takes
// a path, names that are no valid UTF-8, sizes and times, the stored form of a name, folders,
// devices and pipes, and paths longer than MAX_PATH.

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TestData.h"
#include "Win32Files.h"
#include "analysis/ChecksumFile.h"
#include "analysis/LongPath.h"
#include "analysis/ReportFormat.h"
#include "digest/FileHash.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "platform/ReadAhead.h"
#include "platform/ReplaceFile.h"

namespace {

using win32_test::Wide;

// Names that the ANSI code page of a Western system (1252) cannot spell, in UTF-8: Japanese, a
// Greek letter, a character beyond the Basic Multilingual Plane (a surrogate pair in UTF-16), and
// Latin letters that 1252 has but other code pages do not.
const char* const kNames[] = {
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt",
    "\xCE\xA9mega.bin",
    "clef \xF0\x9D\x84\x9E.dat",
    "\xC3\x84rger \xC3\xBC\xC3\x9F.txt",
};

// The bytes of a file read whole through a FILE* from OpenRegularFile.
std::string ReadThroughHandle(const platform::FileHandle& file) {
  std::string contents;
  char buffer[1000];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) contents.append(buffer, got);
  return contents;
}

TEST(Win32FileSystemTest, TheAnsiCodePageCannotSpellTheNames) {
  // The names mean something only if the code page cannot take them: then any function that went
  // through it would miss the file. (The last name fits code page 1252, not others.)
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page here is UTF-8: it spells any name";
  for (const char* name : {kNames[0], kNames[1], kNames[2]}) {
    const std::wstring wide = Wide(name);
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lost);
    EXPECT_TRUE(lost) << name << " in code page " << GetACP();
  }
}

TEST(Win32FileSystemTest, NamesBeyondTheAnsiCodePageWorkInEveryFileFunction) {
  const TempDir dir;
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string contents = Pattern(70000) + name;
    const std::string path = dir.File(name);
    ASSERT_TRUE(win32_test::WriteFileW(Wide(path), contents));

    EXPECT_TRUE(platform::FileExists(path));
    const platform::FileHandle file = platform::OpenRegularFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadThroughHandle(file), contents);
    const auto status = platform::StatFile(path);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->size, static_cast<std::int64_t>(contents.size()));
    EXPECT_EQ(platform::StoredEntryName(path), name);

    bool listed = false;
    ASSERT_TRUE(platform::ForEachFolderEntry(BytesOf(dir.path()),
                                             [&](std::string_view entry, platform::EntryKind kind) {
                                               if (entry != name) return;
                                               listed = true;
                                               EXPECT_EQ(kind, platform::EntryKind::kRegular);
                                             }));
    EXPECT_TRUE(listed);

    const digest::FileHashResult hashed =
        digest::HashFile(path, {[](std::int64_t) { return true; }, {}});
    EXPECT_EQ(hashed.end, digest::HashEnd::kComplete);
    EXPECT_EQ(DigestText(hashed.digest), DigestOf(contents));
    EXPECT_TRUE(analysis::HeaderChecksum(path).has_value());
    EXPECT_TRUE(platform::OpenImageFile(path) != nullptr);

    // Saved beside it, under a name made from it, and read back through the system.
    ASSERT_EQ(analysis::SaveChecksumFile(DigestOf(contents), path), std::nullopt);
    EXPECT_EQ(win32_test::ReadFileW(Wide(path + ".md5")), DigestOf(contents) + " " + name + "\r\n");
    EXPECT_EQ(analysis::FindCompanionChecksum(path), path + ".md5");
    const auto line = analysis::ReadFirstLine(path + ".md5");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->text, DigestOf(contents) + " " + name);
  }
}

TEST(Win32FileSystemTest, FoldersWithSuchNamesWorkToo) {
  const TempDir dir;
  const std::string folder = dir.File(kNames[0]);
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  const std::string inside = folder + "\\" + kNames[1];
  ASSERT_TRUE(win32_test::WriteFileW(Wide(inside), "x"));
  const auto canonical = platform::CanonicalFolder(folder + "\\.\\..\\" + kNames[0]);
  ASSERT_TRUE(canonical.has_value());
  EXPECT_TRUE(canonical->ends_with(std::string("\\") + kNames[0])) << *canonical;
  EXPECT_TRUE(platform::FileExists(*canonical + "\\" + kNames[1]));

  // The current folder, as the system gives it in UTF-16, comes back in UTF-8.
  const auto before = platform::CurrentFolder();
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(folder).c_str()));
  const auto inside_current = platform::CurrentFolder();
  SetCurrentDirectoryW(Wide(*before).c_str());
  ASSERT_TRUE(inside_current.has_value());
  EXPECT_TRUE(inside_current->ends_with(kNames[0])) << *inside_current;
  EXPECT_EQ(platform::CurrentFolder(), before);
}

TEST(Win32FileSystemTest, NamesThatAreNoValidUtf8NameNothing) {
  const TempDir dir;
  const std::string root = BytesOf(dir.path()) + "\\";
  // A stray continuation byte, a lead byte without its continuation, a CP932 name, a NUL.
  const std::string bad[] = {root + "a\x80.txt", root + "\xE6\x97.txt",
                             root + "\x93\xFA\x96\x7B.txt", root + std::string("a\0b.txt", 7)};
  // A file whose name the broken ones would come nearest to, had they been cut or guessed at.
  ASSERT_TRUE(win32_test::WriteFileW(Wide(dir.File("a")), "x"));
  for (const std::string& path : bad) {
    SCOPED_TRACE(testing::PrintToString(path));
    EXPECT_FALSE(platform::FileExists(path));
    EXPECT_FALSE(platform::OpenRegularFile(path));
    EXPECT_FALSE(platform::StatFile(path).has_value());
    EXPECT_FALSE(platform::StoredEntryName(path).has_value());
    EXPECT_FALSE(platform::OpenImageFile(path));
    EXPECT_EQ(platform::ReadAhead(path)->Next(std::chrono::seconds(10)).kind,
              platform::ReadEvent::Kind::kCannotOpen);
    EXPECT_EQ(platform::ReplaceFileContents(path, "x"), std::errc::invalid_argument);
  }
  EXPECT_EQ(win32_test::NamesInFolder(Wide(BytesOf(dir.path()))), std::vector<std::string>{"a"});
}

// 2007-03-05 09:04:08 UTC, as the system's broken-down time and as seconds since 1970.
constexpr SYSTEMTIME kKnownTime{2007, 3, 1, 5, 9, 4, 8, 0};
constexpr std::time_t kKnownSeconds = 1173085448;

TEST(Win32FileSystemTest, StatFileGivesTheSizeAndTheLastWriteTime) {
  const TempDir dir;
  const std::string path = dir.File("sized.bin");
  ASSERT_TRUE(win32_test::WriteFileW(Wide(path), Pattern(3 * 1048576 + 1)));
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME known{};
  const bool set =
      SystemTimeToFileTime(&kKnownTime, &known) && SetFileTime(file, nullptr, nullptr, &known);
  CloseHandle(file);
  ASSERT_TRUE(set);
  auto status = platform::StatFile(path);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->size, 3 * 1048576 + 1);
  EXPECT_EQ(status->last_write, kKnownSeconds);

  // Beyond 4 GiB the size's high part counts (the file is sparse where the system allows).
  const HANDLE big = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(big, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  DeviceIoControl(big, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = (std::int64_t{5} << 30) + 3;
  const bool grown = SetFilePointerEx(big, end, nullptr, FILE_BEGIN) && SetEndOfFile(big);
  CloseHandle(big);
  ASSERT_TRUE(grown);
  status = platform::StatFile(path);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->size, end.QuadPart);

  EXPECT_FALSE(platform::StatFile(dir.File("missing")).has_value());
}

TEST(Win32FileSystemTest, LocalTimeAgreesWithTheCLibrary) {
  // The C library's own conversion, by another route: the fields the report shows, and the day
  // of the week and of the year.
  for (const std::time_t when : {kKnownSeconds, std::time_t{0}, std::time_t{951782400},
                                 std::time_t{1709251199}, std::time_t{1735689599}}) {
    SCOPED_TRACE(when);
    const auto ours = platform::LocalTime(when);
    ASSERT_TRUE(ours.has_value());
    std::tm theirs{};
    const __time64_t when64 = when;
    ASSERT_EQ(_localtime64_s(&theirs, &when64), 0);
    EXPECT_EQ(analysis::FormatReportTime(*ours), analysis::FormatReportTime(theirs));
    EXPECT_EQ(ours->tm_wday, theirs.tm_wday);
    EXPECT_EQ(ours->tm_yday, theirs.tm_yday);
  }
  // Before 1601 a FILETIME holds no time.
  EXPECT_FALSE(platform::LocalTime(-11644473601LL).has_value());
}

TEST(Win32FileSystemTest, StoredEntryNameIsTheNameAsTheFolderStoresIt) {
  const TempDir dir;
  const std::string root = BytesOf(dir.path());
  ASSERT_TRUE(CreateDirectoryW(Wide(root + "\\Mixed Case Folder").c_str(), nullptr));
  ASSERT_TRUE(win32_test::WriteFileW(Wide(root + "\\Mixed Case Folder\\File Name.TXT"), "x"));
  ASSERT_TRUE(win32_test::WriteFileW(Wide(root + "\\" + kNames[3]), "x"));
  struct Case {
    std::string path;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {root + "\\mixed case folder\\file name.txt", "File Name.TXT"},
      {root + "/MIXED CASE FOLDER/FILE NAME.TXT", "File Name.TXT"},
      {root + "\\mixed case folder", "Mixed Case Folder"},
      // Only ASCII letters are folded by the program elsewhere; the file system folds the rest.
      {root + "\\\xC3\xA4rger \xC3\x9C\xC3\x9F.TXT", kNames[3]},
      // Wildcards name nothing, though files match them.
      {root + "\\mixed case folder\\*.txt", std::nullopt},
      {root + "\\mixed case folder\\File?Name.TXT", std::nullopt},
      {root + "\\mixed case folder\\", std::nullopt},
      {root + "\\mixed case folder\\missing.txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::StoredEntryName(c.path), c.stored);
  }

  // The long form of a whole path, as the analysis makes it from these names.
  std::string expanded;
  ASSERT_TRUE(analysis::ExpandLongPathName(root + "\\MIXED case folder\\file NAME.txt", expanded,
                                           platform::MaxPathLength() + 1));
  EXPECT_EQ(expanded, root + "\\Mixed Case Folder\\File Name.TXT");
}

TEST(Win32FileSystemTest, AShortAliasGivesTheLongName) {
  const TempDir dir;
  const std::string root = BytesOf(dir.path());
  const std::wstring long_name = Wide(root + "\\A Rather Long Name.text");
  ASSERT_TRUE(win32_test::WriteFileW(long_name, "x"));
  wchar_t alias[MAX_PATH] = {};
  const DWORD length = GetShortPathNameW(long_name.c_str(), alias, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || std::wstring(alias) == long_name)
    GTEST_SKIP() << "this file system keeps no short (8.3) names";
  EXPECT_EQ(platform::StoredEntryName(win32_test::Utf8(alias)), "A Rather Long Name.text")
      << win32_test::Utf8(alias);
}

TEST(Win32FileSystemTest, FolderEntriesAndTheirKinds) {
  const TempDir dir;
  const std::string root = BytesOf(dir.path());
  ASSERT_TRUE(win32_test::WriteFileW(Wide(root + "\\file.md5"), "x"));
  ASSERT_TRUE(CreateDirectoryW(Wide(root + "\\folder.md5").c_str(), nullptr));
  std::map<std::string, platform::EntryKind> seen;
  ASSERT_TRUE(platform::ForEachFolderEntry(
      root,
      [&](std::string_view name, platform::EntryKind kind) { seen[std::string(name)] = kind; }));
  EXPECT_EQ(seen, (std::map<std::string, platform::EntryKind>{
                      {"file.md5", platform::EntryKind::kRegular},
                      {"folder.md5", platform::EntryKind::kOther}}));

  // The folder given with a separator at its end, or with slashes, is the same folder.
  std::size_t count = 0;
  EXPECT_TRUE(platform::ForEachFolderEntry(root + "\\", [&](std::string_view, auto) { ++count; }));
  EXPECT_EQ(count, 2u);
  bool any = false;
  EXPECT_TRUE(platform::ForEachFolderEntry(root + "\\folder.md5",
                                           [&](std::string_view, auto) { any = true; }));
  EXPECT_FALSE(any) << "an empty folder lists nothing, not even . and ..";
  EXPECT_FALSE(platform::ForEachFolderEntry(root + "\\missing", [](std::string_view, auto) {}));
  EXPECT_FALSE(platform::ForEachFolderEntry(root + "\\file.md5", [](std::string_view, auto) {}));
}

// A named pipe server that nobody ever writes to: opening its name as a file connects a client
// at once, and a read from it waits for ever.
class SilentPipe {
 public:
  SilentPipe()
      : name_(L"\\\\.\\pipe\\sumvera-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++count_)),
        server_(CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                 PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr)) {}
  ~SilentPipe() {
    if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
  }
  SilentPipe(const SilentPipe&) = delete;
  SilentPipe& operator=(const SilentPipe&) = delete;

  bool Open() const { return server_ != INVALID_HANDLE_VALUE; }
  std::string Name() const { return win32_test::Utf8(name_); }

 private:
  static inline int count_ = 0;
  std::wstring name_;
  HANDLE server_;
};

TEST(Win32FileSystemTest, DevicesAndPipesAreNoFilesAndAreNeverRead) {
  const TempDir dir;
  const SilentPipe pipe;
  ASSERT_TRUE(pipe.Open());
  // "NUL" is the null device in every folder; a pipe's name opens a client of it.
  for (const std::string& path : {dir.File("nul"), dir.File("NUL"), pipe.Name()}) {
    SCOPED_TRACE(path);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::FileExists(path));
    EXPECT_FALSE(platform::OpenRegularFile(path));
    EXPECT_FALSE(platform::OpenImageFile(path));
    EXPECT_FALSE(analysis::HeaderChecksum(path).has_value());
    EXPECT_FALSE(analysis::ReadFirstLine(path).has_value());
    EXPECT_EQ(digest::HashFile(path, {[](std::int64_t) { return true; }, {}}).end,
              digest::HashEnd::kCannotOpen);
    const platform::ReadEvent event = platform::ReadAhead(path)->Next(std::chrono::seconds(10));
    EXPECT_EQ(event.kind, platform::ReadEvent::Kind::kCannotOpen);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
}

TEST(Win32FileSystemTest, PathsLongerThanMaxPathWork) {
  const TempDir dir;
  std::string path = BytesOf(dir.path());
  const std::string component(60, 'n');
  for (int i = 0; i < 5; ++i) {
    path += "\\" + component + std::to_string(i);
    if (!CreateDirectoryW(Wide(path).c_str(), nullptr))
      GTEST_SKIP() << "this system takes no paths beyond MAX_PATH here (a program needs the "
                      "longPathAware manifest and a machine that allows long paths)";
  }
  path += "\\File.txt";
  ASSERT_GT(path.size(), std::size_t{MAX_PATH});
  ASSERT_LE(path.size(), platform::MaxPathLength());
  ASSERT_TRUE(win32_test::WriteFileW(Wide(path), "long"));
  EXPECT_TRUE(platform::FileExists(path));
  EXPECT_EQ(platform::StatFile(path)->size, 4);
  EXPECT_EQ(platform::StoredEntryName(path), "File.txt");
  std::string expanded;
  EXPECT_TRUE(analysis::ExpandLongPathName(path, expanded, platform::MaxPathLength() + 1));
  EXPECT_EQ(expanded, path);
}

}  // namespace
