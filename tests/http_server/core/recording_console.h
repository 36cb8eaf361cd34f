// A stand-in for the console in core tests: its "console thread" is the test's own thread
// (hand-overs run at once under a lock), and it records every view call and message box.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "http_server/core/console_view.h"
#include "http_server/core/hit_log.h"
#include "platform/base/console_bridge.h"

// The class plays both roles, bridge and view. Hit-log calls go to a THitLog, and everything else
// is kept in public fields for tests to read.
class RecordingConsole : public platform::ConsoleBridge, public http_server::TConsoleView {
 public:
  // The mutex is recursive, so a step that hands over another step from the same thread does not
  // deadlock.
  void RunOnConsoleThread(const std::function<void()>& step) override {
    std::lock_guard<std::recursive_mutex> g(lock);
    step();
  }
  platform::MessageAnswer ShowMessage(platform::MessageKind, const std::string& text,
                                      platform::MessageButtons) override {
    messages.push_back(text);
    return platform::MessageAnswer::kOk;
  }
  void OpenAddress(const std::string& address) override { openedAddresses.push_back(address); }
  void Quit() override { ++quitRequests; }

  int32_t HitCount() const override { return log.HitCount(); }
  void SetHitCount(int32_t count) override { log.SetHitCount(count); }
  // numHits keeps the formatted count text that IncHits returns, as a window's label would show
  // it.
  void IncHits() override { numHits = log.IncHits(); }
  void AddHitLog(int32_t count, const std::string& remoteAddr, const std::string& request,
                 const std::string& pathInfo, const std::string& dataText,
                 const std::string& headers, const std::string& error) override {
    // The log takes an extra leading argument that the view call lacks; zero is passed for it.
    log.AddHitLog(0, count, remoteAddr, request, pathInfo, dataText, headers, error);
  }
  void AddErrorLine(const std::string& line) override { errorLines.push_back(line); }
  void RefillHakerList(const std::vector<std::string>& addresses) override {
    hakerList = addresses;
  }
  void ShowServerHost(const std::string& name, const std::string& address) override {
    hostName = name;
    hostAddress = address;
  }

  std::recursive_mutex lock;
  http_server::THitLog log;
  std::string numHits;
  std::vector<std::string> messages;
  std::vector<std::string> openedAddresses;
  std::vector<std::string> errorLines;
  std::vector<std::string> hakerList;
  std::string hostName;
  std::string hostAddress;
  int quitRequests = 0;
};
