// The browser that the console opens starts with the open-file limit the program was given,
// not with the one the program raised for itself.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console_test_support.h"
#include "http_server/console/qt_console_bridge.h"
#include "platform/os/process_setup.h"

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BrowserStartTest, TheBrowserGetsTheOpenFileLimitTheProgramWasGiven) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max <= 1024) GTEST_SKIP() << "the hard limit allows no raise";
  auto folder =
      std::filesystem::temp_directory_path() / ("browser_start_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The browser writes its own soft limit, then names the file as whole.
  auto script = folder / "browser.sh";
  std::ofstream(script) << "#!/bin/sh\nulimit -Sn > '" << (folder / "limit.part").string()
                        << "' && mv '" << (folder / "limit.part").string() << "' '"
                        << (folder / "limit").string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  rlimit given{1024, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &given), 0);
  platform::RaiseOpenFileLimit();
  ::setenv("BROWSER", script.c_str(), 1);
  TQtConsoleBridge bridge;
  bridge.OpenAddress("Http://127.0.0.1:8080/");
  ::setenv("BROWSER", "/bin/true", 1);
  ::setrlimit(RLIMIT_NOFILE, &before);

  EXPECT_TRUE(console_test::WaitFor([&] { return std::filesystem::exists(folder / "limit"); }));
  EXPECT_EQ(ReadWhole(folder / "limit"), "1024\n");
  std::filesystem::remove_all(folder);
}

}  // namespace
