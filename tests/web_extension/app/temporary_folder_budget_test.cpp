// The room of the request bodies on their way in the temporary folder: the free space that
// must stay, the bound of one address, and the count of reservations, which give their room
// back when they go and are taken by one check at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/exceptions.h"
#include "web_extension/app/temporary_folder_budget.h"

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

TEST(TemporaryFolderBudget, TheFolderTakesABodyThatLeavesTheKeptSpaceFree) {
  struct Row {
    const char* why;
    FolderSpace space;
    uint64_t pending, announced;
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
  };
  for (const Row& row : rows)
    EXPECT_EQ(web_extension::FolderTakes(row.space, row.pending, row.announced), row.takes)
        << row.why;
}

TEST(TemporaryFolderBudget, AnAddressAnnouncesAtMost256MiBTogether) {
  struct Row {
    uint64_t before, announced;
    bool takes;
  } rows[] = {{0, 256 * kMiB, true},
              {0, 256 * kMiB + 1, false},
              {192 * kMiB, 64 * kMiB, true},
              {192 * kMiB + 1, 64 * kMiB, false},
              {0, 0xFFFFFFFFu, false}};
  for (const Row& row : rows)
    EXPECT_EQ(web_extension::AddressTakes(row.before, row.announced), row.takes)
        << row.before << " + " << row.announced;
}

// A reservation holds its announced length against its address until it goes, and what it
// has not written against the folder; it gives back exactly that, once, also after a move.
TEST(TemporaryFolderBudget, AReservationHoldsItsRoomUntilItGoes) {
  TemporaryFolderBudget budget([](const std::string&) { return FolderSpace{kGiB, 0}; });
  {
    TemporaryFolderBudget::Reservation a = budget.Reserve("/t", "10.0.0.1", 1000);
    TemporaryFolderBudget::Reservation b = budget.Reserve("/t", "10.0.0.1", 500);
    TemporaryFolderBudget::Reservation c = budget.Reserve("/t", "10.0.0.2", 70);
    EXPECT_EQ(budget.PendingBytes(), 1570u);
    EXPECT_EQ(budget.AnnouncedFrom("10.0.0.1"), 1500u);
    EXPECT_EQ(budget.AddressCount(), 2u);
    a.Written(400);
    a.Written(10000);  // never more than it announced
    EXPECT_EQ(budget.PendingBytes(), 570u);
    EXPECT_EQ(budget.AnnouncedFrom("10.0.0.1"), 1500u);
    TemporaryFolderBudget::Reservation moved = std::move(b);
    b.Release();  // the moved-from one holds nothing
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

// A refusal names its reason and counts nothing.
TEST(TemporaryFolderBudget, ARefusalNamesItsReasonAndTakesNothing) {
  FolderSpace space{uint64_t{1} << 40, uint64_t{1} << 40};
  TemporaryFolderBudget budget([&](const std::string&) { return space; });
  TemporaryFolderBudget::Reservation held = budget.Reserve("/t", "a", 250 * kMiB);
  struct Row {
    std::string address;
    uint64_t announced;
    FolderSpace space;
    std::string message;
  } rows[] = {
      {"a",
       6 * kMiB + 1,
       {uint64_t{1} << 40, uint64_t{1} << 40},
       "Too many request bodies on their way from a: 268435457 bytes announced together, the "
       "bound is 268435456 bytes (256 MiB)"},
      {"b",
       100,
       {250 * kMiB + 299, 2000},
       "Cannot take the request body in the temporary folder \"/t\": 262144299 bytes are free "
       "there, 262144000 bytes are held for bodies on their way, 100 bytes announced, and 200 "
       "bytes must stay free"},
  };
  for (const Row& row : rows) {
    space = row.space;
    try {
      budget.Reserve("/t", row.address, row.announced);
      ADD_FAILURE() << "taken: " << row.message;
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
    EXPECT_EQ(budget.PendingBytes(), 250 * kMiB);
    EXPECT_EQ(budget.AddressCount(), 1u);
  }
  space = {250 * kMiB + 300, 2000};
  EXPECT_NO_THROW(budget.Reserve("/t", "b", 100));  // just fits, and goes at once
  EXPECT_EQ(budget.PendingBytes(), 250 * kMiB);
}

// Bodies checked at the same time never take the same free space twice.
TEST(TemporaryFolderBudget, ChecksAtTheSameTimeTakeEachByteOnce) {
  TemporaryFolderBudget budget([](const std::string&) { return FolderSpace{10 * kMiB, 0}; });
  constexpr int kThreads = 16;
  std::vector<TemporaryFolderBudget::Reservation> taken(kThreads);
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      try {
        taken[i] = budget.Reserve("/t", "10.0.0." + std::to_string(i), kMiB);
      } catch (const platform::Exception&) {
        ++refused;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused, kThreads - 10);
  EXPECT_EQ(budget.PendingBytes(), 10 * kMiB);
  taken.clear();
  EXPECT_EQ(budget.PendingBytes(), 0u);
  EXPECT_EQ(budget.AddressCount(), 0u);
}

TEST(TemporaryFolderBudget, TheSpaceOfAFolderComesFromItsFileSystem) {
  FolderSpace space = web_extension::ReadFolderSpace("/");
  EXPECT_GT(space.sizeBytes, 0u);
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

}  // namespace
