#include "app/Unit1.h"

bool TForm1::HashFileWithProgress(const std::string& /*path*/, std::string& digest_text) {
  CurrentDigest.clear();
  digest_text.clear();
  return false;  // TODO(hashing)
}
