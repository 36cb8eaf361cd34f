#include "http_server/core/user_access_item.h"

#include <algorithm>

#include "http_server/core/server_core.h"
#include "http_server/core/sock_util.h"
#include "platform/base/exceptions.h"
#include "platform/base/string_list.h"
#include "platform/base/text.h"
#include "platform/os/file_to_send.h"

namespace http_server {
namespace {

namespace req = text::request_name;
namespace fsp = text::fs_path;

const char kInMaintainPage[] = "InMaintain.htm";
const char kToHakerPage[] = "ToHaker.htm";
const char kFileNotFoundPage[] = "FileNotFound.htm";
const char kWebSiteNotExistsPage[] = "WebSiteNotExists.htm";

// A client that pauses this long while its connection lingers is taken to have stopped.
constexpr std::chrono::milliseconds kLingerSilence = std::chrono::seconds(2);
// Room for what a client sends after its announced body, such as a final CR LF.
constexpr std::size_t kLingerSlackBytes = 64u << 10;
// The most of an announced body that is read off: more than any length the server takes
// (the largest 32-bit length) or a client that reads its answer would send first, and little
// enough that a client announcing an absurd length holds a worker for seconds, not for hours.
constexpr std::size_t kMostLingerBodyBytes = std::size_t{4} << 30;
// What is read off, and for how long at most, when the client announced no body: it may
// still send a body it did not announce, or a request too long for the first receive.
constexpr std::size_t kUnannouncedLingerBytes = 1u << 20;
constexpr std::chrono::seconds kUnannouncedLingerTime{30};
constexpr platform::LingerLimits kUnannouncedLingerLimits{
    .silence = kLingerSilence, .bytes = kUnannouncedLingerBytes, .total = kUnannouncedLingerTime};

bool IsFullPath(const std::string& name) { return !name.empty() && name[0] == '/'; }

// Full paths come only from the server's settings and AppDir and follow the file-system
// rules; request names keep the platform's rules, where "/" does not divide.
std::string ExtensionOf(const std::string& name) {
  return IsFullPath(name) ? fsp::ExtractFileExt(name) : req::ExtractFileExt(name);
}

bool IsDotDotSegment(const std::string& path, std::size_t at) {
  auto divides = [](char c) { return c == '/' || c == '\\'; };
  bool startsSegment = at == 0 || divides(path[at - 1]);
  bool endsSegment = at + 2 == path.size() || (at + 2 < path.size() && divides(path[at + 2]));
  return startsSegment && endsSegment;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool LeavesServedFolders(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  if (path.find('\0') != std::string::npos) return true;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i + 1] == ':' && IsAsciiLetter(path[i])) return true;
    if (path[i] == '.' && path[i + 1] == '.' && IsDotDotSegment(path, i)) return true;
  }
  return false;
}

platform::LingerLimits LingerLimitsFor(int64_t announced, std::size_t bodyReceived) {
  if (announced <= 0) return kUnannouncedLingerLimits;
  // What an int64 length lacks, plus the slack, never wraps a 64-bit count.
  static_assert(sizeof(std::size_t) >= sizeof(int64_t));
  const auto wanted = static_cast<std::size_t>(announced);
  const std::size_t lacking = bodyReceived < wanted ? wanted - bodyReceived : 0;
  return {.silence = kLingerSilence,
          .bytes = std::min(lacking, kMostLingerBodyBytes) + kLingerSlackBytes,
          .total = {}};
}

std::string FileSystemName(const std::string& name) { return text::ReplaceAll(name, "\\", "/"); }

TUserAccessItem::TUserAccessItem(TServerCore& server) : server_(server) {}

TUserAccessItem::~TUserAccessItem() {
  // No lingering here: a worker that never got a thread is deleted by the listener, which
  // must not wait for a client.
  platform::CloseSocket(UserInfo.Sock);
  platform::CloseSocket(lingeringSock_);
  ReleaseExtModule();
}

