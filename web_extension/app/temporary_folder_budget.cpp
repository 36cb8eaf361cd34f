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

TemporaryFolderBudget::TemporaryFolderBudget(SpaceReader spaceOf) : spaceOf_(std::move(spaceOf)) {}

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

uint64_t TemporaryFolderBudget::TakeStep(const Reservation& body, uint64_t heldBefore,
                                         uint64_t bytes) {
  std::lock_guard<std::mutex> lock(lock_);
  pending_ -= heldBefore;
  // Read under the lock: two pieces checked at once would each count the same free space.
  FolderSpace space = spaceOf_(body.folder_);
  const uint64_t room = RoomFor(body.written_, bytes, space.blockBytes);
  if (FolderTakes(space, pending_, room)) {
    pending_ += room;
    return room;
  }
  throw platform::Exception("Cannot take the request body in the temporary folder \"" +
                            body.folder_ + "\": " + Bytes(space.freeBytes) + " are free there, " +
                            Bytes(pending_) + " are held for other bodies on their way, " +
                            Bytes(room) + " are needed for the next " + std::to_string(bytes) +
                            " of this body after " + std::to_string(body.written_) + " of " +
                            std::to_string(body.announced_) + " announced, and " +
                            Bytes(KeptFreeBytes(space.sizeBytes)) + " must stay free");
}

void TemporaryFolderBudget::GiveRoom(uint64_t room) {
  std::lock_guard<std::mutex> lock(lock_);
  pending_ -= room;
}

void TemporaryFolderBudget::Give(const std::string& address, uint64_t announced, uint64_t held) {
  std::lock_guard<std::mutex> lock(lock_);
  pending_ -= held;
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

TemporaryFolderBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)),
      folder_(std::move(other.folder_)),
      address_(std::move(other.address_)),
      announced_(std::exchange(other.announced_, 0)),
      written_(std::exchange(other.written_, 0)),
      piece_(std::exchange(other.piece_, 0)),
      held_(std::exchange(other.held_, 0)) {}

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
  budget_->GiveRoom(room);
}

void TemporaryFolderBudget::Reservation::Release() {
  if (budget_ == nullptr) return;
  std::exchange(budget_, nullptr)->Give(address_, announced_, std::exchange(held_, 0));
  announced_ = 0;
  written_ = 0;
  piece_ = 0;
}

}  // namespace web_extension
