// The real server killed with SIGKILL while it saves its lists, many times over: every list
// file is afterwards either its old or its new content, never cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hostile_support.h"
#include "spawned_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zeviq_test::GetRequest;

// The contents of the list files of a settings folder; an absent file has no value.
using ListFiles = std::map<std::string, std::optional<std::string>>;

const std::vector<std::string> kListFiles = {"HakerLis.txt", "HakerFileLis.txt",
                                             "SrvSupportFiles.txt"};

ListFiles ReadListFiles(const std::string& folder) {
  ListFiles files;
  for (const std::string& name : kListFiles) {
    std::string path = folder + "/" + name;
    files[name] =
        zeviq_test::FileExists(path) ? std::optional(zeviq_test::ReadFile(path)) : std::nullopt;
  }
  return files;
}

void WriteListFiles(const std::string& folder, const ListFiles& files) {
  for (const auto& [name, bytes] : files) {
    std::string path = folder + "/" + name;
    ::unlink((path + ".tmp").c_str());
    if (bytes)
      zeviq_test::WriteFile(path, *bytes);
    else
      ::unlink(path.c_str());
  }
}

// Lists long enough that writing them takes a while.
ListFiles OldLists() {
  std::string blocked;
  for (int i = 0; i < 20000; ++i)
    blocked += "10." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250) + "." +
               std::to_string(i / 62500 + 1) + "\r\n";
  // The built-in names stay among them, so that the hit below still counts.
  std::string names = "CMD.EXE\r\nDEFAULT.IDA\r\n";
  for (int i = 0; i < 5000; ++i) names += "HOSTILE-" + std::to_string(100000 + i) + ".EXE\r\n";
  names += "HTTPODBC.DLL\r\nROBOTS.TXT\r\nROOT.EXE\r\n";
  return {{"HakerLis.txt", blocked}, {"HakerFileLis.txt", names}, {"SrvSupportFiles.txt", {}}};
}

// The real program, run in the folder without waiting for anything; this test reaps it. Its
// output of every run goes on in the one log.
pid_t Spawn(const std::string& folder, const std::string& mainPage, uint16_t port) {
  zeviq_test::WriteFile(folder + "/HttpPort.txt", "HttpPort=" + std::to_string(port) + "\r\n");
  return zeviq_test::SpawnProgram({zeviq_test::ServerProgramPath(), mainPage},
                                  folder + "/server-output.log",
                                  {.folder = folder,
                                   .environment = zeviq_test::HeadlessServerEnvironment(),
                                   .appendOutput = true});
}

class KillDuringSave : public testing::Test {
 protected:
  void SetUp() override {
    settings = folder.Path();
    zeviq_test::WriteFile(settings + "/index.htm", "<p>home</p>");
    port = zeviq_test::FreePort();
  }
  void TearDown() override {
    if (pid > 0) KillAndReap();
  }
  bool Answers(std::chrono::seconds bound = std::chrono::seconds(1)) {
    return zeviq_test::Exchange(port, GetRequest("/index.htm"), {.bound = bound})
        .bytes.ends_with("<p>home</p>");
  }
  // Waits until the program answers; false when it ended first or the bound passed.
  bool WaitUntilAnswering() {
    bool ended = false;
    bool answered = zeviq_test::WaitFor([&] {
      int status = 0;
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      return ended || Answers();
    });
    if (ended) pid = -1;
    return answered && !ended;
  }
  // One run: start, wait until it answers, have one address blocked (so the blocked list
  // changes), then ask the program to end and kill it after the delay (none: let it end).
  // A settle time lets the hit's log step reach the console before the program is asked to end.
  void RunAndEnd(std::optional<std::chrono::microseconds> killAfter,
                 std::chrono::microseconds* exitTook = nullptr,
                 std::optional<std::chrono::milliseconds> settle = std::nullopt) {
    StartProgram();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntilAnswering()) << Output();
    zeviq_test::RawClientOptions hacker;
    hacker.sourceAddress = "127.0.0.9";
    zeviq_test::Exchange(port, GetRequest("/scripts/root.exe"), hacker);
    // The hacker's connection closes before its log step puts the address into the console's
    // list, the list that is saved; refilling the long list may take a while in an
    // instrumented build.
    ASSERT_TRUE(Answers(std::chrono::seconds(60)));
    if (settle) std::this_thread::sleep_for(*settle);
    auto asked = Clock::now();
    ::kill(pid, SIGTERM);
    if (killAfter) {
      std::this_thread::sleep_for(*killAfter);
      KillAndReap();
    } else {
      int status = 0;
      ASSERT_TRUE(zeviq_test::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
      pid = -1;
    }
    if (exitTook)
      *exitTook = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked);
  }
  // Kills a starting program after the delay; its start-up writes the missing list files.
  void StartAndKill(std::chrono::microseconds killAfter) {
    StartProgram();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(killAfter);
    KillAndReap();
  }
  // Starts the program; one that a failed step before left running goes first, so that it
  // does not hold the port.
  void StartProgram() {
    if (pid > 0) KillAndReap();
    pid = Spawn(settings, settings + "/index.htm", port);
  }
  void KillAndReap() {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
  }
  std::string Output() const { return zeviq_test::ReadFile(settings + "/server-output.log"); }

  zeviq_test::TempFolder folder;
  std::string settings;
  uint16_t port = 0;
  pid_t pid = -1;
};

