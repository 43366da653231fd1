// How long the window waits for the search of a folder for a checksum list, and for a dropped
// list, in the two cases that must not stall it: a folder of 100,000 entries and a 4 GiB list.
// Each case runs side by side with a reference that does the least the case needs, in the same
// run with the repetitions interleaved, and the ratio of the medians is printed.
//
//   folder of 100,000 files, none a list:    the search  vs. one plain listing of the folder
//   folder of 100,000 lists (*.md5):         the search  vs. one plain listing of the folder
//   MD5SUMS of 4 GiB, sparse (zeros):        the search  vs. a plain read of its first 64 MiB
//   MD5SUMS of 4 GiB of lines (see below):   the search  vs. a plain read of its first 64 MiB,
//                                            each from the page cache and from the disk
//   the same, every line "dir-N/<the file's name>": the search vs. the same plain read
//   the same list dropped onto the window:   LoadExpectedDigest vs. the same plain read
//
// The list of lines holds md5sum lines for other files ("<digest>  dir/file-00000001.bin", 61
// bytes) for its first 96 MiB; the rest up to 4 GiB is a hole, which nothing reaches since at most
// 64 MiB are read. "From the disk" drops the list's pages from the page cache before each run
// (posix_fadvise), which touches no other file. The folders' entries stay in the cache.
//
// Environment: SUMVERA_BENCH_DIR, the folder for the files (default: the temporary folder);
// about 600 MiB of disk are used for a while.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileBench.h"
#include "MedianReporter.h"
#include "analysis/ChecksumList.h"
#include "app/Unit1.h"
#include "components/Application.h"

namespace {

constexpr int kEntries = 100000;
constexpr std::int64_t kListSize = std::int64_t{4} << 30;
constexpr std::int64_t kLinesPart = std::int64_t{96} << 20;
constexpr std::int64_t kReadLimit = analysis::kListReadLimit;
const std::string kOther = "fedcba9876543210fedcba9876543210";

struct Paths {
  std::string plain_file;      // a file in a folder of 100,000 files without a list
  std::string listed_file;     // a file in a folder of 100,000 lists that do not name it
  std::string sparse_file;     // a file beside a sparse 4 GiB MD5SUMS
  std::string lines_file;      // a file beside a 4 GiB MD5SUMS of lines for other files
  std::string lines_list;      // that MD5SUMS
  std::string same_name_file;  // a file beside a 4 GiB MD5SUMS whose every line ends in its name
};
Paths g_paths;

void WriteFile(const std::string& path, const std::string& contents) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

std::string MakeFolder(const bench::ScratchFolder& scratch, const std::string& name) {
  const std::string folder = scratch.File(name);
  std::filesystem::create_directory(folder);
  return folder;
}

// 100,000 entries named "<prefix>NNNNNN<suffix>". The first 200 by name hold one line for another
// file; the rest are empty, since a search opens at most 64 lists.
void FillFolder(const std::string& folder, const char* prefix, const char* suffix) {
  for (int i = 0; i < kEntries; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%06d%s", prefix, i, suffix);
    WriteFile(folder + "/" + name, i < 200 ? kOther + "  other.bin\n" : std::string());
  }
}

// `pattern` makes the name of line i ("%08lld" in it takes i).
void WriteListOfLines(const std::string& path, const char* pattern) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  std::int64_t written = 0;
  char line[128];
  char name[64];
  for (std::int64_t i = 0; written < kLinesPart; ++i) {
    std::snprintf(name, sizeof name, pattern, static_cast<long long>(i));
    const int length = std::snprintf(line, sizeof line, "%s  %s\n", kOther.c_str(), name);
    written +=
        static_cast<std::int64_t>(std::fwrite(line, 1, static_cast<std::size_t>(length), file));
  }
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(kListSize));
}

