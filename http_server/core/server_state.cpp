/*
 * Implements TServerState's accessors: each takes the one lock for the read or the change alone
 * and hands back a copy, so a caller keeps working on its snapshot after the lock is released. The
 * hacker address list is kept together with a hashed count of each of its texts and a change
 * count, and every change updates all three under the same lock, so IsHakerUser and
 * HakerAddrChangeCount always agree with the list. The content-type lookup and the hacker-name
 * rule are free functions that the state runs over its own lists while holding the lock.
 */
#include "http_server/core/server_state.h"

#include "platform/base/text.h"

namespace http_server {

using Guard = std::lock_guard<std::mutex>;

std::string TServerState::AppDir() const { Guard g(lock_); return appDir_; }
void TServerState::SetAppDir(std::string value) { Guard g(lock_); appDir_ = std::move(value); }
std::string TServerState::LastDllName() const { Guard g(lock_); return lastDllName_; }
void TServerState::SetLastDllName(std::string value) {
  Guard g(lock_);
  lastDllName_ = std::move(value);
}
std::string TServerState::MainPagePath() const { Guard g(lock_); return mainPagePath_; }
void TServerState::SetMainPagePath(std::string value) {
  Guard g(lock_);
  mainPagePath_ = std::move(value);
}
std::string TServerState::EdMainPageFileText() const { Guard g(lock_); return edMainPageFile_; }
void TServerState::SetEdMainPageFileText(std::string value) {
  Guard g(lock_);
  edMainPageFile_ = std::move(value);
}

platform::StringList TServerState::HakerAddrList() const { Guard g(lock_); return hakerAddrList_; }
// The list and its change count are read under one lock, so the count belongs to exactly this copy
// and a change made right after it shows as a higher count.
platform::StringList TServerState::HakerAddrList(std::uint64_t& changeCount) const {
  Guard g(lock_);
  changeCount = hakerAddrChanges_;
  return hakerAddrList_;
}
// The counts are rebuilt from the whole new list, duplicates included: a list of A, B, A gives A a
// count of 2 and B a count of 1.
void TServerState::SetHakerAddrList(platform::StringList list) {
  Guard g(lock_);
  hakerAddrList_ = std::move(list);
  hakerAddrCounts_.clear();
  for (const std::string& entry : hakerAddrList_) ++hakerAddrCounts_[entry];
  ++hakerAddrChanges_;
}
void TServerState::AppendHakerAddr(const std::string& address) {
  Guard g(lock_);
  hakerAddrList_.Add(address);
  ++hakerAddrCounts_[address];
  ++hakerAddrChanges_;
}
bool TServerState::RemoveHakerAddr(const std::string& address) {
  Guard g(lock_);
  // The count map decides presence, so IndexOf and Delete run only when an equal entry exists.
  auto counted = hakerAddrCounts_.find(address);
  if (counted == hakerAddrCounts_.end()) return false;
  hakerAddrList_.Delete(hakerAddrList_.IndexOf(address));
  // Removing one of two equal entries leaves a count of 1, so IsHakerUser keeps answering true
  // until the last copy is gone.
  if (--counted->second == 0) hakerAddrCounts_.erase(counted);
  ++hakerAddrChanges_;
  return true;
}
bool TServerState::IsHakerUser(const std::string& address) const {
  Guard g(lock_);
  return hakerAddrCounts_.contains(address);
}
std::uint64_t TServerState::HakerAddrChangeCount() const {
  Guard g(lock_);
  return hakerAddrChanges_;
}

platform::StringList TServerState::HakerFileNames() const { Guard g(lock_); return hakerFileNames_; }
void TServerState::SetHakerFileNames(platform::StringList list) {
  Guard g(lock_);
  hakerFileNames_ = std::move(list);
}
platform::StringList TServerState::SupportTypes() const { Guard g(lock_); return supportTypes_; }
void TServerState::SetSupportTypes(platform::StringList list) {
  Guard g(lock_);
  supportTypes_ = std::move(list);
}
bool TServerState::GetContentType(const std::string& ext, std::string& contentType) const {
  Guard g(lock_);
  return FindContentType(supportTypes_, ext, contentType);
}
bool TServerState::IsHakerRequest(const std::string& upperRequest) const {
  Guard g(lock_);
  return MatchesHakerNames(hakerFileNames_, upperRequest);
}

bool TServerState::IsIPFilterOn() const { Guard g(lock_); return ipFilterOn_; }
void TServerState::SetIPFilterOn(bool on) { Guard g(lock_); ipFilterOn_ = on; }
std::vector<TCheckedAddress> TServerState::CustIPList() const { Guard g(lock_); return custIPList_; }
void TServerState::SetCustIPList(std::vector<TCheckedAddress> list) {
  Guard g(lock_);
  custIPList_ = std::move(list);
}
bool TServerState::IsAdmitted(const std::string& address) const {
  Guard g(lock_);
  if (!ipFilterOn_) return true;
  // The first entry with the same address decides, even when its mark is clear; later entries for
  // that address are never looked at.
  for (const TCheckedAddress& entry : custIPList_)
    if (text::SameText(entry.Address, address)) return entry.Checked;
  // With the filter on, an address missing from the list is refused, and an empty list refuses
  // every address.
  return false;
}

bool TServerState::ServerStopping() const { Guard g(lock_); return serverStopping_; }
void TServerState::SetServerStopping(bool stopping) { Guard g(lock_); serverStopping_ = stopping; }

bool FindContentType(const platform::StringList& supportTypes, const std::string& ext,
                     std::string& contentType) {
  contentType.clear();
  // contentType is cleared first, so every false answer leaves it empty.
  if (text::IsBlank(ext) || supportTypes.Empty()) return false;
  for (const std::string& row : supportTypes) {
    // A prefix match, so ".H" would take the first ".HTM" row. For the row ".HTM  - text/html  "
    // and ext ".HTM", the text after the dash is trimmed to "text/html".
    if (!text::StartsWith(row, ext)) continue;
    std::size_t dash = row.find('-');
    // A matching row without a dash still answers true, with an empty content type.
    if (dash != std::string::npos) contentType = text::Trim(std::string_view(row).substr(dash + 1));
    return true;
  }
  return false;
}

const std::vector<std::string>& BuiltInHakerNames() {
  static const std::vector<std::string> names = {"ROOT.EXE", "CMD.EXE", "DEFAULT.IDA",
                                                 "HTTPODBC.DLL", "ROBOTS.TXT"};
  return names;
}

bool MatchesHakerNames(const platform::StringList& hakerFileNames, const std::string& upperRequest) {
  // A short list is taken as not configured: the built-in names guard the server then.
  if (hakerFileNames.Count() > 4) {
    for (const std::string& name : hakerFileNames)
      if (!name.empty() && upperRequest.find(name) != std::string::npos) return true;
    return false;
  }
  for (const std::string& name : BuiltInHakerNames())
    if (upperRequest.find(name) != std::string::npos) return true;
  return false;
}

}  // namespace http_server
