#include "web_extension/app/temporary_folder_budget.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/base/exceptions.h"

namespace web_extension {

namespace {

// Decimal digits of a sum of two counts, which may pass 2^64.
std::string SumText(uint64_t a, uint64_t b) {
  unsigned __int128 sum = static_cast<unsigned __int128>(a) + b;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(sum % 10)));
    sum /= 10;
  } while (sum != 0);
  return digits;
}

std::string Bytes(uint64_t count) { return std::to_string(count) + " bytes"; }

uint64_t SaturatingSum(uint64_t a, uint64_t b) {
  return a > ~uint64_t{0} - b ? ~uint64_t{0} : a + b;
}

// "268435456 bytes (256 MiB)" for a whole number of MiB.
std::string BytesAndMiB(uint64_t count) {
  return Bytes(count) + " (" + std::to_string(count >> 20) + " MiB)";
}

[[noreturn]] void ThrowAddressFull(const std::string& address, uint64_t before,
                                   uint64_t announced) {
  throw platform::Exception(
      "Too many request bodies on their way from " + address + ": " + SumText(before, announced) +
      " bytes announced together, the bound is " + BytesAndMiB(kAddressBodyBytes));
}

}  // namespace

uint64_t KeptFreeBytes(uint64_t sizeBytes) {
  return std::min(kMostKeptFreeBytes, sizeBytes / kKeptFreeShareDivisor);
}

bool FolderTakes(const FolderSpace& space, uint64_t pending, uint64_t bytes) {
  // pending + bytes + kept <= free, written as differences that cannot wrap.
  const uint64_t kept = KeptFreeBytes(space.sizeBytes);
  if (space.freeBytes < kept) return false;
  const uint64_t usable = space.freeBytes - kept;
  return pending <= usable && bytes <= usable - pending;
}

uint64_t RoomFor(uint64_t written, uint64_t bytes, uint64_t blockBytes) {
  constexpr uint64_t kMost = ~uint64_t{0};
  if (blockBytes == 0) return bytes;
  if (written > kMost - blockBytes || bytes > kMost - blockBytes - written) return kMost;
  auto blocks = [blockBytes](uint64_t size) {
    return size / blockBytes + (size % blockBytes != 0);
  };
  return (blocks(written + bytes) - blocks(written)) * blockBytes;
}

bool AddressTakes(uint64_t addressAnnounced, uint64_t announced) {
  return addressAnnounced <= kAddressBodyBytes && announced <= kAddressBodyBytes - addressAnnounced;
}

FolderSpace ReadFolderSpace(const std::string& folder) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0)
    throw platform::Exception("Cannot read the free space of the temporary folder \"" + folder +
                              "\". " + platform::ErrorText(errno));
  return {uint64_t{fs.f_bavail} * fs.f_frsize, uint64_t{fs.f_blocks} * fs.f_frsize,
          uint64_t{fs.f_frsize}};
}

// A piece that waits for room, on the stack of its thread while it waits: the decisions of
// other threads read only these copies, never a reservation another thread may change.
struct TemporaryFolderBudget::Waiter {
  enum class Outcome { kWaiting, kGranted, kGivesWay };

  const std::string* folder;  // the reservation's own, which stays while its Take runs
  uint64_t bytes = 0;
  uint64_t written = 0;
  uint64_t announced = 0;
  bool holdsRoom = false;  // its written bytes lie in the folder
  Outcome outcome = Outcome::kWaiting;
  uint64_t room = 0;  // given with kGranted
  Waiter* previous = nullptr;
  Waiter* next = nullptr;

  uint64_t StillToCome() const { return announced > written ? announced - written : 0; }
};

TemporaryFolderBudget::TemporaryFolderBudget(SpaceReader spaceOf,
                                             std::chrono::milliseconds roomWait)
    : spaceOf_(std::move(spaceOf)), roomWait_(roomWait) {}

TemporaryFolderBudget::Reservation TemporaryFolderBudget::Reserve(const std::string& folder,
                                                                  const std::string& address,
                                                                  uint64_t announced) {
  Reservation reservation;
  reservation.folder_ = folder;  // copied before anything is counted
  reservation.address_ = address;
  Count(address, announced);
  reservation.budget_ = this;
  reservation.announced_ = announced;
  return reservation;
}

void TemporaryFolderBudget::Count(const std::string& address, uint64_t announced) {
  std::lock_guard<std::mutex> lock(lock_);
  auto entry = byAddress_.find(address);
  uint64_t fromAddress = entry == byAddress_.end() ? 0 : entry->second;
  if (!AddressTakes(fromAddress, announced)) ThrowAddressFull(address, fromAddress, announced);
  byAddress_[address] = fromAddress + announced;
}

