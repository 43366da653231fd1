// Entry point of the window tests: one application object for all of them, on Qt's offscreen
// platform unless another one is asked for.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Sumvera"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