void MakeSparse(const std::string& path, std::int64_t size) {
  WriteFile(path, "");
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// ---- What is measured ----------------------------------------------------------------------

// Runs `work` once per iteration and records its wall-clock time in milliseconds as the counter
// "ms", from which the ratio is taken. `before` runs untimed ahead of each iteration.
template <typename Work, typename Before>
void Measure(benchmark::State& state, Work work, Before before) {
  double total_ms = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    before();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (!work()) state.SkipWithError("unexpected result");
    total_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ms"] = benchmark::Counter(total_ms, benchmark::Counter::kAvgIterations);
}

bool SearchFindsNothing(const std::string& file) {
  return !analysis::SearchChecksumLists(file).has_value();
}

bool ListFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::size_t entries = 0;
  while (const dirent* entry = ::readdir(dir)) entries += entry->d_name[0] != '\0';
  ::closedir(dir);
  benchmark::DoNotOptimize(entries);
  return entries > kEntries;
}

bool ReadHead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  std::vector<char> chunk(64 * 1024);
  std::int64_t total = 0;
  while (total < kReadLimit) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got <= 0) break;
    total += got;
  }
  ::close(fd);
  return total == kReadLimit;
}

void Nothing() {}

void BM_SearchFolderOfFiles(benchmark::State& state) {
  Measure(
      state, [] { return SearchFindsNothing(g_paths.plain_file); }, Nothing);
}
void BM_ListFolderOfFiles(benchmark::State& state) {
  Measure(
      state, [] { return ListFolder(FolderOf(g_paths.plain_file)); }, Nothing);
}
void BM_SearchFolderOfLists(benchmark::State& state) {
  Measure(
      state, [] { return SearchFindsNothing(g_paths.listed_file); }, Nothing);
}
void BM_ListFolderOfLists(benchmark::State& state) {
  Measure(
      state, [] { return ListFolder(FolderOf(g_paths.listed_file)); }, Nothing);
}
void BM_SearchSparseList(benchmark::State& state) {
  Measure(
      state, [] { return SearchFindsNothing(g_paths.sparse_file); }, Nothing);
}
void BM_ReadSparseList(benchmark::State& state) {
  Measure(
      state, [] { return ReadHead(FolderOf(g_paths.sparse_file) + "/MD5SUMS"); }, Nothing);
}
void BM_SearchListOfLinesCached(benchmark::State& state) {
  Measure(
      state, [] { return SearchFindsNothing(g_paths.lines_file); }, Nothing);
}
void BM_ReadListOfLinesCached(benchmark::State& state) {
  Measure(
      state, [] { return ReadHead(g_paths.lines_list); }, Nothing);
}
void BM_SearchListOfSameNames(benchmark::State& state) {
  Measure(
      state, [] { return SearchFindsNothing(g_paths.same_name_file); }, Nothing);
}
void BM_ReadListOfSameNames(benchmark::State& state) {
  Measure(
      state, [] { return ReadHead(FolderOf(g_paths.same_name_file) + "/MD5SUMS"); }, Nothing);
}
void BM_SearchListOfLinesFromDisk(benchmark::State& state) {
  Measure(
      state, [] { return SearchFindsNothing(g_paths.lines_file); },
      [] { bench::EvictFromCache(g_paths.lines_list); });
}
void BM_ReadListOfLinesFromDisk(benchmark::State& state) {
  Measure(
      state, [] { return ReadHead(g_paths.lines_list); },
      [] { bench::EvictFromCache(g_paths.lines_list); });
}
// The list dropped onto the entry field after the file beside it was hashed: no line names it,
// so 64 MiB are read and then the first line gives the digest of another file.
void BM_DropListOfLinesOnTheWindow(benchmark::State& state) {
  Measure(
      state,
      [] {
        Form1->LoadExpectedDigest(g_paths.lines_list);
        return Form1->Edit1.Text() == kOther;
      },
      [] { Form1->Edit1.Clear(); });
}

struct Pair {
  const char* what;
  const char* ours;
  const char* reference;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication application(argc, argv);
  if (!bench::InitializeInterleaved(argc, argv)) return 1;

