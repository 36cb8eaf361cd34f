#include "web_extension/app/temporary_folder_budget.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/base/exceptions.h"

namespace web_extension {

namespace {

std::string Bytes(uint64_t count) { return std::to_string(count) + " bytes"; }

[[noreturn]] void ThrowAddressFull(const std::string& address, uint64_t together) {
  throw platform::Exception("Too many request bodies on their way from " + address + ": " +
                            Bytes(together) + " announced together, the bound is " +
                            Bytes(kAddressBodyBytes) + " (256 MiB)");
}

[[noreturn]] void ThrowFolderFull(const std::string& folder, const FolderSpace& space,
                                  uint64_t pending, uint64_t announced) {
  throw platform::Exception("Cannot take the request body in the temporary folder \"" + folder +
                            "\": " + Bytes(space.freeBytes) + " are free there, " + Bytes(pending) +
                            " are held for bodies on their way, " + Bytes(announced) +
                            " announced, and " + Bytes(KeptFreeBytes(space.sizeBytes)) +
                            " must stay free");
}

}  // namespace

uint64_t KeptFreeBytes(uint64_t sizeBytes) {
  return std::min(kMostKeptFreeBytes, sizeBytes / kKeptFreeShareDivisor);
}

bool FolderTakes(const FolderSpace& space, uint64_t pending, uint64_t announced) {
  // Each term is far below 2^63, so the sums cannot wrap.
  return pending + announced + KeptFreeBytes(space.sizeBytes) <= space.freeBytes;
}

bool AddressTakes(uint64_t addressAnnounced, uint64_t announced) {
  return addressAnnounced + announced <= kAddressBodyBytes;
}

FolderSpace ReadFolderSpace(const std::string& folder) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0)
    throw platform::Exception("Cannot read the free space of the temporary folder \"" + folder +
                              "\". " + platform::ErrorText(errno));
  return {uint64_t{fs.f_bavail} * fs.f_frsize, uint64_t{fs.f_blocks} * fs.f_frsize};
}

TemporaryFolderBudget::TemporaryFolderBudget(SpaceReader spaceOf) : spaceOf_(std::move(spaceOf)) {}

TemporaryFolderBudget::Reservation TemporaryFolderBudget::Reserve(const std::string& folder,
                                                                  const std::string& address,
                                                                  uint64_t announced) {
  Reservation reservation;
  reservation.address_ = address;  // copied before anything is counted
  Take(folder, address, announced);
  reservation.budget_ = this;
  reservation.announced_ = announced;
  reservation.unwritten_ = announced;
  return reservation;
}

void TemporaryFolderBudget::Take(const std::string& folder, const std::string& address,
                                 uint64_t announced) {
  std::lock_guard<std::mutex> lock(lock_);
  auto entry = byAddress_.find(address);
  uint64_t fromAddress = entry == byAddress_.end() ? 0 : entry->second;
  if (!AddressTakes(fromAddress, announced)) ThrowAddressFull(address, fromAddress + announced);
  // Read under the lock: two bodies checked at once would each count the same free space.
  FolderSpace space = spaceOf_(folder);
  if (!FolderTakes(space, pending_, announced)) ThrowFolderFull(folder, space, pending_, announced);
  byAddress_[address] = fromAddress + announced;
  pending_ += announced;
}

void TemporaryFolderBudget::Written(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(lock_);
  pending_ -= bytes;
}

void TemporaryFolderBudget::Give(const std::string& address, uint64_t announced,
                                 uint64_t unwritten) {
  std::lock_guard<std::mutex> lock(lock_);
  pending_ -= unwritten;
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
      address_(std::move(other.address_)),
      announced_(std::exchange(other.announced_, 0)),
      unwritten_(std::exchange(other.unwritten_, 0)) {}

TemporaryFolderBudget::Reservation& TemporaryFolderBudget::Reservation::operator=(
    Reservation&& other) noexcept {
  if (this != &other) {
    Release();
    budget_ = std::exchange(other.budget_, nullptr);
    address_ = std::move(other.address_);
    announced_ = std::exchange(other.announced_, 0);
    unwritten_ = std::exchange(other.unwritten_, 0);
  }
  return *this;
}

void TemporaryFolderBudget::Reservation::Written(uint64_t bytes) {
  if (budget_ == nullptr) return;
  bytes = std::min(bytes, unwritten_);
  unwritten_ -= bytes;
  budget_->Written(bytes);
}

void TemporaryFolderBudget::Reservation::Release() {
  if (budget_ == nullptr) return;
  std::exchange(budget_, nullptr)->Give(address_, announced_, unwritten_);
  announced_ = 0;
  unwritten_ = 0;
}

}  // namespace web_extension
