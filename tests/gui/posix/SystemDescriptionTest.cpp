// The system line's text, as the main window gives it.

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "app/Unit1.h"

namespace {

TEST(SystemDescriptionTest, TheMainWindowNamesTheRunningKernel) {
  struct utsname names {};
  ASSERT_EQ(uname(&names), 0);
  TForm1 form;
  const std::string description = form.GetOSDescription();
  EXPECT_NE(description.find(std::string(names.sysname) + " " + names.release), std::string::npos)
      << description;
}

}  // namespace
