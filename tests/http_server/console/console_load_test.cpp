// The console thread under load, through the real program: a long blocked-address list costs
// a hit no more than an empty one, so a signal under sustained load still ends the program
// soon with the list saved whole; and a logged request body of many thousand bytes costs the
// console no more than a short one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zeviq_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using zeviq_test::ReadFile;
using zeviq_test::WriteFile;

// Distinct dotted addresses outside 127.0.0.0/8, in the sorted order of the list box.
std::vector<std::string> BlockedAddresses(int count) {
  std::vector<std::string> addresses;
  for (int i = 0; i < count; ++i)
    addresses.push_back("10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) +
                        "." + std::to_string(i % 256));
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

std::string Lines(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

// Clients that send requests one after another on kConnections connections at once, until
// told to stop or the bound has passed.
class SustainedLoad {
 public:
  static constexpr int kConnections = 64;

  SustainedLoad(uint16_t port, std::string request, std::chrono::seconds bound) {
    const Clock::time_point end = Clock::now() + bound;
    for (int i = 0; i < kConnections; ++i) {
      clients_.emplace_back([this, port, request, end] {
        zeviq_test::RawClientOptions options;
        options.bound = std::chrono::seconds(5);
        while (!stop_ && Clock::now() < end)
          if (!zeviq_test::Exchange(port, request, options).bytes.empty()) ++answered_;
      });
    }
  }
  ~SustainedLoad() { Stop(); }
  void Stop() {
    stop_ = true;
    for (std::thread& client : clients_)
      if (client.joinable()) client.join();
  }
  long Answered() const { return answered_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> answered_{0};
  std::vector<std::thread> clients_;
};

// Waits for the program's end within the bound; true when it ended.
bool EndsWithin(pid_t pid, std::chrono::seconds bound, int& status) {
  return zeviq_test::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, bound);
}

TEST(ConsoleUnderLoad, ASignalUnderSustainedLoadEndsTheProgramSoonWithALongBlockedListSaved) {
  zeviq_test::ServerProcess server;
  const std::vector<std::string> blocked = BlockedAddresses(5000);
  WriteFile(server.Folder() + "/index.htm", std::string(1024, 'a'));
  // Unsorted in the file, as an operator may have edited it; the exit path writes it sorted.
  std::vector<std::string> shuffled = blocked;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(15));
  WriteFile(server.Folder() + "/HakerLis.txt", Lines(shuffled));
  ASSERT_TRUE(server.Start({server.Folder() + "/index.htm"})) << server.Output();

  SustainedLoad load(server.Port(), zeviq_test::GetRequest("/index.htm"), std::chrono::seconds(60));
  ASSERT_TRUE(zeviq_test::WaitFor([&] { return load.Answered() >= 2000; }))
      << "the load never got going";
  const pid_t pid = server.Pid();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = -1;
  // The load goes on meanwhile: the program must end while requests keep coming.
  const bool ended = EndsWithin(pid, std::chrono::seconds(10), status);
  load.Stop();
  if (!ended) {
    EndsWithin(pid, std::chrono::seconds(60), status);
    ::kill(pid, SIGKILL);
  }
  EXPECT_TRUE(ended) << "the program was still running 10 s after the signal";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(server.Folder() + "/HakerLis.txt"), Lines(blocked));
}

// A form body of the given size: random bytes, or "a=" and letters.
std::string Body(std::size_t size, bool random, std::mt19937& bytes) {
  std::string body = "a=";
  while (body.size() < size)
    body += random ? static_cast<char>(bytes() & 0xFF) : static_cast<char>('a' + body.size() % 26);
  return body;
}

// The mean time to the whole answer over the last half of count posts of such bodies, sent
// one after another.
double MeanAnswerSeconds(uint16_t port, int count, std::size_t size, bool random) {
  std::mt19937 bytes(17);
  double total = 0;
  for (int i = 0; i < count; ++i) {
    std::string body = Body(size, random, bytes);
    std::string request =
        "POST / HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    Clock::time_point start = Clock::now();
    zeviq_test::RawReply reply = zeviq_test::Exchange(port, request);
    std::chrono::duration<double> took = Clock::now() - start;
    EXPECT_NE(reply.bytes.find("HTTP/1.0 200 OK"), std::string::npos) << i;
    if (i >= count / 2) total += took.count();
  }
  return total / (count - count / 2);
}

TEST(ConsoleUnderLoad, PostsOfLongBodiesAreAnsweredAsFastAsShortOnes) {
  zeviq_test::ServerProcess server;
  const std::string extension = server.Folder() + "/MorvenWebDev_App01.dll";
  WriteFile(extension, ReadFile(EXTENSION_LIBRARY));
  ASSERT_TRUE(server.Start({extension})) << server.Output();
  // The short posts go first, while the log holds no long body that a paint could lay out.
  constexpr int kPosts = 60;
  const double shortBodies = MeanAnswerSeconds(server.Port(), kPosts, 100, true);
  const double randomBodies = MeanAnswerSeconds(server.Port(), kPosts, 16000, true);
  const double plainBodies = MeanAnswerSeconds(server.Port(), kPosts, 16000, false);
  // Laid out whole, such a body cost the console tens to hundreds of milliseconds a hit.
  const double margin = 10 * shortBodies + 0.02;
  EXPECT_LT(randomBodies, margin) << "short: " << shortBodies << " s, random: " << randomBodies;
  EXPECT_LT(plainBodies, margin) << "short: " << shortBodies << " s, plain: " << plainBodies;
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
