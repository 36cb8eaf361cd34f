// The PHP branch: the script runs in the PHP CGI interpreter, which gets the script's full
// path as its only argument, and the interpreter's output becomes the answer behind a status
// line (see php_answer.h).
#include "http_server/core/php_answer.h"
#include "http_server/core/server_core.h"
#include "http_server/core/user_access_item.h"
#include "platform/process/piped_process.h"

namespace http_server {

void TUserAccessItem::RunPhpScript(const std::string& docFolder, const std::string& filePath,
                                   std::string& answer) {
  platform::PipedProcessOutput run = platform::RunPipedProcess(
      server_.PhpInterpreter(), PhpScriptPath(docFolder, filePath), FileSystemName(docFolder));
  if (run.end == platform::PipeEnd::kReadError) {
    platform::ConsoleBridge& bridge = server_.Bridge();
    bridge.RunOnConsoleThread([&bridge] {
      bridge.ShowMessage(platform::MessageKind::kError, "Pipe read error, could not execute file",
                         platform::MessageButtons::kOk);
    });
  }
  answer = PhpAnswer(run.output);
}

}  // namespace http_server
