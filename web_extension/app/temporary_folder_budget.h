// What the request bodies on their way may take of the temporary folder. The folder belongs
// to the whole machine, so, as a mail server guards its queue folder, a long body takes its
// room there as its bytes come, one piece at a time right before the piece is written, and
// only while the folder keeps a share of its file system free after it, counting what the
// other bodies have taken but not yet written: a client that announced much and sent little
// holds little of the folder. The bodies of one client address together may announce no more
// than a fixed bound, so that one client's bodies cannot grow to take the room of all others.
//
// When the room runs out, the bodies short of room at the same moment must not all fail,
// although giving way to one would let another finish: a piece that does not fit waits, a
// short while at most, for the room of a body that was refused and is going, and when no
// body is going any more and pieces still wait, the one with the most still to come gives
// way. A piece never waits for a body still on its way, which takes more room rather than
// less, nor for one that has all its bytes, whose room comes back only once its request has
// been answered.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace web_extension {

// The free space after a body's next piece must stay at least the smaller of these two.
inline constexpr uint64_t kMostKeptFreeBytes = uint64_t{1} << 30;  // 1 GiB
inline constexpr uint64_t kKeptFreeShareDivisor = 10;              // 10% of the file system
// The bodies on their way from one address announce at most this much together.
inline constexpr uint64_t kAddressBodyBytes = uint64_t{256} << 20;
// How long a piece that does not fit waits at most for the room of a refused body to come back.
inline constexpr std::chrono::milliseconds kLongestRoomWait{2000};

// The file system of a folder: what an unprivileged writer may still use, its size, and the
// block in which it hands out room (0: byte by byte).
struct FolderSpace {
  uint64_t freeBytes = 0;
  uint64_t sizeBytes = 0;
  uint64_t blockBytes = 0;
};

// What must stay free in a file system of this size.
uint64_t KeptFreeBytes(uint64_t sizeBytes);
// Whether the folder takes the next piece of bytes of a body while the other bodies on
// their way hold pending bytes they have taken but not yet written. No argument can wrap.
bool FolderTakes(const FolderSpace& space, uint64_t pending, uint64_t bytes);
// The room that bytes more take at the end of a file that holds written bytes: the blocks
// they begin, so that a piece never takes more of the folder than was counted for it.
uint64_t RoomFor(uint64_t written, uint64_t bytes, uint64_t blockBytes);
// Whether an address whose bodies on their way announced addressAnnounced may add one more.
// No argument can wrap.
bool AddressTakes(uint64_t addressAnnounced, uint64_t announced);

// The space of the folder's file system (statvfs); an Exception naming the folder when it
// cannot be read.
FolderSpace ReadFolderSpace(const std::string& folder);

// The count of the bodies on their way, for one loaded library. Every count is taken and
// given back under one lock, held only for the count and the statvfs calls of one decision;
// a piece that waits for room waits on the budget's condition variable, not holding it.
class TemporaryFolderBudget {
 public:
  using SpaceReader = std::function<FolderSpace(const std::string& folder)>;

  // What one body holds until it goes: its announced length against its address, and the
  // room of its next piece against the folder until that piece is written. An empty one
  // holds nothing.
  class Reservation {
   public:
    Reservation() = default;
    ~Reservation() { Release(); }
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&& other) noexcept;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

    // Takes room in the folder for the next bytes of the body, right before they are
    // written; room taken before and not written is given back first. Bytes that do not fit
    // while refused bodies are going, and that would fit if all other bodies went, wait for
    // their room, at most the budget's bound. An Exception naming the folder and its figures
    // when they do not fit (at once, after the wait, or when this body gives way); the body
    // then holds no room there beyond its written bytes, and counts as going until it goes.
    void Take(uint64_t bytes);
    // Bytes of the body that now lie in the folder: from here the free space counts them.
    void Written(uint64_t bytes);
    // Gives everything back; also what the destructor does.
    void Release();

   private:
    friend class TemporaryFolderBudget;
    TemporaryFolderBudget* budget_ = nullptr;
    std::string folder_;
    std::string address_;
    uint64_t announced_ = 0;
    uint64_t written_ = 0;
    uint64_t piece_ = 0;   // bytes of the piece taken and not yet written
    uint64_t held_ = 0;    // the folder's room taken for them
    uint64_t stored_ = 0;  // the room counted for the written bytes, which lie in the folder
    bool going_ = false;   // refused while holding room: counted among the bodies going
  };

  // roomWait bounds how long a piece waits for room given back.
  explicit TemporaryFolderBudget(SpaceReader spaceOf = ReadFolderSpace,
                                 std::chrono::milliseconds roomWait = kLongestRoomWait);
  TemporaryFolderBudget(const TemporaryFolderBudget&) = delete;
  TemporaryFolderBudget& operator=(const TemporaryFolderBudget&) = delete;

  // Counts a body of announced bytes from address, whose bytes will go to folder, against
  // its address; an Exception that names the bound when it is refused. The folder's room
  // is taken piece by piece through the reservation.
  Reservation Reserve(const std::string& folder, const std::string& address, uint64_t announced);

  // For tests: taken and not yet written, over all bodies on their way.
  uint64_t PendingBytes() const;
  // For tests: announced by the bodies on their way from address.
  uint64_t AnnouncedFrom(const std::string& address) const;
  // For tests: the number of addresses with bodies on their way.
  std::size_t AddressCount() const;
  // For tests: the number of pieces that wait for room.
  std::size_t WaitingCount() const;

 private:
  struct Waiter;
  using Lock = std::unique_lock<std::mutex>;

  void Count(const std::string& address, uint64_t announced);
  // Gives back heldBefore and takes the room for bytes more of body; the room taken.
  uint64_t TakeStep(Reservation& body, uint64_t heldBefore, uint64_t bytes);
  // Waits, with the lock held on entry and exit, until the piece of me is given its room
  // (returned) or refused (an Exception).
  uint64_t WaitForRoom(Lock& lock, Reservation& body, Waiter& me);
  // Gives room to the waiting pieces that now fit, in the order they came; when pieces
  // still wait and no body is going, has the waiting one with most still to come give way.
  void DecideWaiters();
  // Takes the room of the waiting piece of w when it fits the folder now.
  bool Grant(Waiter& w, const FolderSpace& space);
  void Link(Waiter& w);
  void Unlink(Waiter& w);
  // Refuses the piece of me; a body that holds room counts as going until it goes.
  [[noreturn]] void Refuse(Reservation& body, const Waiter& me, const FolderSpace& space);
  void GiveRoom(uint64_t room);
  void Give(const std::string& address, uint64_t announced, uint64_t held, uint64_t stored,
            bool going);

  SpaceReader spaceOf_;
  std::chrono::milliseconds roomWait_;
  mutable std::mutex lock_;
  std::condition_variable roomCameBack_;
  uint64_t pending_ = 0;
  uint64_t stored_ = 0;            // the room of the written bytes of all bodies on their way
  std::size_t going_ = 0;          // refused bodies that hold room and have not yet gone
  Waiter* firstWaiter_ = nullptr;  // the waiting pieces, in the order they came
  Waiter* lastWaiter_ = nullptr;
  std::size_t waiting_ = 0;
  bool changed_ = false;  // room came back or a piece began to wait since the last decision
  // Ordered by address text, so any addresses cost the same; an entry goes when its bodies
  // have gone, so its size follows the bodies on their way.
  std::map<std::string, uint64_t> byAddress_;
};

}  // namespace web_extension
