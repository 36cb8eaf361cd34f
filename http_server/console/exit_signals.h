// Log-off and shut-down reach the program as SIGTERM or SIGHUP, and Ctrl-C in a terminal as
// SIGINT. Each is carried through a self-pipe into the console's event loop and takes the same
// orderly exit path as "E&xit  (Shutdown)".
#pragma once

class QObject;

// Installs the handlers; onSignal runs on the console thread for each signal that arrives.
void InstallExitSignals(QObject* context, void (*onSignal)());