void TUserAccessItem::ReleaseExtModule() {
  if (ExtModule == nullptr) return;
  platform::FreeLibrary(ExtModule);
  ExtModule = nullptr;
}

bool TUserAccessItem::Start() {
  return server_.State().LiveWorkers().StartCountedThread([this] {
    Execute();
    delete this;
  });
}

void TUserAccessItem::Execute() {
  try {
    RunRequestSteps();
  } catch (const std::exception& e) {
    TakeErrorPath(platform::DescribeException(e).message);
  } catch (...) {
    TakeErrorPath("Unknown exception");
  }
  // The library goes before the connection closes: a client that sends its next request as
  // soon as this answer has ended must find it unloaded, so that request starts afresh.
  ReleaseExtModule();
  CloseConnection();
  FinishLingeringClose();
}

void TUserAccessItem::RunRequestSteps() {
  THttpRequest request;
  if (!ReadHttpRequest(UserInfo.Sock, request, body_, server_.BodySilence())) return;
  MethodText = request.Method;
  QueryText = request.Query;
  BodyText = request.Body;
  HeaderBlock = request.Headers;
  ContentLength = request.ContentLength;

  TServerState& state = server_.State();
  std::string path = request.Path;
  if (path.find('%') != std::string::npos) path = DecodeURL(path);
  const bool pathFromRequest = !path.empty();
  if (!pathFromRequest) path = state.MainPagePath();
  RequestText = path;
  DataText = BodyText;
  UserInfo.RequestPath = path;
  UserInfo.RequestData = BodyText;

  std::string filePath;
  std::string pathInfo;
  bool hakerHit = false;
  if (state.MainPagePath().empty()) {
    // Maintenance mode answers every request with one page and skips the hacker check.
    RequestText = "In Maintain Status";
    filePath = state.AppDir() + kInMaintainPage;
  } else {
    MapPath(path, pathFromRequest, filePath, pathInfo);
    hakerHit = CheckHacker(filePath);
  }

  std::string answer;
  if (hakerHit) {
    CloseConnection();
  } else {
    ServeRequest(fsp::ExtractFilePath(state.MainPagePath()), filePath, MethodText, QueryText,
                 BodyText, pathInfo, ContentLength, answer);
  }
  if (text::IsBlank(DataText)) DataText = "[Trace..]->Access \"" + filePath + "\"";
  server_.Bridge().RunOnConsoleThread([this] { LogAccess(); });
  if (!text::IsBlank(answer)) SendAnswer(answer);
}

void TUserAccessItem::MapPath(const std::string& path, bool pathFromRequest, std::string& filePath,
                              std::string& pathInfo) {
  if (text::IsBlank(path)) {
    MapBlankPath(filePath);
    return;
  }
  MapOtherPath(path, pathFromRequest, filePath, pathInfo);
}

void TUserAccessItem::MapBlankPath(std::string& filePath) {
  TServerState& state = server_.State();
  std::string name = fsp::ExtractFileName(state.MainPagePath());
  filePath = name;
  if (text::UpperCase(fsp::ExtractFileExt(name)) != ".DLL") return;
  std::string lastDll = state.LastDllName();
  if (lastDll.empty()) {
    state.SetLastDllName(name);
  } else if (lastDll != name) {
    filePath = lastDll;
    pathRefused_ = LeavesServedFolders(lastDll);
  }
}

