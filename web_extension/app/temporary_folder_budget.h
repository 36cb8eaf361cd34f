// What the request bodies on their way may take of the temporary folder. The folder belongs
// to the whole machine, so, as a mail server guards its queue folder, a long body is taken
// only while the folder keeps a share of its file system free after it, counting what the
// other bodies on their way have announced but not yet written; and the bodies of one client
// address together may announce no more than a fixed bound, so that one client cannot take
// the room of all the others.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace web_extension {

// The free space after a body must stay at least the smaller of these two.
inline constexpr uint64_t kMostKeptFreeBytes = uint64_t{1} << 30;  // 1 GiB
inline constexpr uint64_t kKeptFreeShareDivisor = 10;              // 10% of the file system
// The bodies on their way from one address announce at most this much together.
inline constexpr uint64_t kAddressBodyBytes = uint64_t{256} << 20;  // 256 MiB

// The file system of a folder: what an unprivileged writer may still use, and its size.
struct FolderSpace {
  uint64_t freeBytes = 0;
  uint64_t sizeBytes = 0;
};

// What must stay free in a file system of this size.
uint64_t KeptFreeBytes(uint64_t sizeBytes);
// Whether the folder takes a body of announced bytes while the bodies already on their way
// still have pending bytes to write.
bool FolderTakes(const FolderSpace& space, uint64_t pending, uint64_t announced);
// Whether an address whose bodies on their way announced addressAnnounced may add one more.
bool AddressTakes(uint64_t addressAnnounced, uint64_t announced);

// The space of the folder's file system (statvfs); an Exception naming the folder when it
// cannot be read.
FolderSpace ReadFolderSpace(const std::string& folder);

// The count of the bodies on their way, for one loaded library. Every reservation is taken
// and given back under one lock, held only for the count and one statvfs call.
class TemporaryFolderBudget {
 public:
  using SpaceReader = std::function<FolderSpace(const std::string& folder)>;

  // The room one body holds until it goes: its announced length against its address, and
  // what it has not yet written against the folder. An empty one holds nothing.
  class Reservation {
   public:
    Reservation() = default;
    ~Reservation() { Release(); }
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&& other) noexcept;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

    // Bytes of the body that now lie in the folder: from here the free space counts them.
    void Written(uint64_t bytes);
    // Gives the room back; also what the destructor does.
    void Release();

   private:
    friend class TemporaryFolderBudget;
    TemporaryFolderBudget* budget_ = nullptr;
    std::string address_;
    uint64_t announced_ = 0;
    uint64_t unwritten_ = 0;
  };

  explicit TemporaryFolderBudget(SpaceReader spaceOf = ReadFolderSpace);
  TemporaryFolderBudget(const TemporaryFolderBudget&) = delete;
  TemporaryFolderBudget& operator=(const TemporaryFolderBudget&) = delete;

  // The room for a body of announced bytes from address, to be written into folder; an
  // Exception that names the bound, or the folder and its free space, when it is refused.
  Reservation Reserve(const std::string& folder, const std::string& address, uint64_t announced);

  // Announced and not yet written, over all bodies on their way.
  uint64_t PendingBytes() const;
  // Announced by the bodies on their way from address.
  uint64_t AnnouncedFrom(const std::string& address) const;
  // The number of addresses with bodies on their way.
  std::size_t AddressCount() const;

 private:
  void Take(const std::string& folder, const std::string& address, uint64_t announced);
  void Written(uint64_t bytes);
  void Give(const std::string& address, uint64_t announced, uint64_t unwritten);

  SpaceReader spaceOf_;
  mutable std::mutex lock_;
  uint64_t pending_ = 0;
  // Ordered by address text, so any addresses cost the same; an entry goes when its bodies
  // have gone, so its size follows the bodies on their way.
  std::map<std::string, uint64_t> byAddress_;
};

}  // namespace web_extension
