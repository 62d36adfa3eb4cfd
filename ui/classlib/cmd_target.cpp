/*
 * Finds the handler of a command, state update or notification in the message maps and calls it.
 * OnCmdMsg turns its id and code into the message and code the tables use, FindMessageEntry
 * searches from the object's own class towards its bases, and CallHandler picks the member pointer
 * by the entry's signature.
 */
#include "ui/classlib/cmd_target.h"

#include "ui/classlib/cmd_ui.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The end entry stops the scan of this table, and the null base function below stops the walk
  // through the classes.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, AFX_PMSG{.vv = nullptr}}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// The first match wins, so a derived class's entry hides its base's. Id ranges include both ends.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage != message || e->nCode != code) continue;
      if (id >= e->nID && id <= e->nLastID) return e;
    }
  }
  return nullptr;
}

// nSig must name the union member that was stored. Only lwl handlers return a result here; notify
// handlers answer through pResult.
LRESULT CCmdTarget::CallHandler(const AFX_MSGMAP_ENTRY& entry, UINT id, void* extra, WPARAM wParam, LPARAM lParam) {
  switch (entry.nSig) {
    case AfxSig_vv:
      (this->*entry.pfn.vv)();
      return 0;
    case AfxSig_vw:
      (this->*entry.pfn.vw)(id);
      return 0;
    case AfxSig_cmdui:
      (this->*entry.pfn.cmdui)(static_cast<CCmdUI*>(extra));
      return 0;
    case AfxSig_notify: {
      auto* notify = static_cast<AFX_NOTIFY*>(extra);
      (this->*entry.pfn.notify)(notify->pNMHDR, notify->pResult);
      return 0;
    }
    case AfxSig_lwl:
      return (this->*entry.pfn.lwl)(wParam, lParam);
    default:
      return 0;
  }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT message = WM_COMMAND;
  UINT code = static_cast<UINT>(nCode);
  if (HIWORD(static_cast<UINT>(nCode)) == WM_NOTIFY && nCode != static_cast<int>(CN_UPDATE_COMMAND_UI)) {
    message = WM_NOTIFY;
    // Sign-extends the 16-bit code to match the tables: NM_CLICK (-2) arrives as 0xFFFE and
    // becomes 0xFFFFFFFE.
    code = static_cast<UINT>(static_cast<int>(static_cast<short>(LOWORD(static_cast<UINT>(nCode)))));
  }
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message, code, nID);
  if (!entry) return FALSE;
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    pHandlerInfo->pmf = entry->pfn;
    return TRUE;
  }
  if (code == CN_UPDATE_COMMAND_UI) static_cast<CCmdUI*>(pExtra)->m_bEnableChanged = TRUE;
  CallHandler(*entry, nID, pExtra, 0, 0);
  return TRUE;
}
