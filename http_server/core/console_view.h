// What the server core asks of its console window. Every call runs on the console thread:
// the listener and the workers hand them over through platform::ConsoleBridge and wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // The server's host name and first address, as the server start found them.
  virtual void ShowServerHost(const std::string& name, const std::string& address) = 0;
};

}  // namespace http_server
