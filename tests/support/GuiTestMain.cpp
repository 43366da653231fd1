// Entry point of the window tests: one application object for all of them, on Qt's offscreen
// platform unless another one is asked for.

#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "platform/Codeset.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // As the program does: the locale's codeset is taken before Qt starts.
  std::setlocale(LC_ALL, "");
  static_cast<void>(platform::SystemCodeset());
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Sumvera"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
