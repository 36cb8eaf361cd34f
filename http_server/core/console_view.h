// What the server core asks of its console window. Every call runs on the console thread:
// the listener and the workers hand them over through platform::ConsoleBridge and wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "http_server/core/server_state.h"

namespace http_server {

class TConsoleView {
 public:
  virtual ~TConsoleView() = default;
  virtual int32_t HitCount() const = 0;
  // Sets the counter without showing it (start-up sets -1 before the first raise).
  virtual void SetHitCount(int32_t count) = 0;
  // Raises the hit counter by one and shows it.
  virtual void IncHits() = 0;
  // Appends one hit-log row stamped with the present time (see THitLog).
  virtual void AddHitLog(int32_t count, const std::string& remoteAddr, const std::string& request,
                         const std::string& pathInfo, const std::string& data,
                         const std::string& headers, const std::string& error) = 0;
  // Appends a line to the error memo.
  virtual void AddErrorLine(const std::string& line) = 0;
  // Empties the blocked-address list box and refills it (it sorts them).
  virtual void RefillHakerList(const std::vector<std::string>& addresses) = 0;
  // The log step of every hit: refills the list box from the blocked list, but only when the
  // list changed since the last refill or the box was edited by other means, since a refill
  // costs the whole list and most hits change neither.
  void RefillHakerListWhenChanged(const TServerState& state) {
    if (!hakerListEdited_ && state.HakerAddrChangeCount() == hakerListRefilledAt_) return;
    std::uint64_t changeCount = 0;
    platform::StringList addresses = state.HakerAddrList(changeCount);
    RefillHakerList(addresses.Lines());
    hakerListRefilledAt_ = changeCount;
    hakerListEdited_ = false;
  }
  // The server's host name and first address, as the server start found them.
  virtual void ShowServerHost(const std::string& name, const std::string& address) = 0;

 protected:
  // The view calls it when its list box changed otherwise than by a refill, so that the next
  // log step puts the blocked list back in it.
  void HakerListEdited() { hakerListEdited_ = true; }

 private:
  // Console thread only. The first log step refills, as the box may hold the rows unsorted.
  bool hakerListEdited_ = true;
  std::uint64_t hakerListRefilledAt_ = 0;
};

}  // namespace http_server
