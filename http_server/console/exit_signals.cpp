/*
 * Turns SIGTERM, SIGHUP and SIGINT into calls of onSignal on the console thread. The handler only
 * writes one byte to a pipe, and a notifier on the pipe's read end runs onSignal in the event
 * loop.
 */
#include "http_server/console/exit_signals.h"

#include <fcntl.h>
#include <cerrno>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

int signalPipe[2] = {-1, -1};

void WriteSignalByte(int) {
  int saved = errno;
  char byte = 1;
  // On a full non-blocking pipe the write fails at once, and the bytes already waiting still wake
  // the notifier.
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallExitSignals(QObject* context, void (*onSignal)()) {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [onSignal] {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    onSignal();
  });
  struct sigaction action {};
  action.sa_handler = WriteSignalByte;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &action, nullptr);
}
