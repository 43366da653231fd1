// The running POSIX system in words, against what uname says.

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "analysis/OsDescription.h"

namespace {

TEST(OsDescriptionTest, RunningSystemIsDescribedWithItsKernel) {
  struct utsname names {};
  ASSERT_EQ(uname(&names), 0);
  const std::string kernel = std::string(names.sysname) + " " + names.release;
  const std::string description = analysis::RunningSystemDescription();
  EXPECT_TRUE(description == kernel || description.ends_with(" (" + kernel + ")")) << description;
}

}  // namespace