  const bench::ScratchFolder scratch;
  std::printf("preparing: two folders of %d entries, three lists of 4 GiB ...\n", kEntries);
  std::fflush(stdout);
  const std::string plain = MakeFolder(scratch, "plain");
  FillFolder(plain, "file-", ".bin");
  g_paths.plain_file = plain + "/file-000000.bin";
  const std::string lists = MakeFolder(scratch, "lists");
  FillFolder(lists, "list-", ".md5");
  g_paths.listed_file = lists + "/data.bin";
  WriteFile(g_paths.listed_file, "abc");
  const std::string sparse = MakeFolder(scratch, "sparse");
  g_paths.sparse_file = sparse + "/data.bin";
  WriteFile(g_paths.sparse_file, "abc");
  MakeSparse(sparse + "/MD5SUMS", kListSize);
  const std::string lines = MakeFolder(scratch, "lines");
  g_paths.lines_file = lines + "/data.bin";
  WriteFile(g_paths.lines_file, "abc");
  g_paths.lines_list = lines + "/MD5SUMS";
  WriteListOfLines(g_paths.lines_list, "dir/file-%08lld.bin");
  const std::string same = MakeFolder(scratch, "same");
  g_paths.same_name_file = same + "/data.bin";
  WriteFile(g_paths.same_name_file, "abc");
  WriteListOfLines(same + "/MD5SUMS", "dir-%08lld/data.bin");

  TForm1 form;
  CurrentDigestPath = g_paths.lines_file;  // as after hashing the file beside the list

  const Pair pairs[] = {
      {"folder of 100,000 files", "BM_SearchFolderOfFiles", "BM_ListFolderOfFiles"},
      {"folder of 100,000 lists", "BM_SearchFolderOfLists", "BM_ListFolderOfLists"},
      {"4 GiB sparse MD5SUMS", "BM_SearchSparseList", "BM_ReadSparseList"},
      {"4 GiB MD5SUMS of lines, page cache", "BM_SearchListOfLinesCached",
       "BM_ReadListOfLinesCached"},
      {"4 GiB MD5SUMS of lines, from disk", "BM_SearchListOfLinesFromDisk",
       "BM_ReadListOfLinesFromDisk"},
      {"4 GiB MD5SUMS, every line the file's name elsewhere", "BM_SearchListOfSameNames",
       "BM_ReadListOfSameNames"},
      {"4 GiB MD5SUMS of lines dropped on the window, page cache", "BM_DropListOfLinesOnTheWindow",
       "BM_ReadListOfLinesCached"},
  };
  using Function = void (*)(benchmark::State&);
  const std::pair<const char*, Function> functions[] = {
      {"BM_SearchFolderOfFiles", BM_SearchFolderOfFiles},
      {"BM_ListFolderOfFiles", BM_ListFolderOfFiles},
      {"BM_SearchFolderOfLists", BM_SearchFolderOfLists},
      {"BM_ListFolderOfLists", BM_ListFolderOfLists},
      {"BM_SearchSparseList", BM_SearchSparseList},
      {"BM_ReadSparseList", BM_ReadSparseList},
      {"BM_SearchListOfLinesCached", BM_SearchListOfLinesCached},
      {"BM_ReadListOfLinesCached", BM_ReadListOfLinesCached},
      {"BM_SearchListOfSameNames", BM_SearchListOfSameNames},
      {"BM_ReadListOfSameNames", BM_ReadListOfSameNames},
      {"BM_SearchListOfLinesFromDisk", BM_SearchListOfLinesFromDisk},
      {"BM_ReadListOfLinesFromDisk", BM_ReadListOfLinesFromDisk},
      {"BM_DropListOfLinesOnTheWindow", BM_DropListOfLinesOnTheWindow},
  };
  for (const auto& [name, function] : functions) {
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nmedian wall-clock time of one search or reading (ms), and its ratio to the "
      "reference:\n");
  for (const Pair& pair : pairs) {
    const double ours = reporter.Median(pair.ours, "ms");
    const double reference = reporter.Median(pair.reference, "ms");
    if (ours > 0.0 && reference > 0.0) {
      std::printf("  %-58s %8.1f ms  (reference %8.1f ms, ratio %.2f)\n", pair.what, ours,
                  reference, ours / reference);
    } else {
      std::printf("  %-58s not measured\n", pair.what);
    }
  }
  std::fflush(stdout);
  return 0;
}
