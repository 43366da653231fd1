#include "TempDir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

std::filesystem::path PathOf(std::string_view bytes) {
  // libstdc++ takes char8_t text as UTF-8 on Windows and as bytes elsewhere, exactly as the
  // program does; plain char text would go through the ANSI code page on Windows.
  return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

std::string BytesOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string ContentsOf(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteContents(const std::string& path, std::string_view contents) {
  std::ofstream(PathOf(path), std::ios::binary) << contents;
}

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "sumvera-test-";
    for (int i = 0; i < 8; ++i) name.push_back(kLetters[pick(random)]);
    // create_directory is false for a name that exists already: another one is tried.
    if (std::filesystem::create_directory(base / name)) {
      path_ = base / name;
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const {
  return BytesOf(path_ / PathOf(name));
}

std::string TempDir::Write(std::string_view name, std::string_view contents) const {
  const std::string file = File(name);
  std::ofstream out(PathOf(file), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + file);
  return file;
}
