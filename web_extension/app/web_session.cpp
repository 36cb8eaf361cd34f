#include "web_extension/app/web_session.h"

#include <algorithm>
#include <cstring>

#include "platform/base/exceptions.h"
#include "platform/base/text.h"

namespace web_extension {

namespace {

std::string TextOf(const char* s) { return s == nullptr ? std::string() : std::string(s); }

// The answer leaves in one call; whether the host took it is not examined.
void WriteAnswer(isapi::EXTENSION_CONTROL_BLOCK& ecb, std::string answer) {
  if (ecb.WriteClient == nullptr) return;
  isapi::DWORD size = static_cast<isapi::DWORD>(answer.size());
  ecb.WriteClient(ecb.ConnID, answer.data(), &size, 0);
}

// Adds bytes to the body. A piece for the temporary folder takes its room there right before
// it is written rather than the whole announced length at the start, so a client that has
// sent little holds little of the folder; a piece is at most what one ReadClient call (or the
// host's preload) delivered, so it holds no more than the bytes already in hand. Once the
// bytes lie in the folder, its free space shows them.
void Keep(RequestBodyStore& body, std::string_view bytes,
          TemporaryFolderBudget::Reservation* room) {
  if (bytes.empty()) return;  // nothing to write needs no room
  if (room != nullptr) room->Take(bytes.size());
  body.Append(bytes);
  if (room != nullptr) room->Written(bytes.size());
}

// A body its client ended early is never parsed: a part of a form could run its event with
// half its fields, and a part of a file would replace a whole one saved before.
[[noreturn]] void ThrowCutShort(std::size_t came, isapi::DWORD total) {
  throw platform::Exception("Request body cut short: " + std::to_string(came) + " of " +
                            std::to_string(total) + " announced bytes came");
}

// Reads on while more than 2 bytes are missing. Each call asks for at least kReadClientBytes
// (or as many as the host preloaded, when that is more), never for more than are missing. A
// read that brings nothing (the client ended) or fails, while more than 2 bytes are still
// missing, cuts the body short.
void ReadRemainingBody(isapi::EXTENSION_CONTROL_BLOCK& ecb, RequestBodyStore& body,
                       isapi::DWORD missing, TemporaryFolderBudget::Reservation* room) {
  if (ecb.cbAvailable == 0) return;
  const isapi::DWORD most = std::max(ecb.cbAvailable, kReadClientBytes);
  std::string chunk(std::min(most, missing), '\0');
  while (missing > 0) {
    isapi::DWORD ask = std::min(most, missing);
    isapi::DWORD size = ask;
    if (ecb.ReadClient == nullptr || !ecb.ReadClient(ecb.ConnID, chunk.data(), &size) ||
        size == 0) {
      if (missing > 2) ThrowCutShort(body.Size(), ecb.cbTotalBytes);
      return;
    }
    size = std::min(size, ask);  // a host that claims more than it was asked for
    Keep(body, std::string_view(chunk.data(), size), room);
    missing -= size;
  }
}

// A body over the limit is never read: holding it whole would let one client take the
// process's memory.
void CheckBodyLimit(isapi::DWORD total) {
  if (total <= kMaxBodyBytes) return;
  throw platform::Exception("Request body too large: " + std::to_string(total) +
                            " bytes announced, the limit is " + std::to_string(kMaxBodyBytes) +
                            " bytes (64 MiB)");
}

}  // namespace

ExtensionState& LibraryState() {
  static ExtensionState state;
  return state;
}

TAdv_WebSession::TAdv_WebSession(platform::TComponent* owner)
    : platform::TComponent(owner),
      Request(std::make_unique<TPub_Request>()),
      Response(std::make_unique<TPub_Response>()) {}

TAdv_WebSession::~TAdv_WebSession() {
  // The objects of the items belong to whoever put them there.
  for (Item& item : ItemList) item.second = nullptr;
  ItemList.clear();
}

void NewWebSession(std::unique_ptr<TAdv_WebSession>& slot) {
  slot.reset();
  slot = std::make_unique<TAdv_WebSession>();
}

isapi::DWORD RunWebSession(ExtensionState& state, isapi::EXTENSION_CONTROL_BLOCK& ecb) {
  // One copy of the callback decides both whether a body is read and what the session runs.
  TPub_WebEvent callback = state.Pub_WebEvent.load();
  RequestBody body =
      callback == nullptr ? RequestBody{} : ReadBodyBeforeSlot(ecb, state.SpoolBudget);
  std::lock_guard<std::mutex> slot(state.SlotLock);
  // Runs before the slot is released, on success and on failure alike.
  struct FreeSession {
    ExtensionState& state;
    ~FreeSession() {
      if (state.WebSession) state.WebSession->Pub_WebEvent = nullptr;
      state.WebSession.reset();
    }
  } freeSession{state};
  NewWebSession(state.WebSession);
  state.WebSession->Pub_WebEvent = callback;
  return state.WebSession->Execute(ecb, state, std::move(body));
}

RequestBodyStore ReadRequestBody(isapi::EXTENSION_CONTROL_BLOCK& ecb,
                                 TemporaryFolderBudget::Reservation* room) {
  isapi::DWORD total = ecb.cbTotalBytes;
  isapi::DWORD preloaded = ecb.cbAvailable;
  CheckBodyLimit(total);
  // Many clients may send at once while one request holds the slot: a long body waits on
  // disk, not in memory.
  RequestBodyStore body(GoesToTemporaryFolder(total) ? RequestBodyStore::Place::kTemporaryFile
                                                     : RequestBodyStore::Place::kMemory);
  if (ecb.lpbData != nullptr)
    Keep(body,
         std::string_view(reinterpret_cast<const char*>(ecb.lpbData), std::min(preloaded, total)),
         room);
  if (preloaded < total && total - preloaded > 2)
    ReadRemainingBody(ecb, body, total - preloaded, room);
  return body;
}

bool GoesToTemporaryFolder(isapi::DWORD total) {
  return total > kBodyInMemoryBytes && total <= kMaxBodyBytes;
}

const TServerVar& RequestBody::ServerVars(isapi::EXTENSION_CONTROL_BLOCK& ecb) {
  if (!serverVars_) ReadServerVars(ecb, serverVars_.emplace());
  return *serverVars_;
}

RequestBody ReadBodyBeforeSlot(isapi::EXTENSION_CONTROL_BLOCK& ecb, TemporaryFolderBudget& budget) {
  RequestBody body;
  try {
    // The host names the client only through REMOTE_ADDR, one of the 13 variables every
    // request reads: for a body bound for the temporary folder they are read first.
    if (GoesToTemporaryFolder(ecb.cbTotalBytes))
      body.room =
          budget.Reserve(TemporaryFolder(), body.ServerVars(ecb).RemoteAddr(), ecb.cbTotalBytes);
    body.bytes = ReadRequestBody(ecb, &body.room);
  } catch (...) {
    // The file went with the read; the room goes now, not when the request has its answer.
    body.room.Release();
    body.failure = std::current_exception();
  }
  return body;
}

std::string FrameAnswer(std::string_view page) {
  // The pages are code page 950 text; a browser left to guess reads some loads as another
  // encoding and then posts the form's texts and file names in it.
  std::string answer =
      "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=big5\r\nContent-Length: ";
  answer += std::to_string(page.size());
  answer += "\r\nContent:\r\n\r\n";
  answer += page;
  return answer;
}

void BuildErrorPage(const std::exception_ptr& failure, std::string& page) {
  platform::ExceptionInfo info{"Exception", "Unknown exception"};
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    info = platform::DescribeException(e);
  } catch (...) {
  }
  page =
      "HTTP/1.0 200 OK\r\n"
      "\r\n"
      "<html>\r\n"
      "   <head>\r\n"
      "      <title>ISAPI   ERROR</title>\r\n"
      "      <body>\r\n"
      "         <h2>" +
      info.className + ":" + info.message +
      "</h2>\r\n"
      "      </body>\r\n"
      "   </head>\r\n"
      "</html>\r\n";
}