void TUserAccessItem::MapOtherPath(const std::string& path, bool pathFromRequest,
                                   std::string& filePath, std::string& pathInfo) {
  TServerState& state = server_.State();
  // The main page is a file-system path and is never split after ".DLL".
  const bool isMainPage = !pathFromRequest;
  std::string ext = isMainPage ? fsp::ExtractFileExt(path) : req::ExtractFileExt(path);
  if (text::UpperCase(ext) == ".DLL")
    state.SetLastDllName(isMainPage ? fsp::ExtractFileName(path) : req::ExtractFileName(path));

  std::string upper = text::UpperCase(path);
  if (text::IsBlank(ext)) {
    pathInfo = "/" + path;
  } else if (isMainPage || upper.find(".DLL") == std::string::npos) {
    filePath = path;
  } else {
    std::size_t slash = path.find('/', upper.find(".DLL") + 4);
    if (slash != std::string::npos) {
      filePath = path.substr(0, slash);
      std::string rest = path.substr(slash);
      pathInfo = rest.substr(0, rest.find('?'));
    }
    if (text::IsBlank(filePath)) filePath = path;
  }
  PathInfoText = pathInfo;
  if (text::IsBlank(filePath)) {
    filePath = state.EdMainPageFileText();
  } else if (pathFromRequest) {
    pathRefused_ = LeavesServedFolders(filePath);
  }
  UserInfo.UserPathInfo = PathInfoText;
}

bool TUserAccessItem::CheckHacker(std::string& filePath) {
  TServerState& state = server_.State();
  std::string upper = text::UpperCase(text::Trim(RequestText));
  if (!state.IsHakerRequest(upper)) return false;
  UserInfo.IsHaker = true;
  std::string address = text::Trim(UserInfo.RemoteAddr);
  if (!text::IsBlank(address)) state.AppendHakerAddr(address);
  RequestText += " , Haker Hit --> ToHaker.htm";
  filePath = state.AppDir() + kToHakerPage;
  return true;
}

bool TUserAccessItem::FileExistsForDispatch(const std::string& name) const {
  return !pathRefused_ && fsp::FileExists(FileSystemName(name));
}

void TUserAccessItem::SendSpecialPage(const std::string& name) {
  SendFileResponse(name, "text/html");
  CloseConnection();
}

void TUserAccessItem::ServeRequest(const std::string& docFolder, const std::string& filePath,
                                   const std::string& method, const std::string& query,
                                   const std::string& body, const std::string& pathInfo,
                                   int32_t contentLength, std::string& answer) {
  std::string f = filePath;
  if (!text::IsBlank(f) && !FileExistsForDispatch(f)) {
    // A relative name with a folder may stand under the settings folder; a full path is
    // not joined.
    std::size_t lastSlash = f.rfind('/');
    if (lastSlash != std::string::npos && !IsFullPath(f))
      f = server_.State().AppDir() + f.substr(0, lastSlash) + "/" + f.substr(lastSlash + 1);
    if (ExtensionOf(f) == ".DLL") return SendSpecialPage(kWebSiteNotExistsPage);
    if (!FileExistsForDispatch(f)) return SendSpecialPage(kFileNotFoundPage);
  }
  std::string e = text::UpperCase(ExtensionOf(f));
  if (e == ".DLL") {
    CallIsapiExtension(f, method, query, body, pathInfo, contentLength, answer);
  } else if (e == ".PHP" || e == ".PHP4" || e == ".PHPS" || e == ".PHP5") {
    if (!text::IsBlank(f)) RunPhpScript(docFolder, f, answer);
  } else if (e == ".ASP") {
    throw platform::Exception(text::Format("Object factory for class %s missing", "TASPObject"));
  } else if (!e.empty()) {
    std::string contentType;
    if (server_.State().GetContentType(e, contentType)) {
      SendFileResponse(f, contentType);
      CloseConnection();
    }
  }
}

namespace {

// The file a file answer sends: a full path as it stands; otherwise the name under the main
// page's folder, else under the settings folder. Empty when neither holds it.
std::string FindServedFile(TServerState& state, const std::string& fileName) {
  std::string name = FileSystemName(fileName);
  if (IsFullPath(name)) return fsp::FileExists(name) ? name : std::string();
  std::string underMainPage = FileSystemName(fsp::ExtractFilePath(state.MainPagePath())) + name;
  if (fsp::FileExists(underMainPage)) return underMainPage;
  std::string underAppDir = state.AppDir() + name;
  if (fsp::FileExists(underAppDir)) return underAppDir;
  return {};
}

}  // namespace

