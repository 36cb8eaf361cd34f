// The server program: the console window with the server inside it. The optional main page
// is the only command-line argument.
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>

#include "http_server/console/about_box.h"
#include "http_server/console/exit_signals.h"
#include "http_server/console/hit_detail_form.h"
#include "http_server/console/main_form.h"
#include "http_server/console/qt_console_bridge.h"
#include "platform/os/process_setup.h"

namespace {

void QuitApplication() { QCoreApplication::quit(); }

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreBrokenPipes();
  platform::EnsureStandardHandles();
  std::string rawCommandLine = platform::RawCommandLine(argc, argv);
  std::vector<std::string> parameters = platform::CommandLineParameters(argc, argv);

  QApplication app(argc, argv);
  QApplication::setApplicationName("ZeviqHttpSrvr");
  QApplication::setQuitOnLastWindowClosed(true);
  InstallExitSignals(&app, QuitApplication);
  // The end of the desktop session takes the exit path, so the lists are saved.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [](QSessionManager&) { QCoreApplication::quit(); });

  TQtConsoleBridge bridge;
  // The windows live until the process ends: workers may still hand updates to them.
  auto* mainForm = new TMainForm(bridge, rawCommandLine, parameters);
  mainForm->show();
  auto* hitDetailForm = new THitDetailForm(mainForm);
  hitDetailForm->setObjectName("HitDetailForm");
  auto* aboutBox = new TfAboutBox(mainForm);
  aboutBox->setObjectName("fAboutBox");

  app.exec();
  mainForm->FormDestroy();
  // Workers may still run, so the shared state is never destroyed.
  ::_exit(0);
}