void WriteLogLabel(isapi::EXTENSION_CONTROL_BLOCK& ecb) {
  std::memset(ecb.lpszLogData, 0, sizeof ecb.lpszLogData);
  std::memcpy(ecb.lpszLogData, kLogLabel.data(), kLogLabel.size());
}

void TAdv_WebSession::FillRequest(isapi::EXTENSION_CONTROL_BLOCK& ecb, RequestBody& body) {
  TPub_Request& request = *Request;
  request.ServerVar = body.ServerVars(ecb);
  request.RequestMethod = text::UpperCase(TextOf(ecb.lpszMethod));
  // The handle's full value as unsigned decimal digits.
  request.ConnID = std::to_string(reinterpret_cast<uintptr_t>(ecb.ConnID));
  request.ContentType = TextOf(ecb.lpszContentType);
  request.QueryString = TextOf(ecb.lpszQueryString);
  request.PathInfo = TextOf(ecb.lpszPathInfo);
  request.PathTranslated = TextOf(ecb.lpszPathTranslated);
  request.TotalBytes = ecb.cbTotalBytes;
  request.AvailableBytes = ecb.cbAvailable;
}

void TAdv_WebSession::LookForPageEvent(std::string_view body, ExtensionState& state) {
  TPub_Request& request = *Request;
  if (request.RequestMethod == "GET") {
    request.ParseQueryEvent();
    state.HasPageEvent = request.HasEvent();
  } else if (request.RequestMethod == "POST") {
    if (!body.empty()) request.ParseFormEvent(body);
    state.HasPageEvent = !body.empty() && request.HasEvent();
  } else {
    // Any other method carries no page event: it gets the page a plain visit would get,
    // never a choice left over from an earlier client's request.
    state.HasPageEvent = false;
  }
}