uint64_t TemporaryFolderBudget::TakeStep(Reservation& body, uint64_t heldBefore, uint64_t bytes) {
  Lock lock(lock_);
  pending_ -= heldBefore;
  if (std::exchange(body.going_, false)) --going_;  // taken on after a refusal
  // Read under the lock: two pieces checked at once would each count the same free space.
  FolderSpace space = spaceOf_(body.folder_);
  Waiter me{&body.folder_, bytes, body.written_, body.announced_, body.stored_ > 0};
  if (Grant(me, space)) return me.room;
  // Waiting is worth it only while room is about to come back (a refused body is going) and
  // the rest of this body would fit once all other bodies had gone.
  FolderSpace alone = space;
  alone.freeBytes = SaturatingSum(space.freeBytes, stored_ - body.stored_);
  const uint64_t rest = std::max(bytes, me.StillToCome());
  if (going_ == 0 || !FolderTakes(alone, 0, RoomFor(me.written, rest, space.blockBytes)))
    Refuse(body, me, space);
  return WaitForRoom(lock, body, me);
}

uint64_t TemporaryFolderBudget::WaitForRoom(Lock& lock, Reservation& body, Waiter& me) {
  Link(me);
  struct Unlinker {
    TemporaryFolderBudget& budget;
    Waiter& waiter;
    ~Unlinker() { budget.Unlink(waiter); }
  } unlinker{*this, me};
  const auto deadline = std::chrono::steady_clock::now() + roomWait_;
  bool timedOut = false;
  for (;;) {
    try {
      if (changed_) DecideWaiters();
    } catch (...) {
      // A folder that cannot be measured refuses its waiting pieces when they look
      // themselves; what was decided for this one before stands.
      if (me.outcome == Waiter::Outcome::kWaiting) throw;
    }
    if (me.outcome != Waiter::Outcome::kWaiting || timedOut) break;
    timedOut = roomCameBack_.wait_until(lock, deadline) == std::cv_status::timeout;
  }
  if (me.outcome == Waiter::Outcome::kGranted) return me.room;
  // One that gives way was counted as going when it was chosen, whatever happens next.
  if (me.outcome == Waiter::Outcome::kGivesWay) body.going_ = me.holdsRoom;
  // Refused with the figures of this moment; after the bound, unless the piece fits by now.
  FolderSpace space = spaceOf_(*me.folder);
  if (me.outcome == Waiter::Outcome::kWaiting && Grant(me, space)) return me.room;
  Refuse(body, me, space);
}

void TemporaryFolderBudget::DecideWaiters() {
  // Wakes the waiting pieces also when a read of the space fails after some were decided.
  struct WakeIfDecided {
    std::condition_variable& roomCameBack;
    bool decided = false;
    ~WakeIfDecided() {
      if (decided) roomCameBack.notify_all();
    }
  } wake{roomCameBack_};
  Waiter* mostToCome = nullptr;
  FolderSpace space;
  const std::string* measured = nullptr;
  for (Waiter* w = firstWaiter_; w != nullptr; w = w->next) {
    if (w->outcome != Waiter::Outcome::kWaiting) continue;
    if (measured == nullptr || *measured != *w->folder) {
      space = spaceOf_(*w->folder);
      measured = w->folder;
    }
    if (Grant(*w, space))
      wake.decided = true;
    else if (mostToCome == nullptr || w->holdsRoom > mostToCome->holdsRoom ||
             (w->holdsRoom == mostToCome->holdsRoom &&
              w->StillToCome() > mostToCome->StillToCome()))
      mostToCome = w;
  }
  changed_ = false;
  if (going_ > 0 || mostToCome == nullptr) return;
  // No room is about to come back: the waiting piece whose body has the most still to come
  // gives way, and its room comes back to the others. Pieces whose bodies hold nothing
  // would wait for nothing when none holds room.
  wake.decided = true;
  if (mostToCome->holdsRoom) {
    mostToCome->outcome = Waiter::Outcome::kGivesWay;
    ++going_;  // from now on: no second one gives way for the same room
    return;
  }
  for (Waiter* w = firstWaiter_; w != nullptr; w = w->next)
    if (w->outcome == Waiter::Outcome::kWaiting) w->outcome = Waiter::Outcome::kGivesWay;
}

bool TemporaryFolderBudget::Grant(Waiter& w, const FolderSpace& space) {
  const uint64_t room = RoomFor(w.written, w.bytes, space.blockBytes);
  if (!FolderTakes(space, pending_, room)) return false;
  pending_ += room;
  w.room = room;
  w.outcome = Waiter::Outcome::kGranted;
  return true;
}

void TemporaryFolderBudget::Link(Waiter& w) {
  w.previous = lastWaiter_;
  (lastWaiter_ != nullptr ? lastWaiter_->next : firstWaiter_) = &w;
  lastWaiter_ = &w;
  ++waiting_;
  changed_ = true;
}

