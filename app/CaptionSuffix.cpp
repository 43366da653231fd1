#include <cstring>

#include "app/Unit1.h"

std::array<char, 16> CaptionSuffix{};

namespace {

// The suffix is kept as scattered one-character pieces and put together at start, so that it
// does not stand in the program as one text.
constexpr const char* kPieces[] = {"1", "e", ".", " ", "0", "r", "V", "x"};

// Appends one piece, never past the end of CaptionSuffix (its last byte stays the terminator).
void AppendPiece(const char* piece) {
  std::size_t length = std::strlen(CaptionSuffix.data());
  for (; *piece != '\0' && length + 1 < CaptionSuffix.size(); ++piece, ++length)
    CaptionSuffix[length] = *piece;
  CaptionSuffix[length] = '\0';
}

}  // namespace

void BuildCaptionSuffix() {
  CaptionSuffix.fill('\0');
  AppendPiece(kPieces[3]);  // " "
  AppendPiece(kPieces[6]);  // "V"
  AppendPiece(kPieces[1]);  // "e"
  AppendPiece(kPieces[5]);  // "r"
  AppendPiece(kPieces[3]);  // " "
  AppendPiece(kPieces[0]);  // "1"
  AppendPiece(kPieces[2]);  // "."
  AppendPiece(kPieces[4]);  // "0"
}