std::string TAdv_WebSession::RunCallback() {
  Pub_WebEvent(*this, *Request, *Response);
  return Response->PageText();
}

std::string TAdv_WebSession::ChoosePage(ExtensionState& state) {
  if (state.HasPageEvent || state.CachedPage.empty()) state.CachedPage = RunCallback();
  return state.CachedPage;
}

isapi::DWORD TAdv_WebSession::Execute(isapi::EXTENSION_CONTROL_BLOCK& ecb, ExtensionState& state,
                                      RequestBody body) {
  ecb.dwHttpStatusCode = 200;
  WriteLogLabel(ecb);
  if (Pub_WebEvent == nullptr) {
    WriteAnswer(ecb, FrameAnswer(kNilCallbackPage));
    return isapi::HSE_STATUS_SUCCESS;
  }
  std::exception_ptr failure;
  try {
    if (body.failure) std::rethrow_exception(body.failure);
    return Answer(ecb, state, body);
  } catch (...) {
    failure = std::current_exception();
  }
  std::string errorPage;
  BuildErrorPage(failure, errorPage);
  WriteAnswer(ecb, std::move(errorPage));
  return isapi::HSE_STATUS_ERROR;
}

isapi::DWORD TAdv_WebSession::Answer(isapi::EXTENSION_CONTROL_BLOCK& ecb, ExtensionState& state,
                                     RequestBody& read) {
  const std::string_view body = read.bytes.View();
  Request->Clear();
  Response->Clear();
  FillRequest(ecb, read);
  if (!body.empty()) Request->ParseMultipart(body);
  LookForPageEvent(body, state);
  std::string page = ChoosePage(state);
  if (text::IsBlank(page)) page = std::string(kBannerPage);
  WriteAnswer(ecb, FrameAnswer(page));
  return isapi::HSE_STATUS_SUCCESS;
}

}  // namespace web_extension
