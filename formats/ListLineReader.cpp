#include "formats/ListLineReader.h"

#include <algorithm>

#include "formats/ArmourLine.h"

namespace formats {
namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of a line made of `head` and `tail`, without a CR that ends it.
std::size_t LengthBeforeCr(std::string_view head, std::string_view tail) {
  const std::size_t length = head.size() + tail.size();
  // When the LF opens a new chunk, `tail` is empty and the CR is the last byte of `head`.
  const char last = !tail.empty() ? tail.back() : (!head.empty() ? head.back() : '\0');
  return last == '\r' ? length - 1 : length;
}

}  // namespace

ListBytes ReadListBytes(std::FILE* file, std::int64_t& bytes_left, std::int64_t size_hint) {
  ListBytes list;
  // Room for all that will be read at once: a list of many MiB is not copied as it grows.
  if (size_hint > 0)
    list.bytes.reserve(
        static_cast<std::size_t>(std::min(size_hint, std::max<std::int64_t>(bytes_left, 0))));
  std::vector<char> chunk(kChunkSize);
  for (;;) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(kChunkSize, std::max<std::int64_t>(bytes_left, 0)));
    if (wanted == 0) return list;
    const std::size_t got = std::fread(chunk.data(), 1, wanted, file);
    bytes_left -= static_cast<std::int64_t>(got);
    list.bytes.append(chunk.data(), got);
    if (got < wanted) {
      list.whole = std::ferror(file) == 0;
      return list;
    }
  }
}

ListLineReader::ListLineReader(std::FILE* file, std::int64_t& bytes_left, std::size_t line_limit)
    : file_(file), bytes_left_(bytes_left), line_limit_(line_limit), chunk_(kChunkSize) {}

ListLineReader::ListLineReader(const ListBytes& list, std::size_t line_limit)
    : file_(nullptr),
      memory_(list.bytes),
      memory_whole_(list.whole),
      bytes_left_(memory_left_),
      line_limit_(line_limit),
      chunk_() {}

void ListLineReader::Refill() {
  begin_ = end_ = 0;
  if (file_ == nullptr) {
    // Bytes in memory are read where they lie, all as one chunk.
    data_ = memory_.data();
    end_ = memory_.size();
    memory_ = {};
    if (end_ == 0) {
      input_over_ = true;
      file_ended_ = memory_whole_;
    }
    return;
  }
  data_ = chunk_.data();
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(kChunkSize, std::max<std::int64_t>(bytes_left_, 0)));
  if (wanted == 0) {
    input_over_ = true;
    return;
  }
  const std::size_t got = std::fread(chunk_.data(), 1, wanted, file_);
  bytes_left_ -= static_cast<std::int64_t>(got);
  end_ = got;
  if (got < wanted) {
    input_over_ = true;
    file_ended_ = std::ferror(file_) == 0;
  }
}

std::string_view ListLineReader::Finish(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (first_line_ && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    line.remove_prefix(kByteOrderMark.size());
  // Tells Next whether this line may open a clear-signed message.
  gave_first_line_ = first_line_;
  first_line_ = false;
  return line;
}

namespace {

constexpr std::string_view kDashEscape = "- ";

}  // namespace

std::optional<std::string_view> ListLineReader::Next() {
  while (armour_ != Armour::kSignature) {
    const auto line = NextInFile();
    if (!line) return std::nullopt;
    switch (armour_) {
      case Armour::kUndecided:
        if (gave_first_line_ && IsArmourLine(*line, kSignedMessageLine)) {
          armour_ = Armour::kHeaders;
          continue;
        }
        armour_ = Armour::kNone;
        return line;
      case Armour::kNone:
        return line;
      case Armour::kHeaders:
        if (WithoutTrailingBlanks(*line).empty()) armour_ = Armour::kSignedText;
        continue;
      case Armour::kSignedText:
        if (IsArmourLine(*line, kSignatureLine)) {
          armour_ = Armour::kSignature;
          return std::nullopt;
        }
        if (line->substr(0, kDashEscape.size()) == kDashEscape)
          return line->substr(kDashEscape.size());
        return line;
      case Armour::kSignature:
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> ListLineReader::NextInFile() {
  if (held_given_) {
    held_.clear();
    held_given_ = false;
  }
  for (;;) {
    if (begin_ == end_) {
      if (!input_over_) {
        Refill();
        continue;
      }
      // A last line without a line end: whole only when the file itself ended.
      if (file_ended_ && !overlong_ && !held_.empty() && LengthBeforeCr(held_, {}) <= line_limit_) {
        held_given_ = true;
        return Finish(held_);
      }
      held_.clear();
      return std::nullopt;
    }
    const std::string_view unread(data_ + begin_, end_ - begin_);
    const std::size_t line_end = unread.find('\n');
    if (line_end == std::string_view::npos) {
      if (!overlong_) {
        // One byte more than the limit may be the CR of a CR LF.
        if (held_.size() + unread.size() > line_limit_ + 1) {
          overlong_ = true;
          held_.clear();
        } else {
          held_.append(unread);
        }
      }
      begin_ = end_;
      continue;
    }
    const std::string_view piece = unread.substr(0, line_end);
    begin_ += line_end + 1;
    if (overlong_ || LengthBeforeCr(held_, piece) > line_limit_) {
      overlong_ = false;
      first_line_ = false;
      held_.clear();
      continue;
    }
    if (held_.empty()) return Finish(piece);
    held_.append(piece);
    held_given_ = true;
    return Finish(held_);
  }
}

}  // namespace formats
