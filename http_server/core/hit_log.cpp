/*
 * Maintains the console's hit counter and a hit log capped at kMaxRows rows, dropping the oldest
 * row first; Clear resets both.
 */
#include "http_server/core/hit_log.h"

#include "platform/base/date_time.h"
#include "platform/base/text.h"

namespace http_server {

std::string THitLog::IncHits() {
  ++hitCount_;
  return text::FormatThousands(hitCount_);
}

bool THitLog::AddHitLog(std::time_t when, int32_t count, const std::string& remoteAddr,
                        const std::string& request, const std::string& pathInfo,
                        const std::string& data, const std::string& headers,
                        const std::string& error) {
  rows_.push_back({platform::FormatLogTime(when), text::IntToStr(count), remoteAddr, request,
                   pathInfo, data, headers, error});
  // The size is checked after the push: the 121st row takes the deque to 121, the front row goes
  // and 120 remain.
  if (rows_.size() <= kMaxRows) return false;
  rows_.pop_front();
  return true;
}

void THitLog::Clear() {
  rows_.clear();
  hitCount_ = 0;
}

}  // namespace http_server