void TUserAccessItem::SendFileResponse(const std::string& fileName,
                                       const std::string& contentType) {
  if (text::UpperCase(ExtensionOf(fileName)) == ".DLL") return;
  std::string found = FindServedFile(server_.State(), fileName);
  if (found.empty()) return;
  platform::FileToSend file(found);
  std::string header = "HTTP/1.0 200 OK\r\n";
  if (!contentType.empty()) header += "Content-Type: " + contentType + "\r\n";
  header += text::Format("Content-Length: %zu", file.Size()) + "\r\n";
  header += "Content:\r\n";
  DataText = header + "\r\n" + "FileName: " + found;
  TSendingWorkers::Scope sending(server_.State().SendingWorkers());
  // The bytes follow the header straight from the file, without a copy in memory.
  if (!SendRaw(header + "\r\n", platform::SendFlush::kMoreFollows) || file.Size() == 0) return;
  if (file.SendTo(UserInfo.Sock) || !file.CutShort()) return;  // a peer that went is ignored
  // The header has announced more than went out: the connection ends, and the request fails
  // without a second answer.
  CloseConnection();
  throw platform::Exception(file.CutShortMessage());
}

void TUserAccessItem::MakeHtmlResponse(const std::string& textValue, std::string& answer) {
  answer = text::Format(
               "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: %zu\r\n"
               "Content:\r\n\r\n",
               textValue.size()) +
           textValue;
}

void TUserAccessItem::LogAccess() {
  TConsoleView& view = server_.View();
  view.AddHitLog(view.HitCount(), UserInfo.RemoteAddr, RequestText, PathInfoText, DataText,
                 HeaderBlock, "");
  view.RefillHakerListWhenChanged(server_.State());
}

void TUserAccessItem::ShowError() {
  TConsoleView& view = server_.View();
  view.AddErrorLine(ErrorText);
  view.AddHitLog(view.HitCount(), UserInfo.RemoteAddr, RequestText, PathInfoText, DataText,
                 HeaderBlock, ErrorText);
}

void TUserAccessItem::TakeErrorPath(const std::string& message) {
  try {
    ErrorText = message + " --> Data Thread";
    server_.Bridge().RunOnConsoleThread([this] { ShowError(); });
    if (!anythingSent_) {
      std::string page;
      MakeHtmlResponse(ErrorText, page);
      SendAnswer(page);
    }
  } catch (...) {
    // The connection still closes; nothing more can be reported.
  }
}

bool TUserAccessItem::SendRaw(const std::string& bytes, platform::SendFlush flush) {
  if (!ConnectionOpen()) return false;
  anythingSent_ = true;
  return platform::SendAll(UserInfo.Sock, bytes, flush);
}

void TUserAccessItem::SendAnswer(const std::string& bytes) {
  TSendingWorkers::Scope sending(server_.State().SendingWorkers());
  SendRaw(bytes);
}

bool TUserAccessItem::ClientMayStillSend() const {
  if (body_.Announced > 0 && body_.Received < static_cast<uint64_t>(body_.Announced)) return true;
  return platform::HasUnreadBytes(UserInfo.Sock);
}

void TUserAccessItem::CloseConnection() {
  if (!ConnectionOpen()) return;
  if (ClientMayStillSend()) {
    // Closed now, the unread bytes would make the kernel answer with a reset, and a client
    // still sending would lose the answer it has not read yet.
    platform::ShutdownSending(UserInfo.Sock);
    lingeringSock_ = UserInfo.Sock;
  } else {
    platform::CloseSocket(UserInfo.Sock);
  }
  UserInfo.Sock = platform::kInvalidSocket;
}

void TUserAccessItem::FinishLingeringClose() {
  if (lingeringSock_ == platform::kInvalidSocket) return;
  platform::DrainAndClose(lingeringSock_, LingerLimitsFor(body_.Announced, body_.Received));
  lingeringSock_ = platform::kInvalidSocket;
}

}  // namespace http_server
