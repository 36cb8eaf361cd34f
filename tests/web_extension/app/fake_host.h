// A small ISAPI host of the tests' own: it fills an EXTENSION_CONTROL_BLOCK for one request,
// answers the four callbacks from its fields and records every call, so a test can run an
// extension's request processing without a server.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/isapi/isapi.h"

namespace test_host {

class FakeHost {
 public:
  std::string method = "GET";
  std::string queryString;
  std::string pathInfo = "/";
  std::string pathTranslated;
  std::string body;            // the whole body the client sends
  isapi::DWORD preloaded = 0;  // cbAvailable
  bool announceWholeBody = true;
  isapi::DWORD totalBytes = 0;  // used when announceWholeBody is false
  std::map<std::string, std::string> serverVars;
  // Delivers at most this many bytes per ReadClient call (0: as many as asked).
  isapi::DWORD readLimit = 0;
  // Once the body is all delivered, ReadClient fails (a receive that failed) instead of
  // answering 0 bytes (a client that ended its side).
  bool failWhenEmpty = false;
  // Called at every ReadClient call before it answers, with the call's number from 1.
  std::function<void(int)> onRead;
  // Called first thing in every callback, with the callback's name.
  std::function<void(const char*)> onCall;

  // Records, in call order.
  std::vector<std::string> variablesAsked;
  std::vector<isapi::DWORD> readSizesAsked;
  std::vector<std::string> writes;
  int supportCalls = 0;

  isapi::EXTENSION_CONTROL_BLOCK ecb{};

  // Fills the block for this request; the host's texts stay owned by the host.
  isapi::EXTENSION_CONTROL_BLOCK& Block() {
    ecb = {};
    ecb.cbSize = 144;
    ecb.dwVersion = isapi::HSE_VERSION;
    ecb.ConnID = this;
    ecb.dwHttpStatusCode = 0;
    std::memset(ecb.lpszLogData, 'x', sizeof ecb.lpszLogData);
    ecb.lpszMethod = method.data();
    ecb.lpszQueryString = queryString.data();
    ecb.lpszPathInfo = pathInfo.data();
    ecb.lpszPathTranslated = pathTranslated.data();
    ecb.cbTotalBytes = announceWholeBody ? static_cast<isapi::DWORD>(body.size()) : totalBytes;
    ecb.cbAvailable = preloaded;
    ecb.lpbData = reinterpret_cast<unsigned char*>(body.data());
    ecb.lpszContentType = nullptr;
    ecb.GetServerVariable = &GetServerVariable;
    ecb.WriteClient = &WriteClient;
    ecb.ReadClient = &ReadClient;
    ecb.ServerSupportFunction = &ServerSupportFunction;
    readPos_ = preloaded;
    return ecb;
  }

  std::string Answer() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }

 private:
  static FakeHost& Of(isapi::HCONN conn) { return *static_cast<FakeHost*>(conn); }

  static isapi::BOOL GetServerVariable(isapi::HCONN conn, isapi::LPSTR name, isapi::LPVOID buffer,
                                       isapi::LPDWORD size) {
    FakeHost& host = Of(conn);
    if (host.onCall) host.onCall("GetServerVariable");
    std::lock_guard<std::mutex> lock(host.mutex_);
    host.variablesAsked.emplace_back(name);
    auto it = host.serverVars.find(name);
    if (it == host.serverVars.end() || it->second.size() + 1 > *size) return isapi::kFalse;
    std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    *size = static_cast<isapi::DWORD>(it->second.size() + 1);
    return isapi::kTrue;
  }

  static isapi::BOOL WriteClient(isapi::HCONN conn, isapi::LPVOID buffer, isapi::LPDWORD bytes,
                                 isapi::DWORD) {
    FakeHost& host = Of(conn);
    if (host.onCall) host.onCall("WriteClient");
    std::lock_guard<std::mutex> lock(host.mutex_);
    host.writes.emplace_back(static_cast<const char*>(buffer), *bytes);
    return isapi::kTrue;
  }

  static isapi::BOOL ReadClient(isapi::HCONN conn, isapi::LPVOID buffer, isapi::LPDWORD size) {
    FakeHost& host = Of(conn);
    if (host.onCall) host.onCall("ReadClient");
    int call = 0;
    {
      std::lock_guard<std::mutex> lock(host.mutex_);
      host.readSizesAsked.push_back(*size);
      call = static_cast<int>(host.readSizesAsked.size());
    }
    if (host.onRead) host.onRead(call);
    std::size_t left = host.readPos_ < host.body.size() ? host.body.size() - host.readPos_ : 0;
    if (left == 0 && host.failWhenEmpty) {
      *size = 0;
      return isapi::kFalse;
    }
    std::size_t n = std::min<std::size_t>(*size, left);
    if (host.readLimit != 0) n = std::min<std::size_t>(n, host.readLimit);
    std::memcpy(buffer, host.body.data() + host.readPos_, n);
    host.readPos_ += n;
    *size = static_cast<isapi::DWORD>(n);
    return isapi::kTrue;
  }

  static isapi::BOOL ServerSupportFunction(isapi::HCONN conn, isapi::DWORD, isapi::LPVOID,
                                           isapi::LPDWORD, isapi::LPDWORD) {
    Of(conn).supportCalls++;
    return isapi::kFalse;
  }

  std::mutex mutex_;
  std::size_t readPos_ = 0;
};

// The page of an answer framed as "HTTP/1.0 200 OK" with its three header lines; empty
// when the answer is framed otherwise.
inline std::string PageOf(const std::string& answer) {
  std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

}  // namespace test_host
