// The hit log and hit counter as the console keeps them: touched on the console thread only.
// The window shows what this model holds; core tests use it directly.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>

namespace http_server {

// The eight columns: time, count, remote address, request, path information, data, headers,
// error.
using THitLogRow = std::array<std::string, 8>;

class THitLog {
 public:
  static constexpr std::size_t kMaxRows = 120;

  int32_t HitCount() const { return hitCount_; }
  void SetHitCount(int32_t count) { hitCount_ = count; }
  // Raises the counter; answers its text for NumHits ("%1.0n").
  std::string IncHits();
  // Appends a row; answers true when the oldest row was dropped to keep kMaxRows.
  bool AddHitLog(std::time_t when, int32_t count, const std::string& remoteAddr,
                 const std::string& request, const std::string& pathInfo, const std::string& data,
                 const std::string& headers, const std::string& error);
  // "&Clear Log": no rows and a counter of 0.
  void Clear();

  const std::deque<THitLogRow>& Rows() const { return rows_; }

 private:
  int32_t hitCount_ = -1;
  std::deque<THitLogRow> rows_;
};

}  // namespace http_server
