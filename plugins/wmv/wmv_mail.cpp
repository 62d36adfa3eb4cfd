/*
 * Hands a file to the user's mail program through simple MAPI, with the library loaded just for
 * this one call.
 */
#include "plugins/wmv/wmv_mail.h"

#include <cstring>
#include <string>

#include "platform/library.h"
#include "platform/mapi/mapi.h"

namespace {

template <typename Function>
Function Find(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(GetProcAddress(library, name));
}

}  // namespace

bool WmvSendByMail(HWND owner, const char* path, const char* library) {
  HMODULE module = LoadLibraryA(library);
  if (!module) return false;
  auto sendMail = Find<LPMAPISENDMAIL>(module, "MAPISendMail");
  if (!sendMail) {
    FreeLibrary(module);
    return false;
  }
  auto logon = Find<LPMAPILOGON>(module, "MAPILogon");
  auto logoff = Find<LPMAPILOGOFF>(module, "MAPILogoff");
  const auto window = reinterpret_cast<ULONG_PTR>(owner);
  LHANDLE session = 0;
  // The logon result is not checked: with session 0, MAPISendMail makes a session of its own for
  // the call.
  if (logon) logon(window, nullptr, nullptr, 0, 0, &session);
  // The MAPI structure wants a non-const path, so it points into this copy, which outlives the
  // call.
  std::string file = path ? path : "";
  MapiFileDesc attachment{};
  attachment.lpszPathName = file.data();
  MapiMessage message{};
  message.nFileCount = 1;
  message.lpFiles = &attachment;
  const ULONG result = sendMail(session, window, &message, MAPI_DIALOG, 0);
  if (logoff) logoff(session, window, 0, 0);
  FreeLibrary(module);
  return result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT;
}