void TemporaryFolderBudget::Unlink(Waiter& w) {
  (w.previous != nullptr ? w.previous->next : firstWaiter_) = w.next;
  (w.next != nullptr ? w.next->previous : lastWaiter_) = w.previous;
  w.previous = w.next = nullptr;
  --waiting_;
}

void TemporaryFolderBudget::Refuse(Reservation& body, const Waiter& me, const FolderSpace& space) {
  // One that gave way was counted as going when it was chosen.
  if (me.holdsRoom && me.outcome != Waiter::Outcome::kGivesWay) ++going_;
  body.going_ = me.holdsRoom;
  throw platform::Exception("Cannot take the request body in the temporary folder \"" + *me.folder +
                            "\": " + Bytes(space.freeBytes) + " are free there, " +
                            Bytes(pending_) + " are held for other bodies on their way, " +
                            Bytes(RoomFor(me.written, me.bytes, space.blockBytes)) +
                            " are needed for the next " + std::to_string(me.bytes) +
                            " of this body after " + std::to_string(me.written) + " of " +
                            std::to_string(me.announced) + " announced, and " +
                            Bytes(KeptFreeBytes(space.sizeBytes)) + " must stay free");
}

void TemporaryFolderBudget::GiveRoom(uint64_t room) {
  std::lock_guard<std::mutex> lock(lock_);
  pending_ -= room;
  stored_ += room;
  // The piece now lies in the folder, whose free space shows it: a waiting piece that was
  // short while the piece counted twice may fit now. One waiting thread decides for all.
  if (waiting_ > 0) {
    changed_ = true;
    roomCameBack_.notify_one();
  }
}

void TemporaryFolderBudget::Give(const std::string& address, uint64_t announced, uint64_t held,
                                 uint64_t stored, bool going) {
  std::lock_guard<std::mutex> lock(lock_);
  pending_ -= held;
  stored_ -= stored;
  if (going) --going_;
  // The body's file has gone: what waits may fit now, or must give way.
  if (waiting_ > 0) {
    changed_ = true;
    roomCameBack_.notify_one();
  }
  auto entry = byAddress_.find(address);
  if (entry == byAddress_.end()) return;
  entry->second -= std::min(entry->second, announced);
  if (entry->second == 0) byAddress_.erase(entry);
}

uint64_t TemporaryFolderBudget::PendingBytes() const {
  std::lock_guard<std::mutex> lock(lock_);
  return pending_;
}

uint64_t TemporaryFolderBudget::AnnouncedFrom(const std::string& address) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto entry = byAddress_.find(address);
  return entry == byAddress_.end() ? 0 : entry->second;
}

std::size_t TemporaryFolderBudget::AddressCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return byAddress_.size();
}

std::size_t TemporaryFolderBudget::WaitingCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return waiting_;
}

TemporaryFolderBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)),
      folder_(std::move(other.folder_)),
      address_(std::move(other.address_)),
      announced_(std::exchange(other.announced_, 0)),
      written_(std::exchange(other.written_, 0)),
      piece_(std::exchange(other.piece_, 0)),
      held_(std::exchange(other.held_, 0)),
      stored_(std::exchange(other.stored_, 0)),
      going_(std::exchange(other.going_, false)) {}

TemporaryFolderBudget::Reservation& TemporaryFolderBudget::Reservation::operator=(
    Reservation&& other) noexcept {
  if (this != &other) {
    Release();
    budget_ = std::exchange(other.budget_, nullptr);
    folder_ = std::move(other.folder_);
    address_ = std::move(other.address_);
    announced_ = std::exchange(other.announced_, 0);
    written_ = std::exchange(other.written_, 0);
    piece_ = std::exchange(other.piece_, 0);
    held_ = std::exchange(other.held_, 0);
    stored_ = std::exchange(other.stored_, 0);
    going_ = std::exchange(other.going_, false);
  }
  return *this;
}

void TemporaryFolderBudget::Reservation::Take(uint64_t bytes) {
  if (budget_ == nullptr) return;
  piece_ = 0;
  held_ = budget_->TakeStep(*this, std::exchange(held_, 0), bytes);
  piece_ = bytes;
}

void TemporaryFolderBudget::Reservation::Written(uint64_t bytes) {
  if (budget_ == nullptr) return;
  bytes = std::min(bytes, piece_);
  piece_ -= bytes;
  written_ += bytes;
  // Once the piece lies whole in the folder, its free space counts all of it.
  const uint64_t room = piece_ == 0 ? held_ : std::min(bytes, held_);
  held_ -= room;
  stored_ += room;
  budget_->GiveRoom(room);
}

void TemporaryFolderBudget::Reservation::Release() {
  if (budget_ == nullptr) return;
  std::exchange(budget_, nullptr)
      ->Give(address_, announced_, std::exchange(held_, 0), std::exchange(stored_, 0),
             std::exchange(going_, false));
  announced_ = 0;
  written_ = 0;
  piece_ = 0;
}

}  // namespace web_extension
