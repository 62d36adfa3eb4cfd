// Frame windows: a frame holds a view (the child with id AFX_IDW_PANE_FIRST)
// and up to four dock bars along its edges, laid out by RecalcLayout: the
// top and bottom bars take the whole width, the left and right ones the
// height between them, and the view the rest.
#pragma once

#include "ui/classlib/wnd.h"

class CControlBar;
class CDockBar;
class CView;

constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// Control bar styles: the edges a bar may dock at, and where it is.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_GRIPPER = 0x00400000;

// The class name every frame, view and bar of the library is made with.
LPCSTR AfxFrameWndClass();

class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)

 public:
  // Creation: PreCreateWindow may change the creation record first.
  virtual BOOL PreCreateWindow(CREATESTRUCTA& create);
  BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent = nullptr);

  // Makes the dock bars of the edges in `align` (CBRS_ALIGN_*).
  void EnableDocking(DWORD align);
  CDockBar* GetDockBar(UINT id) const;
  // Docks a bar (a child of this frame) at the dock bar `dockBarId`.
  void DockControlBar(CControlBar* bar, UINT dockBarId);
  // Moves a bar into a floating frame of m_pFloatingFrameClass at a point
  // of the screen.
  void FloatControlBar(CControlBar* bar, POINT screenPoint);
  void ShowControlBar(CControlBar* bar, BOOL show);

  // The dock bar object EnableDocking makes for an edge (deleted with its
  // window).
  virtual CDockBar* NewDockBar();

  // In context-help mode a click asks for help on what it hits; the frame's
  // windows leave their messages to the help mode meanwhile.
  BOOL IsContextHelpMode() const { return m_helpMode; }
  void SetContextHelpMode(BOOL helpMode) { m_helpMode = helpMode; }

  void SetActiveView(CView* view) { m_pViewActive = view; }
  CView* GetActiveView() const { return m_pViewActive; }

  // Places the dock bars and the view in the client area.
  virtual void RecalcLayout();
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The class the floating frames are made of (a CMiniDockFrameWnd).
  const CRuntimeClass* m_pFloatingFrameClass = nullptr;

 protected:
  CView* m_pViewActive = nullptr;
  bool m_inRecalc = false;
  BOOL m_helpMode = FALSE;
};
