// The ISAPI 2.0 extension interface as published, with the published widths on every
// platform: DWORD is 32 bits unsigned, BOOL 32 bits signed, the connection handle and the
// texts are pointers. Shared by the server's extension host and by every extension.
#pragma once

#include <cstddef>
#include <cstdint>

namespace isapi {

using DWORD = uint32_t;
using BOOL = int32_t;
using HCONN = void*;
using LPSTR = char*;
using LPBYTE = unsigned char*;
using LPVOID = void*;
using LPDWORD = DWORD*;

inline constexpr BOOL kTrue = 1;
inline constexpr BOOL kFalse = 0;

inline constexpr DWORD HSE_VERSION_MAJOR = 2;
inline constexpr DWORD HSE_VERSION_MINOR = 0;
// MAKELONG(minor, major): the major version in the high word.
inline constexpr DWORD HSE_VERSION = (HSE_VERSION_MAJOR << 16) | HSE_VERSION_MINOR;

inline constexpr std::size_t HSE_LOG_BUFFER_LEN = 80;
inline constexpr std::size_t HSE_MAX_EXT_DLL_NAME_LEN = 256;

// Results of HttpExtensionProc.
inline constexpr DWORD HSE_STATUS_SUCCESS = 1;
inline constexpr DWORD HSE_STATUS_SUCCESS_AND_KEEP_CONN = 2;
inline constexpr DWORD HSE_STATUS_PENDING = 3;
inline constexpr DWORD HSE_STATUS_ERROR = 4;

// Request codes of ServerSupportFunction.
inline constexpr DWORD HSE_REQ_SEND_URL_REDIRECT_RESP = 1;
inline constexpr DWORD HSE_REQ_SEND_URL = 2;
inline constexpr DWORD HSE_REQ_SEND_RESPONSE_HEADER = 3;
inline constexpr DWORD HSE_REQ_DONE_WITH_SESSION = 4;

struct HSE_VERSION_INFO {
  DWORD dwExtensionVersion;
  char lpszExtensionDesc[HSE_MAX_EXT_DLL_NAME_LEN];
};

struct EXTENSION_CONTROL_BLOCK {
  DWORD cbSize;
  DWORD dwVersion;
  HCONN ConnID;
  DWORD dwHttpStatusCode;
  char lpszLogData[HSE_LOG_BUFFER_LEN];
  LPSTR lpszMethod;
  LPSTR lpszQueryString;
  LPSTR lpszPathInfo;
  LPSTR lpszPathTranslated;
  DWORD cbTotalBytes;
  DWORD cbAvailable;
  LPBYTE lpbData;
  LPSTR lpszContentType;
  BOOL (*GetServerVariable)(HCONN hConn, LPSTR lpszVariableName, LPVOID lpvBuffer,
                            LPDWORD lpdwSize);
  BOOL (*WriteClient)(HCONN ConnID, LPVOID Buffer, LPDWORD lpdwBytes, DWORD dwReserved);
  BOOL (*ReadClient)(HCONN ConnID, LPVOID lpvBuffer, LPDWORD lpdwSize);
  BOOL (*ServerSupportFunction)(HCONN hConn, DWORD dwHSERequest, LPVOID lpvBuffer,
                                LPDWORD lpdwSize, LPDWORD lpdwDataType);
};

static_assert(sizeof(HSE_VERSION_INFO) == 260);
static_assert(sizeof(void*) != 8 || sizeof(EXTENSION_CONTROL_BLOCK) == 192);
static_assert(sizeof(void*) != 8 || offsetof(EXTENSION_CONTROL_BLOCK, ConnID) == 8);
static_assert(sizeof(void*) != 8 || offsetof(EXTENSION_CONTROL_BLOCK, dwHttpStatusCode) == 16);
static_assert(sizeof(void*) != 8 || offsetof(EXTENSION_CONTROL_BLOCK, lpszLogData) == 20);
static_assert(sizeof(void*) != 8 || offsetof(EXTENSION_CONTROL_BLOCK, lpszMethod) == 104);
static_assert(sizeof(void*) != 8 || offsetof(EXTENSION_CONTROL_BLOCK, cbTotalBytes) == 136);
static_assert(sizeof(void*) != 8 || offsetof(EXTENSION_CONTROL_BLOCK, lpbData) == 144);
static_assert(sizeof(void*) != 8 || offsetof(EXTENSION_CONTROL_BLOCK, GetServerVariable) == 160);
static_assert(sizeof(void*) != 8 || offsetof(EXTENSION_CONTROL_BLOCK, ServerSupportFunction) == 184);

// The two entry points an extension exports, by these exact names.
using GetExtensionVersionFn = BOOL (*)(HSE_VERSION_INFO* pVer);
using HttpExtensionProcFn = DWORD (*)(EXTENSION_CONTROL_BLOCK* pECB);
inline constexpr const char* kGetExtensionVersionName = "GetExtensionVersion";
inline constexpr const char* kHttpExtensionProcName = "HttpExtensionProc";

}  // namespace isapi
