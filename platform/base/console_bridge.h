// The one interface between the server core and its console. The core never includes a GUI
// header; the console implements this, and core tests supply a recording stand-in.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageKind { kError, kWarning, kInformation, kConfirmation };
enum class MessageButtons { kOk, kYesNo };
enum class MessageAnswer { kOk, kYes, kNo };

class ConsoleBridge {
 public:
  virtual ~ConsoleBridge() = default;
  // Runs the step on the console thread and returns when it has run; runs it at once when
  // called on the console thread.
  virtual void RunOnConsoleThread(const std::function<void()>& step) = 0;
  // Queues the step for the console thread behind every step queued before it, and returns
  // without waiting for it to run, unless the console thread is far behind; the step must not
  // throw. This stand-in runs it at once.
  virtual void PostToConsoleThread(std::function<void()> step) { RunOnConsoleThread(step); }
  // A modal message box (texts in the ANSI code page); answers the button pressed.
  virtual MessageAnswer ShowMessage(MessageKind kind, const std::string& text,
                                    MessageButtons buttons) = 0;
  // Opens the address in the desktop's browser; a failure is ignored.
  virtual void OpenAddress(const std::string& address) = 0;
  // Asks the program to end (queued when the event loop has not started yet).
  virtual void Quit() = 0;
};

}  // namespace platform
