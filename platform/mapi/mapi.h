// The simple mail interface: a program hands a message (here, files to
// attach) to the desktop's mail program through MAPISendMail, exported by
// MAPI32.dll beside the program, which the program loads by name.
#pragma once

#include "platform/types.h"

typedef ULONG_PTR LHANDLE;
typedef ULONG FLAGS;

struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  LPSTR lpszPathName;
  LPSTR lpszFileName;
  void* lpFileType;
};

struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass;
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  void* lpEntryID;
};

struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  MapiRecipDesc* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc* lpRecips;
  ULONG nFileCount;
  MapiFileDesc* lpFiles;
};

#define SUCCESS_SUCCESS 0
#define MAPI_USER_ABORT 1
#define MAPI_E_FAILURE 2
#define MAPI_E_ATTACHMENT_NOT_FOUND 11

#define MAPI_LOGON_UI 0x00000001
#define MAPI_NEW_SESSION 0x00000002
#define MAPI_DIALOG 0x00000008

// Composes a message in the desktop's mail program ("xdg-email", or the
// program named by the environment value VR_XDG_EMAIL) with the message's
// files attached, by their absolute paths. Waits up to 10 s for that
// program: SUCCESS_SUCCESS when it ended with 0 or still runs (the user is
// writing), MAPI_E_ATTACHMENT_NOT_FOUND for a missing file, MAPI_E_FAILURE
// otherwise.
typedef ULONG (*LPMAPISENDMAIL)(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags, ULONG reserved);
typedef ULONG (*LPMAPILOGON)(ULONG_PTR uiParam, LPSTR profileName, LPSTR password, FLAGS flags, ULONG reserved,
                             LHANDLE* session);
typedef ULONG (*LPMAPILOGOFF)(LHANDLE session, ULONG_PTR uiParam, FLAGS flags, ULONG reserved);
