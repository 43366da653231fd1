#include "app/Unit1.h"

void TForm1::AnalyzeFile(const std::string& /*path*/) {}  // TODO(analysis)
void TForm1::FormActivate() {
  if (Tag != 0) return;
  Tag = 1;  // TODO(analysis): command-line file
}
