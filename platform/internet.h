// The internet calls the program makes for HTTP: a session handle, a
// connection to a host and port, requests on it whose whole answer is
// fetched by the send and then read out, and the URL splitter. Over libcurl:
// only http and https (also for redirects, at most five), certificates of
// https verified. Closing a handle, from any thread, aborts the transfer of
// that handle and of every handle made from it at once.
//
// The machine always counts as connected by LAN; dialling fails.
#pragma once

#include "platform/types.h"

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_SERVICE_HTTP 3

#define INTERNET_FLAG_SECURE 0x00800000
#define INTERNET_FLAG_RELOAD 0x80000000
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_CONNECT_RETRIES 3
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
// This layer's own option (a DWORD): the largest answer body a request
// keeps; a longer one fails the send. 0 is no limit.
#define VR_INTERNET_OPTION_MAX_RESPONSE 0x7F000001

#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_RAW_HEADERS_CRLF 22
#define HTTP_QUERY_FLAG_NUMBER 0x20000000

#define HTTP_ADDREQ_FLAG_ADD 0x20000000
#define HTTP_ADDREQ_FLAG_REPLACE 0x80000000

#define ICU_ESCAPE 0x80000000
#define ICU_DECODE 0x10000000

#define INTERNET_CONNECTION_MODEM 0x01
#define INTERNET_CONNECTION_LAN 0x02
#define INTERNET_RAS_INSTALLED 0x10
#define INTERNET_CONNECTION_OFFLINE 0x20

#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_HTTP_REDIRECT_FAILED 12156L
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157L

typedef enum {
  INTERNET_SCHEME_UNKNOWN = -1,
  INTERNET_SCHEME_DEFAULT = 0,
  INTERNET_SCHEME_FTP = 1,
  INTERNET_SCHEME_GOPHER = 2,
  INTERNET_SCHEME_HTTP = 3,
  INTERNET_SCHEME_HTTPS = 4,
  INTERNET_SCHEME_FILE = 5,
} INTERNET_SCHEME;

// A part is asked for by a buffer with its size (copied, terminated; the
// length becomes the characters copied) or by a null buffer with a non-zero
// length (then it points into the URL with the part's length).
typedef struct {
  DWORD dwStructSize;
  LPSTR lpszScheme;
  DWORD dwSchemeLength;
  INTERNET_SCHEME nScheme;
  LPSTR lpszHostName;
  DWORD dwHostNameLength;
  INTERNET_PORT nPort;
  LPSTR lpszUserName;
  DWORD dwUserNameLength;
  LPSTR lpszPassword;
  DWORD dwPasswordLength;
  LPSTR lpszUrlPath;
  DWORD dwUrlPathLength;
  LPSTR lpszExtraInfo;
  DWORD dwExtraInfoLength;
} URL_COMPONENTSA;

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);
HINTERNET InternetConnectA(HINTERNET internet, LPCSTR server, INTERNET_PORT port, LPCSTR user, LPCSTR password,
                           DWORD service, DWORD flags, DWORD_PTR context);
// acceptTypes: a null-ended list, or null.
HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR path, LPCSTR version, LPCSTR referrer,
                           LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Header lines ended by CR LF; length -1 for a terminated text.
BOOL HttpAddRequestHeadersA(HINTERNET request, LPCSTR headers, DWORD length, DWORD modifiers);
// Sends the request and fetches the whole answer (status, headers, body).
BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID body, DWORD bodyLength);
BOOL InternetQueryDataAvailable(HINTERNET request, DWORD* available, DWORD flags, DWORD_PTR context);
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD size, DWORD* read);
// HTTP_QUERY_STATUS_CODE (with HTTP_QUERY_FLAG_NUMBER a DWORD) or
// HTTP_QUERY_RAW_HEADERS_CRLF; *length in bytes, the size needed when the
// buffer is too small (ERROR_INSUFFICIENT_BUFFER).
BOOL HttpQueryInfoA(HINTERNET request, DWORD info, LPVOID buffer, DWORD* length, DWORD* index);
// length 0: the URL is terminated.
BOOL InternetCrackUrlA(LPCSTR url, DWORD length, DWORD flags, URL_COMPONENTSA* parts);
// A null handle sets the process default of the option.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID value, DWORD size);
BOOL InternetCloseHandle(HINTERNET handle);
BOOL InternetGetConnectedState(DWORD* flags, DWORD reserved);
BOOL InternetAutodial(DWORD flags, void* parentWindow);
BOOL InternetAutodialHangup(DWORD reserved);
