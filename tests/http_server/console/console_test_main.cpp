// Test entry of the console tests: a Qt application on the offscreen platform, no browser.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // No test may show a window on a real display or start a browser.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("BROWSER", "/bin/true", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
