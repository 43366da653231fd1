// The thousands separator of a POSIX locale.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "analysis/ReportFormat.h"

namespace {

TEST(ReportFormatTest, CLocaleStillGroupsWithAComma) {
  // A null locale only asks for the current name. It is copied into a string because the next
  // setlocale call may overwrite the returned text.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(analysis::LocaleThousandsSeparator(), ",");
  EXPECT_EQ(analysis::GroupDigits(3145728, analysis::LocaleThousandsSeparator()), "3,145,728");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
