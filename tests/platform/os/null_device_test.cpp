// An accepted descriptor retired with /dev/null over real sockets on 127.0.0.1: its number
// stays taken, also when it is 0 and when no descriptor can be opened any more, so that the
// next descriptor handed out is another one.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/os/process_setup.h"
#include "platform/os/socket.h"
#include "tests/platform/os/loopback_listener.h"
#include "tests/support/used_up_descriptors.h"

namespace platform {
namespace {

// A client connected to a listener on 127.0.0.1 whose connection has not been accepted yet.
struct PendingConnection {
  LoopbackListener listener{1};
  int client = listener.Connect();
  PendingConnection() = default;
  ~PendingConnection() { ::close(client); }
  PendingConnection(const PendingConnection&) = delete;
  PendingConnection& operator=(const PendingConnection&) = delete;
};

// True when the server's side has ended the connection within 60 s.
bool EndedForClient(int client) {
  pollfd wait{client, POLLIN, 0};
  if (::poll(&wait, 1, 60000) != 1) return false;
  char byte;
  return ::recv(client, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Descriptor 0 closed for as long as it lives, then given back as it was.
class FreedZero {
 public:
  FreedZero() : saved_(::fcntl(0, F_DUPFD_CLOEXEC, 3)) { ::close(0); }
  ~FreedZero() {
    if (saved_ < 0) return;
    ::dup2(saved_, 0);
    ::close(saved_);
  }
  FreedZero(const FreedZero&) = delete;
  FreedZero& operator=(const FreedZero&) = delete;

 private:
  int saved_;
};

TEST(DescriptorZero, NullDeviceTakesTheNumberOfARetiredDescriptorAlsoWhenNoneIsLeft) {
  // As the server does first: from here on a descriptor of /dev/null is at hand.
  EnsureStandardHandles();
  struct stat nullDevice {};
  ASSERT_EQ(::stat("/dev/null", &nullDevice), 0);
  struct Row {
    const char* name;
    bool asZero;  // the connection is accepted as 0
    bool usedUp;  // no descriptor can be opened when it is retired
  } rows[] = {
      {"above the standard handles", false, false},
      {"0", true, false},
      {"above the standard handles, none left", false, true},
      {"0, none left", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PendingConnection pending;
    ASSERT_GE(pending.client, 0);
    SocketHandle accepted = kInvalidSocket;
    if (!row.asZero) {
      accepted = AcceptConnection(pending.listener.sock).sock;
      ASSERT_GT(accepted, STDERR_FILENO);
    }
    std::optional<zeviq_test::UsedUpDescriptors> usedUp;
    if (row.usedUp) usedUp.emplace();
    std::optional<FreedZero> freedZero;
    if (row.asZero) {
      freedZero.emplace();
      accepted = AcceptConnection(pending.listener.sock).sock;
      ASSERT_EQ(accepted, 0);
    }
    EXPECT_EQ(zeviq_test::UsedUpDescriptors::NoneLeft(), row.usedUp);

    ReplaceWithNullDevice(accepted);
    // The number stays taken, by /dev/null, and the connection has ended.
    struct stat retired {};
    EXPECT_EQ(::fstat(accepted, &retired), 0);
    EXPECT_TRUE(S_ISCHR(retired.st_mode));
    EXPECT_EQ(retired.st_rdev, nullDevice.st_rdev);
    EXPECT_TRUE(EndedForClient(pending.client));
    // The next descriptor is another number, or none at all while none is left.
    int next = ::fcntl(pending.client, F_DUPFD_CLOEXEC, 0);
    EXPECT_NE(next, accepted);
    EXPECT_EQ(next < 0, row.usedUp);
    if (next >= 0) ::close(next);

    usedUp.reset();
    freedZero.reset();  // puts the saved 0 back over /dev/null
    if (accepted > 0) ::close(accepted);
  }
}

}  // namespace
}  // namespace platform
