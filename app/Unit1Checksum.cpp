#include "app/Unit1.h"

void TForm1::LoadExpectedDigest(const std::string& /*path*/) {}  // TODO(checksum files)
void TForm1::Button6Click() {}                                   // TODO(checksum files)
