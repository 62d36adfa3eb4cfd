// Message maps and command routing. A class lists the messages and
// commands it handles in a table (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP);
// lookups walk from the object's own table to its bases'. Commands go
// through OnCmdMsg, which a window overrides to pass them on (to its frame,
// the application) when it has no handler itself.
#pragma once

#include "platform/win/win.h"
#include "ui/classlib/object.h"

class CCmdTarget;
class CCmdUI;
class CWnd;

// How a handler is called.
enum AfxSig {
  AfxSig_end = 0,
  AfxSig_vv,      // void (): commands and control notifications
  AfxSig_vw,      // void (UINT id): command ranges
  AfxSig_cmdui,   // void (CCmdUI*): command state updates
  AfxSig_notify,  // void (NMHDR*, LRESULT*): WM_NOTIFY
  AfxSig_lwl,     // LRESULT (WPARAM, LPARAM): any message
};

// A handler, read through the member of its signature.
union AFX_PMSG {
  void (CCmdTarget::*vv)();
  void (CCmdTarget::*vw)(UINT);
  void (CCmdTarget::*cmdui)(CCmdUI*);
  void (CCmdTarget::*notify)(NMHDR*, LRESULT*);
  LRESULT (CCmdTarget::*lwl)(WPARAM, LPARAM);
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND, WM_NOTIFY, or another message
  UINT nCode;     // notification code, or CN_UPDATE_COMMAND_UI
  UINT nID;       // first control or command id
  UINT nLastID;   // last id of a range
  AfxSig nSig;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The code of a command's state update, routed like the command itself.
constexpr UINT CN_COMMAND = 0;
constexpr UINT CN_UPDATE_COMMAND_UI = static_cast<UINT>(-1);
// Sent to a dialog (and its owner's frame) when its modal loop is idle;
// wParam MSGF_DIALOGBOX, lParam the count of idle turns.
constexpr UINT WM_KICKIDLE = 0x036A;
// Asks a window to bring the state of its command controls up to date
// (wParam non-zero: from the idle turn).
constexpr UINT WM_IDLEUPDATECMDUI = 0x0364;
constexpr WPARAM MSGF_DIALOGBOX = 0;

// What a handler found by OnCmdMsg is, when the caller only asks (pExtra of
// a CN_COMMAND lookup).
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

#define DECLARE_MESSAGE_MAP()                   \
 public:                                        \
  static const AFX_MSGMAP* GetThisMessageMap(); \
                                                \
 protected:                                     \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                    \
  {                                                                          \
    0, 0, 0, 0, AfxSig_end, AFX_PMSG { .vv = nullptr }                       \
  }                                                                          \
  }                                                                          \
  ;                                                                          \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                               \
  }

#define AFX_HANDLER_(kind, type, fn) \
  AFX_PMSG { .kind = static_cast<type>(&fn) }
#define ON_COMMAND(id, fn) \
  {WM_COMMAND,             \
   CN_COMMAND,             \
   static_cast<UINT>(id),  \
   static_cast<UINT>(id),  \
   AfxSig_vv,              \
   AFX_HANDLER_(vv, void(CCmdTarget::*)(), fn)},
#define ON_COMMAND_RANGE(first, last, fn) \
  {WM_COMMAND,                            \
   CN_COMMAND,                            \
   static_cast<UINT>(first),              \
   static_cast<UINT>(last),               \
   AfxSig_vw,                             \
   AFX_HANDLER_(vw, void(CCmdTarget::*)(UINT), fn)},
#define ON_UPDATE_COMMAND_UI(id, fn) \
  {WM_COMMAND,                       \
   CN_UPDATE_COMMAND_UI,             \
   static_cast<UINT>(id),            \
   static_cast<UINT>(id),            \
   AfxSig_cmdui,                     \
   AFX_HANDLER_(cmdui, void(CCmdTarget::*)(CCmdUI*), fn)},
#define ON_CONTROL(code, id, fn) \
  {WM_COMMAND,                   \
   static_cast<UINT>(code),      \
   static_cast<UINT>(id),        \
   static_cast<UINT>(id),        \
   AfxSig_vv,                    \
   AFX_HANDLER_(vv, void(CCmdTarget::*)(), fn)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_NOTIFY(code, id, fn) \
  {WM_NOTIFY,                   \
   static_cast<UINT>(code),     \
   static_cast<UINT>(id),       \
   static_cast<UINT>(id),       \
   AfxSig_notify,               \
   AFX_HANDLER_(notify, void(CCmdTarget::*)(NMHDR*, LRESULT*), fn)},
#define ON_MESSAGE(message, fn) \
  {static_cast<UINT>(message), 0, 0, 0, AfxSig_lwl, AFX_HANDLER_(lwl, LRESULT(CCmdTarget::*)(WPARAM, LPARAM), fn)},

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Finds and calls the handler of a command (nCode CN_COMMAND, or a control
  // notification), a state update (CN_UPDATE_COMMAND_UI, pExtra the
  // CCmdUI) or a notification (WM_NOTIFY codes are passed as
  // MAKELONG(code, WM_NOTIFY), pExtra an AFX_NOTIFY). With pHandlerInfo the
  // handler is only looked up. True when there is one.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  static const AFX_MSGMAP* GetThisMessageMap();

 protected:
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The entry of the tables for a message, code and id; null when none.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);
  // Calls a handler with the arguments of its signature.
  LRESULT CallHandler(const AFX_MSGMAP_ENTRY& entry, UINT id, void* extra, WPARAM wParam, LPARAM lParam);
};

struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};
