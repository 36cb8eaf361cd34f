// Test entry of the console tests: a Qt application on the offscreen platform, no browser.
// Only the virtual display script may choose another platform (CONSOLE_TEST_PLATFORM), for the
// virtual X display that it started itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // No test may show a window on a real display or start a browser.
  const char* chosen = std::getenv("CONSOLE_TEST_PLATFORM");
  setenv("QT_QPA_PLATFORM", chosen != nullptr && *chosen != '\0' ? chosen : "offscreen", 1);
  setenv("BROWSER", "/bin/true", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
