// A test extension that reports back through WriteClient what the host gave it. The path
// information chooses what it does:
//   /report    every field of the block, server variables in and outside the table, the
//              too-small-buffer rule, and the rest of the body read with ReadClient; a query
//              "signal=<file>" creates that file once the call has begun
//   /status    a response header call, two writes and a call with an unknown request code
//   /redirect  a redirect to /x and nothing else
//   /counter   a counter that lives as long as the library stays loaded
//   /together  waits (bounded) until a second request is inside the library at the same time
// It sets its status code and log text, which the host must ignore.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/isapi/isapi.h"

using namespace isapi;

namespace {

int counter = 0;
std::mutex insideLock;
std::condition_variable insideChanged;
int inside = 0;

void Write(EXTENSION_CONTROL_BLOCK* ecb, const std::string& text) {
  DWORD bytes = static_cast<DWORD>(text.size());
  ecb->WriteClient(ecb->ConnID, const_cast<char*>(text.data()), &bytes, 0);
}

void SendHeader(EXTENSION_CONTROL_BLOCK* ecb, const char* status, const char* headers) {
  ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_SEND_RESPONSE_HEADER, const_cast<char*>(status),
                             nullptr, reinterpret_cast<LPDWORD>(const_cast<char*>(headers)));
}

std::string Variable(EXTENSION_CONTROL_BLOCK* ecb, const char* name, DWORD capacity) {
  char buffer[512];
  std::memset(buffer, 'u', sizeof buffer);
  DWORD size = capacity;
  BOOL ok = ecb->GetServerVariable(ecb->ConnID, const_cast<char*>(name), buffer, &size);
  std::string text = std::string(ok ? "TRUE," : "FALSE,") + std::to_string(size) + ",";
  if (ok) return text + std::string(buffer, size > 0 ? size - 1 : 0);
  return text + (capacity > 0 && buffer[0] == '\0' ? "empty" : "untouched");
}

std::string BlockFields(EXTENSION_CONTROL_BLOCK* ecb) {
  bool logZero = true;
  for (char c : ecb->lpszLogData) logZero = logZero && c == '\0';
  return "cbSize=" + std::to_string(ecb->cbSize) + "\ndwVersion=" + std::to_string(ecb->dwVersion) +
         "\nconnid=" + (ecb->ConnID ? "set" : "null") +
         "\nstatus=" + std::to_string(ecb->dwHttpStatusCode) +
         "\nlogdata=" + (logZero ? "zero" : "set") + "\nmethod=" + ecb->lpszMethod +
         "\nquery=" + ecb->lpszQueryString + "\npathinfo=" + ecb->lpszPathInfo +
         "\npathtranslated=" + (ecb->lpszPathTranslated == ecb->lpszPathInfo ? "same" : "other") +
         "\ntotal=" + std::to_string(ecb->cbTotalBytes) +
         "\navailable=" + std::to_string(ecb->cbAvailable) +
         "\ndata=" + std::string(reinterpret_cast<char*>(ecb->lpbData), ecb->cbAvailable) +
         "\ndataend=" + (ecb->lpbData[ecb->cbAvailable] == 0 ? "nul" : "other") +
         "\ncontenttype=" + (ecb->lpszContentType ? "set" : "null") + "\n";
}

std::string Variables(EXTENSION_CONTROL_BLOCK* ecb) {
  const char* names[] = {"SCRIPT_NAME",        "REMOTE_HOST",          "REMOTE_USER",
                         "remote_addr",        "HTTP_X_FORWARDED_FOR", "ALL_HTTP",
                         "HTTP_AUTHORIZATION", "HTTP_COOKIE",          "CONTENT_LENGTH",
                         "CONTENT_TYPE",       "SERVER_PROTOCOL",      "QUERY_STRING",
                         "SERVER_NAME",        "SERVER_PORT",          "HTTP_ACCEPT"};
  std::string text;
  for (const char* name : names)
    text += std::string("var:") + name + "=" + Variable(ecb, name, 512) + "\n";
  text += "small:REMOTE_ADDR/5=" + Variable(ecb, "REMOTE_ADDR", 5) + "\n";
  text += "small:REMOTE_ADDR/10=" + Variable(ecb, "REMOTE_ADDR", 10) + "\n";
  return text;
}

// The rest of an announced body, in reads of at most 64 bytes; each read's result is kept.
std::string RestOfBody(EXTENSION_CONTROL_BLOCK* ecb) {
  std::string rest, reads;
  DWORD have = ecb->cbAvailable;
  for (int i = 0; i < 1000 && have < ecb->cbTotalBytes; ++i) {
    char buffer[64];
    DWORD size = std::min<DWORD>(sizeof buffer, ecb->cbTotalBytes - have);
    BOOL ok = ecb->ReadClient(ecb->ConnID, buffer, &size);
    reads += std::string(ok ? "TRUE," : "FALSE,") + std::to_string(size) + ";";
    if (!ok || size == 0) break;
    rest.append(buffer, size);
    have += size;
  }
  return "rest=" + rest + "\nreads=" + reads + "\n";
}

void Signal(const std::string& query) {
  if (query.rfind("signal=", 0) != 0) return;
  if (FILE* marker = std::fopen(query.substr(7).c_str(), "w")) std::fclose(marker);
}

void Report(EXTENSION_CONTROL_BLOCK* ecb) {
  std::string fields = BlockFields(ecb);
  Signal(ecb->lpszQueryString);
  SendHeader(ecb, nullptr, "Content-Type: text/plain\r\n\r\n");
  Write(ecb, fields);
  Write(ecb, Variables(ecb));
  Write(ecb, RestOfBody(ecb));
}

void Status(EXTENSION_CONTROL_BLOCK* ecb) {
  SendHeader(ecb, "404 Not Found", "X-A: 1\r\n\r\n");
  Write(ecb, "abc");
  Write(ecb, "def");
  DWORD size = 0;
  BOOL other =
      ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_DONE_WITH_SESSION, nullptr, &size, nullptr);
  Write(ecb, "code4=" + std::to_string(other));
}

void Together(EXTENSION_CONTROL_BLOCK* ecb) {
  std::unique_lock<std::mutex> hold(insideLock);
  ++inside;
  insideChanged.notify_all();
  bool together =
      insideChanged.wait_for(hold, std::chrono::seconds(30), [] { return inside >= 2; });
  hold.unlock();
  Write(ecb, std::string("HTTP/1.0 200 OK\r\n\r\n") + ecb->lpszQueryString +
                 (together ? " together" : " alone"));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL GetExtensionVersion(HSE_VERSION_INFO* pVer) {
  pVer->dwExtensionVersion = HSE_VERSION;
  std::strcpy(pVer->lpszExtensionDesc, "Host report");
  return kTrue;
}

extern "C" __attribute__((visibility("default"))) DWORD HttpExtensionProc(
    EXTENSION_CONTROL_BLOCK* ecb) {
  ++counter;
  std::string mode = ecb->lpszPathInfo;
  if (mode == "/status") {
    Status(ecb);
  } else if (mode == "/redirect") {
    ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_SEND_URL_REDIRECT_RESP, const_cast<char*>("/x"),
                               nullptr, nullptr);
  } else if (mode == "/counter") {
    Write(ecb, "HTTP/1.0 200 OK\r\n\r\ncounter=" + std::to_string(counter));
  } else if (mode == "/together") {
    Together(ecb);
  } else {
    Report(ecb);
  }
  ecb->dwHttpStatusCode = 500;
  std::strcpy(ecb->lpszLogData, "report extension");
  return HSE_STATUS_ERROR;  // the host does not look at the result
}
