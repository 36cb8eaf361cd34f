// One extension call: the session that turns one EXTENSION_CONTROL_BLOCK into one HTTP
// answer, the request slot that lets one call at a time run, and the library-wide values
// that every call of one loaded library shares.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/components/component.h"
#include "platform/isapi/isapi.h"
#include "web_extension/app/pub_request.h"
#include "web_extension/app/request_body_store.h"
#include "web_extension/app/temporary_folder_budget.h"

namespace web_extension {

class TAdv_WebSession;

// The application callback: writes the whole page text into the response.
using TPub_WebEvent = void (*)(TAdv_WebSession& session, TPub_Request& request,
                               TPub_Response& response);

// The values of one loaded library, all empty at each load.
struct ExtensionState {
  ExtensionState() = default;
  // A state whose temporary folder is measured by spaceOf instead of the file system.
  explicit ExtensionState(TemporaryFolderBudget::SpaceReader spaceOf)
      : SpoolBudget(std::move(spaceOf)) {}

  std::atomic<TPub_WebEvent> Pub_WebEvent{nullptr};  // written outside the slot
  std::mutex SlotLock;                               // the request slot
  std::unique_ptr<TAdv_WebSession> WebSession;       // the session holding the slot
  bool HasPageEvent = false;
  std::string CachedPage;
  // The room of the bodies on their way in the temporary folder; it has a lock of its own,
  // since bodies are read outside the slot.
  TemporaryFolderBudget SpoolBudget;
};

// The state of this loaded library.
ExtensionState& LibraryState();

// The body of a request as it was read before the request took the slot, or the failure that
// ended the read; the request answers with that failure once it holds the slot. A body that
// waits in the temporary folder holds its room there while it is read and until the request
// has finished with it; a failed read has given back all it held.
struct RequestBody {
  TemporaryFolderBudget::Reservation room;  // given back after the file has gone
  RequestBodyStore bytes;
  std::exception_ptr failure;

  // The 13 server variables of the request, asked of the host the first time they are
  // needed (before the slot for the client address of a body for the temporary folder, in
  // the slot for any other) and kept here, so every request asks for each once.
  const TServerVar& ServerVars(isapi::EXTENSION_CONTROL_BLOCK& ecb);

 private:
  std::optional<TServerVar> serverVars_;
};

// The largest body the library reads: a longer announced body is refused unread.
inline constexpr isapi::DWORD kMaxBodyBytes = 64u << 20;
// Each ReadClient call asks for at least this many bytes (never more than are missing), so a
// client that sends a tiny first piece cannot make the library read byte by byte.
inline constexpr isapi::DWORD kReadClientBytes = 64u << 10;

// A component of its own, created without an owner; it owns its request and response.
class TAdv_WebSession : public platform::TComponent {
  PLATFORM_CLASS(TAdv_WebSession, platform::TComponent)
 public:
  // A text with an optional object the session does not own.
  using Item = std::pair<std::string, void*>;

  explicit TAdv_WebSession(platform::TComponent* owner = nullptr);
  ~TAdv_WebSession() override;
  TAdv_WebSession(const TAdv_WebSession&) = delete;
  TAdv_WebSession& operator=(const TAdv_WebSession&) = delete;

  std::vector<Item> ItemList;
  std::unique_ptr<TPub_Request> Request;
  std::unique_ptr<TPub_Response> Response;
  TPub_WebEvent Pub_WebEvent = nullptr;

  // Processes the request of the block, with the body that was read before the request took
  // the slot, and writes its answer with one WriteClient call. A spooled body is mapped here
  // and unmapped when the call returns, so only the request in the slot has one mapped.
  isapi::DWORD Execute(isapi::EXTENSION_CONTROL_BLOCK& ecb, ExtensionState& state,
                       RequestBody body);

 private:
  isapi::DWORD Answer(isapi::EXTENSION_CONTROL_BLOCK& ecb, ExtensionState& state,
                      RequestBody& body);
  void FillRequest(isapi::EXTENSION_CONTROL_BLOCK& ecb, RequestBody& body);
  void LookForPageEvent(std::string_view body, ExtensionState& state);
  std::string ChoosePage(ExtensionState& state);
  std::string RunCallback();
};

// Frees the session the slot holds, if any, and stores a new one there.
void NewWebSession(std::unique_ptr<TAdv_WebSession>& slot);
// Runs one request in the request slot of state; the slot is freed also after a failure. The
// body is read before the slot is taken, so a client that sends it slowly holds up only itself.
isapi::DWORD RunWebSession(ExtensionState& state, isapi::EXTENSION_CONTROL_BLOCK& ecb);

// The request body: the preloaded bytes, then ReadClient for the rest, into memory or, when
// more than kBodyInMemoryBytes are announced, into a temporary file as they arrive; when room
// is given, each piece takes its room in the folder right before it is written, and a piece
// that does not fit raises the Exception that names the figures. An announced body over
// kMaxBodyBytes raises an Exception that names the limit, before anything is read; a file
// that cannot take the body raises one that names the cause; a client that ends its body
// (or whose receive fails) while more than 2 bytes are missing raises one that tells how many
// of the announced bytes came, so that no part of a cut body is ever acted on.
RequestBodyStore ReadRequestBody(isapi::EXTENSION_CONTROL_BLOCK& ecb,
                                 TemporaryFolderBudget::Reservation* room = nullptr);
// Whether a body of this announced length waits in the temporary folder.
bool GoesToTemporaryFolder(isapi::DWORD total);
// ReadRequestBody with its failure kept instead of raised. A body that goes to the temporary
// folder is first counted in budget against the client address that the server variables
// name, and a body refused there is not read at all; its pieces then take the folder's room
// as they come. A read that fails gives back at once what it held: its file and its room.
RequestBody ReadBodyBeforeSlot(isapi::EXTENSION_CONTROL_BLOCK& ecb, TemporaryFolderBudget& budget);
// "HTTP/1.0 200 OK", the three header lines and the page.
std::string FrameAnswer(std::string_view page);
// The exception page, with the exception's class name and message.
void BuildErrorPage(const std::exception_ptr& failure, std::string& page);
// The fixed 80 bytes written into lpszLogData.
void WriteLogLabel(isapi::EXTENSION_CONTROL_BLOCK& ecb);

inline constexpr std::string_view kLogLabel = "GCC Log File";
inline constexpr std::string_view kNilCallbackPage =
    "<HTML>Web Application Error !!<P> Pub_WebEvent is nil !!</HTML>";
inline constexpr std::string_view kBannerPage =
    "<HTML><H5>Morven Web Application Framework V1.0</HTML>";

}  // namespace web_extension
