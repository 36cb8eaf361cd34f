// The room of the request bodies on their way in the temporary folder: the free space that
// must stay, the bound of one address, and the count of reservations, whose pieces take the
// folder's room one check at a time and which give their room back when they go; a piece that
// does not fit waits a bounded time for room other bodies give back, and when every body
// holding room waits, the one with the most still to come gives way.
#include "web_extension/app/temporary_folder_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/exceptions.h"
#include "zeviq_test_support.h"

namespace {

using web_extension::FolderSpace;
using web_extension::TemporaryFolderBudget;

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(TemporaryFolderBudget, TheSmallerOfOneGibibyteAndATenthStaysFree) {
  struct Row {
    uint64_t size, kept;
  } rows[] = {{0, 0},
              {9, 0},
              {2000000, 200000},
              {5 * kGiB, 512 * kMiB},
              {10 * kGiB, kGiB},
              {uint64_t{1} << 44, kGiB}};
  for (const Row& row : rows)
    EXPECT_EQ(web_extension::KeptFreeBytes(row.size), row.kept) << row.size;
}

TEST(TemporaryFolderBudget, TheFolderTakesAPieceThatLeavesTheKeptSpaceFree) {
  constexpr uint64_t kMost = ~uint64_t{0};
  struct Row {
    const char* why;
    FolderSpace space;
    uint64_t pending, bytes;
    bool takes;
  } rows[] = {
      {"exactly the kept space is left", {1000000, 2000000}, 0, 800000, true},
      {"one byte less is left", {1000000, 2000000}, 0, 800001, false},
      {"bodies on their way count", {1000000, 2000000}, 300000, 500000, true},
      {"one byte more on its way", {1000000, 2000000}, 300001, 500000, false},
      {"a large file system keeps 1 GiB", {2 * kGiB, uint64_t{1} << 44}, 0, kGiB, true},
      {"and not a byte less", {2 * kGiB, uint64_t{1} << 44}, 0, kGiB + 1, false},
      {"more on its way than is free", {1000, 1000}, 2000, 1, false},
      {"a full file system", {0, 2000000}, 0, 1, false},
      {"less free than must stay free", {100, 2000000}, 0, 0, false},
      {"the largest piece does not wrap", {1000, 0}, 1, kMost, false},
      {"the largest count on its way does not wrap", {1000, 0}, kMost, 1, false},
      {"the largest of both", {kMost, 0}, kMost, kMost, false},
      {"all of a whole free space", {kMost, 0}, 1, kMost - 1, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(web_extension::FolderTakes(row.space, row.pending, row.bytes), row.takes) << row.why;
}

// A piece takes the blocks it begins at the end of its file, so that the folder never holds
// more of a body than was counted for it.
TEST(TemporaryFolderBudget, APieceTakesTheBlocksItBegins) {
  constexpr uint64_t kMost = ~uint64_t{0};
  struct Row {
    uint64_t written, bytes, block, room;
  } rows[] = {{0, 0, 4096, 0},         {0, 1, 4096, 4096},     {1, 4095, 4096, 0},
              {1, 4096, 4096, 4096},   {4096, 1, 4096, 4096},  {100, 65536, 4096, 65536},
              {0, 65537, 4096, 69632}, {7, 123, 0, 123},       {0, kMost, 4096, kMost},
              {kMost, 1, 4096, kMost}, {kMost, 0, 4096, kMost}};
  for (const Row& row : rows)
    EXPECT_EQ(web_extension::RoomFor(row.written, row.bytes, row.block), row.room)
        << row.written << " + " << row.bytes << " in blocks of " << row.block;
}

TEST(TemporaryFolderBudget, AnAddressAnnouncesAtMost256MiBTogether) {
  constexpr uint64_t kMost = ~uint64_t{0};
  struct Row {
    uint64_t before, announced;
    bool takes;
  } rows[] = {{0, 256 * kMiB, true},
              {0, 256 * kMiB + 1, false},
              {192 * kMiB, 64 * kMiB, true},
              {192 * kMiB + 1, 64 * kMiB, false},
              {0, 0xFFFFFFFFu, false},
              {1, kMost, false},
              {kMost, 1, false},
              {256 * kMiB, 0, true},
              {256 * kMiB + 1, 0, false}};
  for (const Row& row : rows)
    EXPECT_EQ(web_extension::AddressTakes(row.before, row.announced), row.takes)
        << row.before << " + " << row.announced;
}

// A reservation holds its announced length against its address until it goes, and against
// the folder only the piece it has taken and not yet written; it gives back exactly that,
// once, also after a move.
TEST(TemporaryFolderBudget, AReservationHoldsItsRoomUntilItGoes) {
  TemporaryFolderBudget budget([](const std::string&) { return FolderSpace{kGiB, 0}; });
  {
    TemporaryFolderBudget::Reservation a = budget.Reserve("/t", "10.0.0.1", 1000);
    TemporaryFolderBudget::Reservation b = budget.Reserve("/t", "10.0.0.1", 500);
    TemporaryFolderBudget::Reservation c = budget.Reserve("/t", "10.0.0.2", 70);
    EXPECT_EQ(budget.PendingBytes(), 0u);  // nothing taken of the folder before a piece comes
    EXPECT_EQ(budget.AnnouncedFrom("10.0.0.1"), 1500u);
    EXPECT_EQ(budget.AddressCount(), 2u);
    a.Take(400);
    b.Take(300);
    c.Take(70);
    EXPECT_EQ(budget.PendingBytes(), 770u);
    a.Written(150);
    a.Written(10000);  // never more than it took
    EXPECT_EQ(budget.PendingBytes(), 370u);
    b.Written(100);
    b.Take(50);  // the 200 taken and not written go back first
    EXPECT_EQ(budget.PendingBytes(), 120u);
    EXPECT_EQ(budget.AnnouncedFrom("10.0.0.1"), 1500u);
    TemporaryFolderBudget::Reservation moved = std::move(b);
    b.Release();  // the moved-from one holds nothing
    b.Take(kGiB);
    EXPECT_EQ(budget.PendingBytes(), 120u);
    EXPECT_EQ(budget.AnnouncedFrom("10.0.0.1"), 1500u);
    moved = std::move(c);  // gives back b's room, takes c's
    EXPECT_EQ(budget.AnnouncedFrom("10.0.0.1"), 1000u);
    EXPECT_EQ(budget.PendingBytes(), 70u);
    a.Release();
    EXPECT_EQ(budget.AnnouncedFrom("10.0.0.1"), 0u);
    EXPECT_EQ(budget.AddressCount(), 1u);  // an address without bodies has no entry
  }
  EXPECT_EQ(budget.PendingBytes(), 0u);
  EXPECT_EQ(budget.AddressCount(), 0u);
}

// A refusal names its reason and counts nothing: an address past its bound when its body
// starts, a piece that does not fit the folder when it comes. A refused piece leaves its body
// holding no room of the folder, and the body's earlier pieces stay counted as written.
TEST(TemporaryFolderBudget, ARefusalNamesItsReasonAndTakesNothing) {
  constexpr uint64_t kMost = ~uint64_t{0};
  FolderSpace space{uint64_t{1} << 40, uint64_t{1} << 40};
  TemporaryFolderBudget budget([&](const std::string&) { return space; });
  TemporaryFolderBudget::Reservation held = budget.Reserve("/t", "a", 250 * kMiB);
  held.Take(250 * kMiB);
  TemporaryFolderBudget::Reservation body = budget.Reserve("/t", "b", 70000);
  body.Take(1000);
  body.Written(1000);
  struct Row {
    std::string address;
    uint64_t announced;  // 0: the next piece of body, of piece bytes
    uint64_t piece;
    FolderSpace space;
    std::string message;
  } rows[] = {
      {"a",
       6 * kMiB + 1,
       0,
       {uint64_t{1} << 40, uint64_t{1} << 40},
       "Too many request bodies on their way from a: 268435457 bytes announced together, the "
       "bound is 268435456 bytes (256 MiB)"},
      {"a",
       kMost,
       0,
       {uint64_t{1} << 40, uint64_t{1} << 40},
       "Too many request bodies on their way from a: 18446744073971695615 bytes announced "
       "together, the bound is 268435456 bytes (256 MiB)"},
      {"b",
       0,
       65536,
       {250 * kMiB + 65535, 2000},
       "Cannot take the request body in the temporary folder \"/t\": 262209535 bytes are free "
       "there, 262144000 bytes are held for other bodies on their way, 65536 bytes are needed for "
       "the next 65536 of this body after 1000 of 70000 announced, and 200 bytes must stay free"},
      {"b",
       0,
       kMost,
       {uint64_t{1} << 40, uint64_t{1} << 40},
       "Cannot take the request body in the temporary folder \"/t\": 1099511627776 bytes are "
       "free there, 262144000 bytes are held for other bodies on their way, "
       "18446744073709551615 bytes are needed for the next 18446744073709551615 of this body "
       "after 1000 of 70000 announced, and 1073741824 bytes must stay free"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    space = row.space;
    try {
      if (row.announced != 0)
        budget.Reserve("/t", row.address, row.announced);
      else
        body.Take(row.piece);
      ADD_FAILURE() << "taken";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
    EXPECT_EQ(budget.PendingBytes(), 250 * kMiB);
    EXPECT_EQ(budget.AnnouncedFrom("a"), 250 * kMiB);
    EXPECT_EQ(budget.AnnouncedFrom("b"), 70000u);
    EXPECT_EQ(budget.AddressCount(), 2u);
  }
  space = {250 * kMiB + 65536 + 200, 2000};
  EXPECT_NO_THROW(body.Take(65536));  // just fits
  EXPECT_EQ(budget.PendingBytes(), 250 * kMiB + 65536);
}

// Every count goes back to zero on every path a body can take: written whole, refused at its
// start or at a piece, ended between pieces or in the middle of one, moved away, and a folder
// whose space cannot be read.
TEST(TemporaryFolderBudget, EveryCountGoesBackToZeroOnEveryPath) {
  using Reservation = TemporaryFolderBudget::Reservation;
  struct Row {
    const char* why;
    void (*path)(TemporaryFolderBudget& budget);
  } rows[] = {
      {"written whole",
       [](TemporaryFolderBudget& budget) {
         Reservation r = budget.Reserve("/t", "a", 3000);
         for (int i = 0; i < 3; ++i) {
           r.Take(1000);
           r.Written(1000);
         }
       }},
      {"refused at its start",
       [](TemporaryFolderBudget& budget) {
         Reservation r = budget.Reserve("/t", "a", 200 * kMiB);
         EXPECT_THROW(budget.Reserve("/t", "a", 57 * kMiB), platform::Exception);
       }},
      {"refused at a piece",
       [](TemporaryFolderBudget& budget) {
         Reservation r = budget.Reserve("/t", "a", 3 * kMiB);
         r.Take(kMiB);
         r.Written(kMiB);
         EXPECT_THROW(r.Take(2 * kMiB + 1), platform::Exception);
       }},
      {"ended in the middle of a piece",
       [](TemporaryFolderBudget& budget) {
         Reservation r = budget.Reserve("/t", "a", 3000);
         r.Take(1000);
         r.Written(400);
       }},
      {"moved away and released",
       [](TemporaryFolderBudget& budget) {
         Reservation r = budget.Reserve("/t", "a", 3000);
         r.Take(1000);
         Reservation other = std::move(r);
         other.Release();
         other.Release();
       }},
      {"a folder whose space cannot be read",
       [](TemporaryFolderBudget& budget) {
         Reservation r = budget.Reserve("/unreadable", "a", 3000);
         r.Take(1000);  // the space is read for each piece: the first one fails
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TemporaryFolderBudget budget([](const std::string& folder) {
      if (folder == "/unreadable") throw platform::Exception("unreadable");
      return FolderSpace{2 * kMiB + 100, 1000};
    });
    try {
      row.path(budget);
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), "unreadable");
    }
    EXPECT_EQ(budget.PendingBytes(), 0u);
    EXPECT_EQ(budget.AnnouncedFrom("a"), 0u);
    EXPECT_EQ(budget.AddressCount(), 0u);
  }
}

// Pieces checked at the same time never take the same free space twice.
TEST(TemporaryFolderBudget, ChecksAtTheSameTimeTakeEachByteOnce) {
  TemporaryFolderBudget budget([](const std::string&) { return FolderSpace{10 * kMiB, 0}; });
  constexpr int kThreads = 16;
  std::vector<TemporaryFolderBudget::Reservation> taken(kThreads);
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      taken[i] = budget.Reserve("/t", "10.0.0." + std::to_string(i), 64 * kMiB);
      try {
        taken[i].Take(kMiB);
      } catch (const platform::Exception&) {
        ++refused;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused, kThreads - 10);
  EXPECT_EQ(budget.PendingBytes(), 10 * kMiB);
  EXPECT_EQ(budget.AddressCount(), static_cast<std::size_t>(kThreads));
  taken.clear();
  EXPECT_EQ(budget.PendingBytes(), 0u);
  EXPECT_EQ(budget.AddressCount(), 0u);
}

TEST(TemporaryFolderBudget, TheSpaceOfAFolderComesFromItsFileSystem) {
  FolderSpace space = web_extension::ReadFolderSpace("/");
  EXPECT_GT(space.sizeBytes, 0u);
  EXPECT_GT(space.blockBytes, 0u);
  EXPECT_LE(space.freeBytes, space.sizeBytes);
  try {
    web_extension::ReadFolderSpace("/no/such/folder");
    ADD_FAILURE() << "a missing folder was measured";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.Message(),
              "Cannot read the free space of the temporary folder \"/no/such/folder\". No such "
              "file or directory");
  }
}

// A file system of a chosen size whose used bytes the bodies of a test write and remove, as
// a tmpfs counts them: what it has free follows the bodies' files.
class FakeFolder {
 public:
  explicit FakeFolder(uint64_t size) : size_(size) {}
  TemporaryFolderBudget::SpaceReader Reader() {
    return [this](const std::string&) {
      const uint64_t used = used_;
      return FolderSpace{size_ - used, size_, 0};
    };
  }
  std::atomic<uint64_t> used_{0};

 private:
  const uint64_t size_;
};

// A body on its way as the library keeps one: each piece takes its room, then lies in the
// folder, and a body that goes removes its file before it gives its room back.
class Body {
 public:
  Body(TemporaryFolderBudget& budget, FakeFolder& folder, const std::string& address,
       uint64_t announced)
      : folder_(folder), room_(budget.Reserve("/t", address, announced)) {}
  ~Body() { Go(); }
  // Sends bytes in one piece; false when the piece is refused, and the body has gone then.
  bool Send(uint64_t bytes) {
    try {
      room_.Take(bytes);
    } catch (const platform::Exception& e) {
      refusal = e.Message();
      Go();
      return false;
    }
    folder_.used_ += bytes;
    written_ += bytes;
    room_.Written(bytes);
    return true;
  }
  // A piece that must be refused at once; the body has not gone yet, as a refused body
  // whose file is still being removed. False when the piece was taken.
  bool RefusedAndStays(uint64_t bytes) {
    try {
      room_.Take(bytes);
    } catch (const platform::Exception& e) {
      refusal = e.Message();
      return true;
    }
    return false;
  }
  // Sends pieces of piece bytes until count bytes are sent or one is refused.
  bool SendAll(uint64_t count, uint64_t piece) {
    for (uint64_t sent = 0; sent < count; sent += piece)
      if (!Send(std::min(piece, count - sent))) return false;
    return true;
  }
  void Go() {
    folder_.used_ -= std::exchange(written_, 0);
    room_.Release();
  }
  TemporaryFolderBudget::Reservation& Room() { return room_; }

  std::string refusal;

 private:
  FakeFolder& folder_;
  TemporaryFolderBudget::Reservation room_;
  uint64_t written_ = 0;
};

using Clock = std::chrono::steady_clock;
// A bound on waiting for room longer than any test takes: what such a test shows comes from
// the other bodies, never from the bound.
constexpr std::chrono::seconds kLong{30};

// Waits until the budget has count pieces waiting for room.
bool WaitersReach(const TemporaryFolderBudget& budget, std::size_t count) {
  return zeviq_test::WaitFor([&] { return budget.WaitingCount() == count; });
}

// A 10 MiB file system keeps 1 MiB free: 9 MiB are the bodies' room. A piece that does not
// fit is refused at once unless a refused body is going (its room is about to come back) and
// its own body would fit if all others went; else it waits for that room, until the bound;
// and when no body is going any more and pieces still wait, the one whose body holds room
// and has the most still to come gives way.
TEST(TemporaryFolderBudget, APieceThatDoesNotFitWaitsOnlyForRoomAboutToComeBack) {
  struct Row {
    const char* why;
    std::chrono::milliseconds bound;
    void (*path)(TemporaryFolderBudget& budget, FakeFolder& folder);
  } rows[] = {
      {"no other body: refused at once", kLong,
       [](TemporaryFolderBudget& budget, FakeFolder& folder) {
         Body a(budget, folder, "a", 10 * kMiB);
         const auto start = Clock::now();
         EXPECT_TRUE(a.SendAll(9 * kMiB, kMiB));
         EXPECT_FALSE(a.Send(kMiB));
         EXPECT_LT(Clock::now() - start, kLong);
         EXPECT_EQ(a.refusal,
                   "Cannot take the request body in the temporary folder \"/t\": 1048576 bytes "
                   "are free there, 0 bytes are held for other bodies on their way, 1048576 "
                   "bytes are needed for the next 1048576 of this body after 9437184 of "
                   "10485760 announced, and 1048576 bytes must stay free");
       }},
      {"another body holds room, but none is going: refused at once", kLong,
       [](TemporaryFolderBudget& budget, FakeFolder& folder) {
         Body holder(budget, folder, "h", 6 * kMiB);
         ASSERT_TRUE(holder.SendAll(5 * kMiB, kMiB));  // and sends nothing more for now
         Body a(budget, folder, "a", 5 * kMiB);
         const auto start = Clock::now();
         EXPECT_FALSE(a.SendAll(5 * kMiB, kMiB));
         EXPECT_LT(Clock::now() - start, kLong);
         EXPECT_NE(a.refusal.find("after 4194304 of 5242880 announced"), std::string::npos);
         EXPECT_TRUE(holder.Send(kMiB));
       }},
      {"a body that would not fit even if all others went: refused at once", kLong,
       [](TemporaryFolderBudget& budget, FakeFolder& folder) {
         Body going(budget, folder, "g", 3 * kMiB), filler(budget, folder, "f", 8 * kMiB);
         ASSERT_TRUE(going.Send(kMiB));
         ASSERT_TRUE(filler.Send(8 * kMiB));
         ASSERT_TRUE(going.RefusedAndStays(kMiB));
         Body a(budget, folder, "a", 10 * kMiB);
         const auto start = Clock::now();
         EXPECT_FALSE(a.Send(kMiB));
         EXPECT_LT(Clock::now() - start, kLong);
         EXPECT_EQ(budget.WaitingCount(), 0u);
       }},
      {"a waiting piece is taken as soon as the refused body goes", kLong,
       [](TemporaryFolderBudget& budget, FakeFolder& folder) {
         Body going(budget, folder, "g", 6 * kMiB), filler(budget, folder, "f", 5 * kMiB);
         ASSERT_TRUE(going.SendAll(4 * kMiB, kMiB));
         ASSERT_TRUE(filler.Send(5 * kMiB));
         ASSERT_TRUE(going.RefusedAndStays(kMiB));
         Body a(budget, folder, "a", 2 * kMiB);
         const auto start = Clock::now();
         std::thread sender([&] { EXPECT_TRUE(a.SendAll(2 * kMiB, kMiB)); });
         EXPECT_TRUE(WaitersReach(budget, 1));
         EXPECT_EQ(budget.PendingBytes(), 0u);  // the waiting piece holds no room
         going.Go();
         sender.join();
         EXPECT_LT(Clock::now() - start, kLong);
         EXPECT_EQ(a.refusal, "");
         // Its room moves with it and is given back once.
         TemporaryFolderBudget::Reservation moved = std::move(a.Room());
         EXPECT_EQ(budget.AnnouncedFrom("a"), 2 * kMiB);
         moved.Release();
         EXPECT_EQ(budget.AnnouncedFrom("a"), 0u);
       }},
      {"a waiter gives up after the bound when the refused body does not go",
       std::chrono::milliseconds(100),
       [](TemporaryFolderBudget& budget, FakeFolder& folder) {
         Body going(budget, folder, "g", 6 * kMiB), filler(budget, folder, "f", 5 * kMiB);
         ASSERT_TRUE(going.SendAll(4 * kMiB, kMiB));
         ASSERT_TRUE(filler.Send(5 * kMiB));
         ASSERT_TRUE(going.RefusedAndStays(kMiB));
         Body a(budget, folder, "a", 2 * kMiB);
         const auto start = Clock::now();
         EXPECT_FALSE(a.Send(kMiB));
         EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
         EXPECT_EQ(a.refusal,
                   "Cannot take the request body in the temporary folder \"/t\": 1048576 bytes "
                   "are free there, 0 bytes are held for other bodies on their way, 1048576 "
                   "bytes are needed for the next 1048576 of this body after 0 of 2097152 "
                   "announced, and 1048576 bytes must stay free");
       }},
      {"the refused body went and pieces still wait: the most still to come gives way", kLong,
       [](TemporaryFolderBudget& budget, FakeFolder& folder) {
         Body going(budget, folder, "g", 2 * kMiB);
         Body more(budget, folder, "m", 8 * kMiB), less(budget, folder, "l", 6 * kMiB);
         ASSERT_TRUE(going.Send(kMiB));
         ASSERT_TRUE(more.SendAll(4 * kMiB, kMiB));
         ASSERT_TRUE(less.SendAll(4 * kMiB, kMiB));
         ASSERT_TRUE(going.RefusedAndStays(kMiB));
         const auto start = Clock::now();
         std::thread moreWaits([&] { EXPECT_FALSE(more.Send(2 * kMiB)); });
         std::thread lessWaits([&] { EXPECT_TRUE(less.Send(2 * kMiB)); });
         EXPECT_TRUE(WaitersReach(budget, 2));
         going.Go();  // 1 MiB comes back: too little for either
         moreWaits.join();
         lessWaits.join();
         EXPECT_LT(Clock::now() - start, kLong);
         EXPECT_NE(more.refusal.find("after 4194304 of 8388608 announced"), std::string::npos)
             << more.refusal;
         EXPECT_EQ(less.refusal, "");
       }},
      {"a waiter that holds nothing is never the one to give way", kLong,
       [](TemporaryFolderBudget& budget, FakeFolder& folder) {
         Body going(budget, folder, "g", 2 * kMiB), filler(budget, folder, "f", 4 * kMiB);
         Body holder(budget, folder, "h", 6 * kMiB);
         ASSERT_TRUE(going.Send(kMiB));
         ASSERT_TRUE(filler.Send(4 * kMiB));
         ASSERT_TRUE(holder.SendAll(4 * kMiB, kMiB));
         ASSERT_TRUE(going.RefusedAndStays(kMiB));
         Body empty(budget, folder, "e", 8 * kMiB);  // the most to come, and nothing held
         std::thread emptyWaits([&] { EXPECT_TRUE(empty.Send(2 * kMiB)); });
         std::thread holderWaits([&] { EXPECT_FALSE(holder.Send(2 * kMiB)); });
         EXPECT_TRUE(WaitersReach(budget, 2));
         going.Go();
         emptyWaits.join();
         holderWaits.join();
         EXPECT_NE(holder.refusal.find("after 4194304 of 6291456 announced"), std::string::npos)
             << holder.refusal;
         EXPECT_EQ(empty.refusal, "");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    FakeFolder folder(10 * kMiB);
    TemporaryFolderBudget budget(folder.Reader(), row.bound);
    row.path(budget, folder);
    EXPECT_EQ(budget.WaitingCount(), 0u);
    EXPECT_EQ(budget.PendingBytes(), 0u);
    EXPECT_EQ(budget.AddressCount(), 0u);
    EXPECT_EQ(folder.used_, 0u);
  }
}

// Bodies sent equally fast, one piece each in turn, run short of room in the same round:
// the first that is short gives way, the others wait for its room and go on; as many finish
// as fit together. No piece waits for the bound.
TEST(TemporaryFolderBudget, BodiesShortOfRoomTogetherLeaveTheRoomToThoseThatCanFinish) {
  struct Row {
    int bodies;
    uint64_t size;
    int saved;
  } rows[] = {{2, 5 * kMiB, 1}, {3, 4 * kMiB, 2}, {4, 3 * kMiB, 3}};
  constexpr uint64_t kPiece = kMiB / 4;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.bodies) + " bodies of " + std::to_string(row.size));
    FakeFolder folder(10 * kMiB);
    TemporaryFolderBudget budget(folder.Reader(), kLong);
    std::barrier round(row.bodies);
    std::atomic<int> saved{0};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int i = 0; i < row.bodies; ++i) {
      threads.emplace_back([&, i] {
        Body body(budget, folder, "10.0.0." + std::to_string(i), row.size);
        for (uint64_t sent = 0; sent < row.size; sent += kPiece) {
          if (!body.Send(kPiece)) {
            EXPECT_NE(body.refusal.find("Cannot take the request body"), std::string::npos);
            round.arrive_and_drop();
            return;
          }
          round.arrive_and_wait();
        }
        ++saved;
        round.arrive_and_drop();
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_LT(Clock::now() - start, kLong);
    EXPECT_EQ(saved, row.saved);
    EXPECT_EQ(budget.WaitingCount(), 0u);
    EXPECT_EQ(budget.PendingBytes(), 0u);
    EXPECT_EQ(budget.AddressCount(), 0u);
    EXPECT_EQ(folder.used_, 0u);
  }
}

}  // namespace