// Each file after a kill holds exactly its old bytes or those of one whole save.
void ExpectOldOrNew(const ListFiles& after, const ListFiles& old, const ListFiles& fresh, int round,
                    std::map<std::string, int>& newCount, const ListFiles& alsoWhole = {}) {
  for (const std::string& name : kListFiles) {
    bool isOld = after.at(name) == old.at(name);
    bool isNew = after.at(name) == fresh.at(name);
    bool isOtherSave = alsoWhole.contains(name) && after.at(name) == alsoWhole.at(name);
    EXPECT_TRUE(isOld || isNew || isOtherSave)
        << name << " in round " << round << " holds "
        << (after.at(name) ? after.at(name)->size() : 0) << " bytes";
    if (isNew && !isOld) ++newCount[name];
  }
}

TEST_F(KillDuringSave, ListsAreEitherOldOrNewWhenTheProgramIsKilledWhileItSavesThem) {
  const ListFiles old = OldLists();
  std::mt19937 random(std::random_device{}());

  // A run that is let end shows what a whole save writes and how long the exit takes.
  WriteListFiles(settings, old);
  std::chrono::microseconds exitTook{};
  RunAndEnd(std::nullopt, &exitTook, std::chrono::milliseconds(500));
  const ListFiles fresh = ReadListFiles(settings);
  ASSERT_TRUE(fresh.at("HakerLis.txt").has_value());
  const std::string blockedLine = "127.0.0.9\r\n";
  std::size_t blockedAt = fresh.at("HakerLis.txt")->find(blockedLine);
  ASSERT_NE(blockedAt, std::string::npos) << "the blocked address was not saved";
  ASSERT_TRUE(fresh.at("SrvSupportFiles.txt").has_value());
  // A program asked to end before the hit's log step reached the console saves the list it
  // showed: the old addresses, sorted, without the new one. That is a whole save too.
  ListFiles savedBeforeTheHit = fresh;
  savedBeforeTheHit["HakerLis.txt"]->erase(blockedAt, blockedLine.size());

  std::map<std::string, int> newCount;
  std::uniform_int_distribution<long> exitDelay(0, exitTook.count() + 2000);
  for (int round = 0; round < 20; ++round) {
    WriteListFiles(settings, old);
    RunAndEnd(std::chrono::microseconds(exitDelay(random)));
    ExpectOldOrNew(ReadListFiles(settings), old, fresh, round, newCount, savedBeforeTheHit);
  }

  // The start-up writes the files that are missing; a kill during it leaves each one missing
  // or whole. How long a start takes up to its first answer bounds the delays.
  ListFiles missing = {{"HakerLis.txt", old.at("HakerLis.txt")},
                       {"HakerFileLis.txt", std::nullopt},
                       {"SrvSupportFiles.txt", std::nullopt}};
  WriteListFiles(settings, missing);
  auto started = Clock::now();
  StartProgram();
  ASSERT_TRUE(WaitUntilAnswering()) << Output();
  long startTook =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
  KillAndReap();
  ListFiles startFresh = ReadListFiles(settings);
  ASSERT_TRUE(startFresh.at("HakerFileLis.txt").has_value());
  std::uniform_int_distribution<long> startDelay(0, startTook);
  for (int round = 0; round < 20; ++round) {
    WriteListFiles(settings, missing);
    StartAndKill(std::chrono::microseconds(startDelay(random)));
    ExpectOldOrNew(ReadListFiles(settings), missing, startFresh, round, newCount);
  }

  // A program started after all this finds its lists and answers.
  StartProgram();
  EXPECT_TRUE(WaitUntilAnswering()) << Output();
  for (const auto& [name, count] : newCount) RecordProperty(name + " new after kill", count);
}

}  // namespace
