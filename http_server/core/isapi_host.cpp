// The extension host: a ".DLL" request is answered by the library through the ISAPI 2.0
// interface. The worker loads the library, calls its HttpExtensionProc once with a block that
// describes the request, serves the four callbacks while the call runs and takes everything
// the library wrote as the answer. The worker's destructor releases the library.
#include <cerrno>
#include <cstring>

#include "http_server/core/isapi_protocol.h"
#include "http_server/core/server_core.h"
#include "http_server/core/user_access_item.h"
#include "platform/base/text.h"
#include "platform/isapi/isapi.h"
#include "platform/os/dynamic_library.h"

namespace http_server {
namespace {

using isapi::BOOL;
using isapi::DWORD;

// The worker whose HttpExtensionProc runs on this thread. Callbacks are served only for it:
// a connection handle kept from an earlier request, or used on another thread, names a
// worker that may be gone.
thread_local TUserAccessItem* callingWorker = nullptr;

class CallingWorkerScope {
 public:
  explicit CallingWorkerScope(TUserAccessItem* worker) : previous_(callingWorker) {
    callingWorker = worker;
  }
  ~CallingWorkerScope() { callingWorker = previous_; }
  CallingWorkerScope(const CallingWorkerScope&) = delete;
  CallingWorkerScope& operator=(const CallingWorkerScope&) = delete;

 private:
  TUserAccessItem* previous_;
};

TUserAccessItem* WorkerOf(isapi::HCONN connection) {
  if (connection == nullptr || connection != callingWorker) return nullptr;
  return callingWorker;
}

BOOL HostGetServerVariable(isapi::HCONN hConn, isapi::LPSTR lpszVariableName,
                           isapi::LPVOID lpvBuffer, isapi::LPDWORD lpdwSize) {
  TUserAccessItem* worker = WorkerOf(hConn);
  std::optional<std::string> value;
  if (worker != nullptr && lpszVariableName != nullptr) {
    TServerVariableSource source{worker->UserInfo.RemoteAddr, worker->HeaderBlock,
                                 worker->QueryText};
    value = LookUpServerVariable(lpszVariableName, source);
  }
  return CopyServerVariable(value, lpvBuffer, lpdwSize);
}

BOOL HostWriteClient(isapi::HCONN ConnID, isapi::LPVOID Buffer, isapi::LPDWORD lpdwBytes,
                     DWORD /*dwReserved: no asynchronous writes*/) {
  TUserAccessItem* worker = WorkerOf(ConnID);
  if (worker == nullptr || lpdwBytes == nullptr) return isapi::kFalse;
  if (*lpdwBytes == 0) return isapi::kTrue;
  if (Buffer == nullptr) return isapi::kFalse;
  worker->WriteBuffer.append(static_cast<const char*>(Buffer), *lpdwBytes);
  return isapi::kTrue;
}

BOOL HostReadClient(isapi::HCONN ConnID, isapi::LPVOID lpvBuffer, isapi::LPDWORD lpdwSize) {
  TUserAccessItem* worker = WorkerOf(ConnID);
  if (worker == nullptr || lpdwSize == nullptr) return isapi::kFalse;
  if (lpvBuffer == nullptr) {
    *lpdwSize = 0;
    return isapi::kFalse;
  }
  // A client silent for the whole bound counts as one that ended its side: the body is cut
  // short, and what it holds of the extension's temporary folder goes.
  long received = platform::ReceiveWithin(worker->UserInfo.Sock, static_cast<char*>(lpvBuffer),
                                          *lpdwSize, worker->Server().BodySilence())
                      .value_or(0);
  if (received >= 0) {
    worker->NoteBodyBytesRead(static_cast<std::size_t>(received));
    *lpdwSize = static_cast<DWORD>(received);
    return isapi::kTrue;
  }
  int error = errno;
  *lpdwSize = 0;
  worker->ErrorText = text::Format("GetData. Receive WSAError = %d", error);
  worker->Server().Bridge().RunOnConsoleThread([worker] { worker->ShowError(); });
  return isapi::kFalse;
}

BOOL HostServerSupportFunction(isapi::HCONN hConn, DWORD dwHSERequest, isapi::LPVOID lpvBuffer,
                               isapi::LPDWORD /*lpdwSize: not used*/, isapi::LPDWORD lpdwDataType) {
  TUserAccessItem* worker = WorkerOf(hConn);
  if (worker == nullptr) return isapi::kFalse;
  std::optional<std::string> appended = SupportFunctionText(dwHSERequest, lpvBuffer, lpdwDataType);
  if (!appended) return isapi::kFalse;
  worker->WriteBuffer += *appended;
  return isapi::kTrue;
}

// The request's texts as the block points at them: NUL-terminated, owned by the worker's
// call and valid until HttpExtensionProc returns.
struct BlockTexts {
  std::string method;
  std::string query;
  std::string pathInfo;
  std::string body;
};

void FillBlock(isapi::EXTENSION_CONTROL_BLOCK& block, BlockTexts& texts, isapi::HCONN connection,
               int32_t contentLength) {
  std::memset(&block, 0, sizeof block);
  block.cbSize = sizeof block;
  block.dwVersion = isapi::HSE_VERSION;
  block.ConnID = connection;
  block.dwHttpStatusCode = 200;
  block.lpszMethod = texts.method.data();
  block.lpszQueryString = texts.query.data();
  block.lpszPathInfo = texts.pathInfo.data();
  block.lpszPathTranslated = texts.pathInfo.data();
  block.cbTotalBytes =
      contentLength > 0 ? static_cast<DWORD>(contentLength) : static_cast<DWORD>(texts.body.size());
  block.cbAvailable = static_cast<DWORD>(texts.body.size());
  block.lpbData = reinterpret_cast<isapi::LPBYTE>(texts.body.data());
  block.lpszContentType = nullptr;  // the content type is the server variable CONTENT_TYPE
  block.GetServerVariable = HostGetServerVariable;
  block.WriteClient = HostWriteClient;
  block.ReadClient = HostReadClient;
  block.ServerSupportFunction = HostServerSupportFunction;
}

}  // namespace

void TUserAccessItem::CallIsapiExtension(const std::string& filePath, const std::string& method,
                                         const std::string& query, const std::string& body,
                                         const std::string& pathInfo, int32_t contentLength,
                                         std::string& answer) {
  std::string libraryName = FileSystemName(filePath);
  if (!text::fs_path::FileExists(libraryName)) return;
  // One load per worker; a second call would otherwise keep a reference for good.
  if (ExtModule != nullptr) platform::FreeLibrary(ExtModule);
  ExtModule = nullptr;
  ExtModule = platform::LoadLibrary(libraryName);
  if (ExtModule == nullptr) return;
  auto entry = reinterpret_cast<isapi::HttpExtensionProcFn>(
      platform::GetProcAddress(ExtModule, isapi::kHttpExtensionProcName));
  if (entry == nullptr) return;

  WriteBuffer.clear();
  BlockTexts texts{method, query, pathInfo, body};
  isapi::EXTENSION_CONTROL_BLOCK block;
  TUserAccessItem* connection = SelfHandle != nullptr ? SelfHandle : this;
  FillBlock(block, texts, connection, contentLength);
  {
    CallingWorkerScope scope(connection);
    // The result is not examined: what the library wrote is the whole answer. A failure
    // raised out of the call takes the worker's error path, and nothing written is sent.
    entry(&block);
  }
  answer = WriteBuffer;
}

}  // namespace http_server
