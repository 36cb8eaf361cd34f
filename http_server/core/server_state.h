// The server state that the console thread, the listener and every worker share, with the
// one lock that guards it. The lock is held only for a read or a change itself (for a list,
// the whole scan or replacement), never across a socket, file or pipe operation, a call into
// an extension, a message box or a hand-over to the console thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "http_server/core/live_workers.h"
#include "http_server/core/sending_workers.h"
#include "platform/base/string_list.h"

namespace http_server {

// One entry of the admitted-address list with its check mark.
struct TCheckedAddress {
  std::string Address;
  bool Checked = false;
};

class TServerState {
 public:
  std::string AppDir() const;
  void SetAppDir(std::string value);
  std::string LastDllName() const;
  void SetLastDllName(std::string value);
  std::string MainPagePath() const;
  void SetMainPagePath(std::string value);
  // The current text of the console's main page field, which may differ from MainPagePath.
  std::string EdMainPageFileText() const;
  void SetEdMainPageFileText(std::string value);

  platform::StringList HakerAddrList() const;
  // The list and its change count, read together.
  platform::StringList HakerAddrList(std::uint64_t& changeCount) const;
  void SetHakerAddrList(platform::StringList list);
  // Appends, also when the address is on the list already.
  void AppendHakerAddr(const std::string& address);
  // Removes the first entry equal to the address (case-sensitive); false when none is.
  bool RemoveHakerAddr(const std::string& address);
  // True when an entry equals the address exactly. Every admission asks, so the answer comes
  // from a hashed count of the entries, not from a scan of the list.
  bool IsHakerUser(const std::string& address) const;
  // Goes up with every change of the list, so that the console copies it only when it changed.
  std::uint64_t HakerAddrChangeCount() const;

  platform::StringList HakerFileNames() const;
  void SetHakerFileNames(platform::StringList list);
  platform::StringList SupportTypes() const;
  void SetSupportTypes(platform::StringList list);
  // The content type of the first supported-type row that begins with ext.
  bool GetContentType(const std::string& ext, std::string& contentType) const;
  // The hacker rule over the upper-cased request text (whole scan under the lock).
  bool IsHakerRequest(const std::string& upperRequest) const;

  bool IsIPFilterOn() const;
  void SetIPFilterOn(bool on);
  std::vector<TCheckedAddress> CustIPList() const;
  void SetCustIPList(std::vector<TCheckedAddress> list);
  // Admission by the address filter: an entry equal to the address, letters compared
  // without regard to case, whose check mark is set. True when the filter is off.
  bool IsAdmitted(const std::string& address) const;

  bool ServerStopping() const;
  void SetServerStopping(bool stopping);

  // The workers sending an answer (counted under their own lock, which guards nothing else).
  TSendingWorkers& SendingWorkers() { return sendingWorkers_; }
  // The workers alive (an atomic count, under no lock).
  TLiveWorkers& LiveWorkers() { return liveWorkers_; }

 private:
  mutable std::mutex lock_;
  std::string appDir_;
  std::string lastDllName_;
  std::string mainPagePath_;
  std::string edMainPageFile_;
  platform::StringList hakerAddrList_;
  // How many entries of hakerAddrList_ hold each text (the list may hold one twice). Keyed by
  // the whole text, so that the answer stays the list's exact comparison: the entries are
  // dotted IPv4 texts that accept() wrote or that the operator's file holds, which no client
  // can choose beyond its own address.
  std::unordered_map<std::string, int> hakerAddrCounts_;
  std::uint64_t hakerAddrChanges_ = 0;
  platform::StringList hakerFileNames_;
  platform::StringList supportTypes_;
  bool ipFilterOn_ = false;
  std::vector<TCheckedAddress> custIPList_;
  bool serverStopping_ = false;
  TSendingWorkers sendingWorkers_;
  TLiveWorkers liveWorkers_;
};

// The pure rules behind the lookups above, for tests and for the state itself.
bool FindContentType(const platform::StringList& supportTypes, const std::string& ext,
                     std::string& contentType);
bool MatchesHakerNames(const platform::StringList& hakerFileNames, const std::string& upperRequest);

// The built-in hacker file names, in the order they are tested.
const std::vector<std::string>& BuiltInHakerNames();

}  // namespace http_server
