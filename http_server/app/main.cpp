// The server program: the console window with the server inside it. The optional main page
// is the only command-line argument.
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <chrono>

#include "http_server/console/about_box.h"
#include "http_server/console/exit_signals.h"
#include "http_server/console/hit_detail_form.h"
#include "http_server/console/main_form.h"
#include "http_server/console/qt_console_bridge.h"
#include "platform/os/heap.h"
#include "platform/os/process_setup.h"
#include "platform/process/running_children.h"

namespace {

// How long the program's end waits for workers that are sending an answer.
constexpr std::chrono::seconds kSendingWorkersWait{10};
// How long interpreters still running at the end have after SIGTERM, before SIGKILL.
constexpr std::chrono::seconds kInterpreterEndWait{2};

TQtConsoleBridge* consoleBridge = nullptr;
// Set by a signal or the session's end on the console thread; one that comes before the
// event loop runs (while a start-up box is open) keeps the loop from starting at all.
bool exitRequested = false;

// A signal and the end of the desktop session both end the program unattended.
void TakeExitPathUnattended() {
  // Nobody may be there to answer a box: every open one closes, and so does every later one.
  consoleBridge->CloseAllBoxes();
  exitRequested = true;
  QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts, so that every thread shares the few arenas.
  platform::BoundHeapArenas();
  platform::IgnoreBrokenPipes();
  platform::EnsureStandardHandles();
  platform::RaiseOpenFileLimit();
  std::string rawCommandLine = platform::RawCommandLine(argc, argv);
  std::vector<std::string> parameters = platform::CommandLineParameters(argc, argv);

  QApplication app(argc, argv);
  QApplication::setApplicationName("ZeviqHttpSrvr");
  QApplication::setQuitOnLastWindowClosed(true);
  TQtConsoleBridge bridge;
  consoleBridge = &bridge;
  InstallExitSignals(&app, TakeExitPathUnattended);
  // The end of the desktop session takes the signal's path, so the lists are saved also
  // while a box is open.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [](QSessionManager&) { TakeExitPathUnattended(); });

  // The windows live until the process ends: workers may still hand updates to them.
  auto* mainForm = new TMainForm(bridge, rawCommandLine, parameters);
  mainForm->show();
  auto* hitDetailForm = new THitDetailForm(mainForm);
  hitDetailForm->setObjectName("HitDetailForm");
  auto* aboutBox = new TfAboutBox(mainForm);
  aboutBox->setObjectName("fAboutBox");

  if (!exitRequested) app.exec();
  mainForm->FormDestroy();
  // A download under way arrives whole: workers sending an answer may finish it, for a while.
  mainForm->Server().State().SendingWorkers().WaitUntilNone(kSendingWorkersWait);
  // Answers of interpreters still running can no longer be sent: none may run on as orphans.
  platform::EndRunningChildren(kInterpreterEndWait);
  // Workers may still run, so the shared state is never destroyed.
  ::_exit(0);
}
