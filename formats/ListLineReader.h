#pragma once
// Reading a checksum list line by line within fixed bounds, the OpenPGP clear-signed armour that
// a signed list comes in (SHA256SUMS with its signature in the same file) taken off on the way.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// The longest line that is looked at, without its line end. A name that the system accepts is
// far shorter, even with every byte escaped; longer lines are passed over unread.
inline constexpr std::size_t kListLineLimit = 16 * 1024;

// The lines of a list, one at a time. Lines end with LF or CR LF; a UTF-8 byte-order mark
// before the first line is dropped. Lines longer than the limit are skipped whole. At most
// `bytes_left` bytes are taken from the stream, and the count is lowered by each read; when it
// runs out, a line that is cut there is not given. A last line without a line end is given only
// when the file ends before the count does.
//
// An OpenPGP clear-signed list (its first line "-----BEGIN PGP SIGNED MESSAGE-----") gives the
// lines of its signed text only: its armour headers ("Hash: SHA256") up to the first blank line
// are passed over, a dash-escaped line is given without its "- ", and nothing is read from the
// line "-----BEGIN PGP SIGNATURE-----" on. Spaces and tabs at the end of an armour line do not
// count. The signature is not checked.
// A list's bytes, read once into memory so that everything said of the list (its digests, its
// signature) is said of the same bytes.
struct ListBytes {
  std::string bytes;   // from the list's start
  bool whole = false;  // they are all of the list: it ended before the reading's bound or error
};

// Reads `file` from its current position into memory, at most `bytes_left` bytes, which the
// count is lowered by. A read error ends the reading as the bound does: not whole. `size_hint`,
// the file's size where it is known, only saves copies.
ListBytes ReadListBytes(std::FILE* file, std::int64_t& bytes_left, std::int64_t size_hint = 0);

class ListLineReader {
 public:
  ListLineReader(std::FILE* file, std::int64_t& bytes_left,
                 std::size_t line_limit = kListLineLimit);
  // The same over bytes in memory: they are the stream, and it ends with the file where they are
  // whole.
  explicit ListLineReader(const ListBytes& list, std::size_t line_limit = kListLineLimit);

  // The next line, without its line end, valid until the next call; none at the end of the
  // file, after a read error, when the byte count has run out, or at the signature of a
  // clear-signed list.
  std::optional<std::string_view> Next();

 private:
  // Where the reader stands in a clear-signed list.
  enum class Armour { kUndecided, kNone, kHeaders, kSignedText, kSignature };

  std::optional<std::string_view> NextInFile();
  void Refill();
  std::string_view Finish(std::string_view line);

  std::FILE* file_;
  std::string_view memory_;  // the unread bytes in memory, when there is no file
  bool memory_whole_ = false;
  std::int64_t memory_left_ = 0;  // the count of a reading from memory (not bounded)
  std::int64_t& bytes_left_;
  std::size_t line_limit_;
  std::vector<char> chunk_;
  const char* data_ = nullptr;  // the chunk: chunk_'s bytes, or the bytes in memory
  std::size_t begin_ = 0;       // its unread part
  std::size_t end_ = 0;
  std::string held_;  // the head of a line that goes on in the next chunk
  bool held_given_ = false;
  bool overlong_ = false;  // the line being read is over the limit: the rest of it is dropped
  bool first_line_ = true;
  bool gave_first_line_ = false;  // the line given last is the file's first line
  Armour armour_ = Armour::kUndecided;
  bool input_over_ = false;
  bool file_ended_ = false;  // the input ended with the file itself, not by error or count
};

}  // namespace formats
