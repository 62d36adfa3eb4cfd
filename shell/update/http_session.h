// One HTTP request at a time over the shared internet session: the request
// is sent, the whole answer read into the response buffer (NUL-terminated)
// and the status checked. Only http and https URLs are asked for; a URL
// without a scheme is taken as http.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/internet.h"

class CHttpSession {
 public:
  // The largest answer body read; a longer answer fails the request.
  static constexpr DWORD kMaxResponse = 1 << 20;

  CHttpSession() = default;
  virtual ~CHttpSession();
  CHttpSession(const CHttpSession&) = delete;
  CHttpSession& operator=(const CHttpSession&) = delete;

  // The answer's raw header lines into the buffer (size in bytes).
  virtual BOOL QueryRawHeaders(char* buffer, DWORD* size);
  // acceptMask: 1 text, 2 audio, 4 image, 8 video, 16 application (0: any).
  virtual BOOL Request(const char* url, const char* verb, int acceptMask, DWORD flags, const void* body,
                       DWORD bodyLength, const char* contentType, const char* user, const char* password);
  // The same with the caller's header lines instead of Accept and
  // Content-Type.
  virtual BOOL RequestRaw(const char* url, const char* verb, DWORD flags, const char* headers, const void* body,
                          DWORD bodyLength, const char* user, const char* password);
  // Writes the answer body to the file (replacing it).
  virtual BOOL SaveResponse(const char* path);

  // Options go to the handle they belong to; the rest are process defaults.
  BOOL SetOption(DWORD option, DWORD value);
  void Close();

  const char* GetResponse() const { return m_response.empty() ? nullptr : m_response.data(); }
  // Bytes of the answer body, without the terminator.
  DWORD GetResponseLength() const { return m_length; }
  DWORD GetStatus() const { return m_status; }

  // "Accept: text/*, image/*" for a mask of 5.
  static std::string AcceptHeader(int acceptMask);

 private:
  BOOL Send(const char* url, const char* verb, DWORD flags, const std::string& headers, const void* body,
            DWORD bodyLength, const char* user, const char* password);
  BOOL ReadResponse();
  void CloseRequest();
  // Frees the answer and closes both handles.
  void Fail();

  HINTERNET m_connection = nullptr;
  HINTERNET m_request = nullptr;
  bool m_linked = false;
  std::vector<char> m_response;
  DWORD m_length = 0;
  DWORD m_status = 0;
  // Options of the connection and the request, applied when they are made.
  std::vector<std::pair<DWORD, DWORD>> m_connectionOptions, m_requestOptions;
};
