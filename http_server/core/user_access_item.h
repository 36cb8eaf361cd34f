// The worker of one connection: it reads one request, maps its path, checks it against the
// hacker file names, dispatches it by extension, has the hit logged on the console thread,
// sends the answer and closes the connection. It runs on its own detached thread and frees
// itself when its run ends.
#pragma once

#include <cstdint>
#include <string>

#include "http_server/core/sock_util.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/socket.h"

namespace http_server {

class TServerCore;

// The per-connection record.
struct TNetWorkAccessUserInfo {
  platform::SocketHandle Sock = platform::kInvalidSocket;
  std::string RemoteAddr;   // dotted IPv4 text
  std::string AcceptTime;   // "yyyy-mm-dd hh:nn:ss"
  std::string RequestPath;  // the decoded request path (the main page path for an empty one)
  std::string RequestData;  // the request body
  std::string UserPathInfo;
  std::string SpareText;
  bool IsHaker = false;
  bool IsLimited = false;
};

class TUserAccessItem {
 public:
  explicit TUserAccessItem(TServerCore& server);
  // Releases ExtModule when an extension library was loaded for the request.
  ~TUserAccessItem();
  TUserAccessItem(const TUserAccessItem&) = delete;
  TUserAccessItem& operator=(const TUserAccessItem&) = delete;

  // Starts the run on a detached thread that deletes the worker at its end. False when no
  // thread could be created: the caller then closes the connection and deletes the worker.
  bool Start();
  // The road of one request.
  void Execute();

  // The dispatch: sends file answers itself and leaves every other answer in answer.
  void ServeRequest(const std::string& docFolder, const std::string& filePath,
                    const std::string& method, const std::string& query, const std::string& body,
                    const std::string& pathInfo, int32_t contentLength, std::string& answer);
  // Sends one file answer: header, empty line, the file's bytes; then closes the connection.
  // A file that goes out short of the size its header announced (it became shorter, or a
  // read failed) ends the connection and fails the request; a peer that went is ignored.
  void SendFileResponse(const std::string& fileName, const std::string& contentType);
  // The error page around text.
  static void MakeHtmlResponse(const std::string& textValue, std::string& answer);
  // Console thread: the hit-log row and the refill of the blocked-address list box.
  void LogAccess();
  // Console thread: the error line and the hit-log row with the error.
  void ShowError();

  // The extension host: loads FilePath, calls its HttpExtensionProc once and leaves what it
  // wrote in Answer (isapi_host.cpp).
  void CallIsapiExtension(const std::string& FilePath, const std::string& Method,
                          const std::string& Query, const std::string& Body,
                          const std::string& PathInfo, int32_t ContentLength, std::string& Answer);
  // The PHP branch: runs the interpreter on the script and leaves its output in answer
  // (php_runner.cpp).
  void RunPhpScript(const std::string& docFolder, const std::string& filePath, std::string& answer);

  // Sends bytes on the connection while it is open and notes that something was sent. It
  // does not count the worker as sending: each answer holds one TSendingWorkers::Scope.
  bool SendRaw(const std::string& bytes, platform::SendFlush flush = platform::SendFlush::kNow);
  // Ends the connection once; later calls do nothing. When the client may still be sending,
  // only the sending side is shut here (the client sees the answer end at once); the rest of
  // what it sends is read off at the end of the run, before the descriptor closes.
  void CloseConnection();
  // The extension host notes the body bytes that a library read through ReadClient.
  void NoteBodyBytesRead(std::size_t count) { body_.Received += count; }
  // Releases the extension library loaded for the request, if any.
  void ReleaseExtModule();
  bool ConnectionOpen() const { return UserInfo.Sock != platform::kInvalidSocket; }
  bool AnythingSent() const { return anythingSent_; }
  TServerCore& Server() { return server_; }

  // Fields, in the order the worker declares them.
  std::string ErrorText;
  std::string RequestText;
  std::string PathInfoText;
  std::string DataText;
  std::string HeaderBlock;
  std::string QueryText;
  std::string MethodText;
  std::string BodyText;
  int32_t ContentLength = 0;
  std::string WriteBuffer;
  platform::ModuleHandle ExtModule = nullptr;
  TUserAccessItem* SelfHandle = nullptr;
  TNetWorkAccessUserInfo UserInfo;

 private:
  void RunRequestSteps();
  void MapPath(const std::string& path, bool pathFromRequest, std::string& filePath,
               std::string& pathInfo);
  void MapBlankPath(std::string& filePath);
  void MapOtherPath(const std::string& path, bool pathFromRequest, std::string& filePath,
                    std::string& pathInfo);
  bool CheckHacker(std::string& filePath);
  void TakeErrorPath(const std::string& message);
  bool FileExistsForDispatch(const std::string& name) const;
  void SendSpecialPage(const std::string& name);
  // An answer built in memory, counted as sending while it goes out.
  void SendAnswer(const std::string& bytes);
  // True when the announced body has not all been read or unread bytes wait.
  bool ClientMayStillSend() const;
  // The lingering close of a connection whose sending side was shut: nothing shared is held
  // any more, and the worker does not count as sending.
  void FinishLingeringClose();

  TServerCore& server_;
  bool anythingSent_ = false;
  // The body the client announced, as it wrote its length, and the body bytes received so
  // far: with the request, and through ReadClient. Known from the first receive on, also for
  // a request whose length fails it.
  TBodyProgress body_;
  // A connection ended by CloseConnection whose client may still send; closed at the end.
  platform::SocketHandle lingeringSock_ = platform::kInvalidSocket;
  // Set when the file path came from the request and would leave the served folders: no
  // file exists under it then, nor under a name built from it.
  bool pathRefused_ = false;
};

// True when a request-derived file path would leave the served folders: it begins with "/"
// or "\", holds a drive prefix (a letter followed by ":"), a ".." segment or a NUL.
bool LeavesServedFolders(const std::string& path);
// What the lingering close of a connection reads of what its client still sends, from the
// body length it announced (as it wrote it, all its digits) and the body bytes received so
// far: the rest of that body, but never more than 4 GiB of it, and at most 64 KiB more, however
// long it takes, since the client chose that length and may hold its connection as long before
// its answer; without an announced length, at most 1 MiB and 30 s. A pause of 2 s ends it in
// either case.
platform::LingerLimits LingerLimitsFor(int64_t announced, std::size_t bodyReceived);
// The name as the file system takes it: every "\" becomes "/".
std::string FileSystemName(const std::string& name);

}  // namespace http_server
