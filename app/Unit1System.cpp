/*
 * Forwards the form's operating-system query to the analysis code, caching nothing.
 */
#include "analysis/OsDescription.h"
#include "app/Unit1.h"

std::string TForm1::GetOSDescription() {
  return analysis::RunningSystemDescription();
}
