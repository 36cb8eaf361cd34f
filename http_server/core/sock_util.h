// Socket text I/O and the request reader. Parsing is a pure function of the received bytes
// (ParseHttpRequest); the socket routines around it are a few lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/socket.h"

namespace http_server {

inline constexpr std::size_t kReceiveSize = 16384;

// One blocking receive of at most 16384 bytes; empty when the peer closed or it failed, and,
// when a silence is given, when the peer sent nothing for that long.
std::string SockRecvText(platform::SocketHandle sock,
                         std::optional<std::chrono::milliseconds> silence = std::nullopt);
// Sends the whole text unless it is blank (only blanks and control characters); answers
// whether bytes went out successfully.
bool SockSendText(platform::SocketHandle sock, const std::string& text);
// SockSendText of text followed by CR LF.
bool SockSendLine(platform::SocketHandle sock, const std::string& text);

// Replace the first / every occurrence of oldText in s; false when New contains Old or Old
// does not occur.
bool SubstituteFirst(std::string& s, const std::string& oldText, const std::string& newText);
bool SubstituteAll(std::string& s, const std::string& oldText, const std::string& newText);

// %-decoding with "+" as a blank; fails with EConvertError "Invalid hex digit in URL".
std::string DecodeURL(const std::string& s);

// How much body the client announced and how much of it has come. The announced length is the
// Content-Length as the client wrote it, all its decimal digits (saturating at the largest
// value rather than wrapping), also where it is too large for ContentLength: what is left of
// it is what the client still sends, and the lingering close reads it off so that the client
// reads its answer.
struct TBodyProgress {
  int64_t Announced = 0;
  // The body bytes received: with the request, and later through ReadClient.
  std::size_t Received = 0;
};

struct THttpRequest {
  std::string Path;
  std::string Method;
  std::string Query;
  std::string Body;
  std::string Headers;
  int32_t ContentLength = 0;
  // True when the first receive held no byte after the blank line (or no blank line), so a
  // positive ContentLength asks for one more receive.
  bool BodyMissing = false;
  // The announced length as written, and the body bytes the request's receives brought,
  // before any final CR LF was removed.
  TBodyProgress BodyProgress;
};

// The announced length and the body bytes of a request's first receive. It never fails, so
// that it is known also for a request whose length then fails it.
TBodyProgress BodyProgressOf(const std::string& received);

// The fields of one request from the bytes of its first receive. Fails with EListError for
// a text without a request line and EConvertError for a bad Content-Length value.
THttpRequest ParseHttpRequest(const std::string& received);

// SockRecvText, ParseHttpRequest and, when a body is announced but missing, one more
// receive, which brings nothing when the client is silent for bodySilence; false when nothing
// was received. The first receive waits without a bound: a client that sends no request holds
// only its own connection. progress is set from the first receive before the request is
// parsed, so it holds also when the parse fails.
bool ReadHttpRequest(platform::SocketHandle sock, THttpRequest& request, TBodyProgress& progress,
                     std::chrono::milliseconds bodySilence);

}  // namespace http_server
