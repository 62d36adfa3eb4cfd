// Control bars and the bars they dock in. A control bar is a child of its
// frame's dock bar (or of a floating frame's); the dock bar is as thick as
// its thickest visible bar and lays its bars out one after the other.
#pragma once

#include <vector>

#include "ui/classlib/dc.h"
#include "ui/classlib/frame_wnd.h"

class CDockBar;

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)

 public:
  // Leaves its dock bar, which may outlive it.
  ~CControlBar() override;
  // Made as a child of the frame; DockControlBar places it.
  virtual BOOL Create(CFrameWnd* frame, DWORD barStyle, UINT id, LPCSTR title = nullptr);
  // The bar's size when docked horizontally (`horz`) or vertically.
  virtual SIZE CalcFixedLayout(BOOL stretch, BOOL horz);
  // Called by the dock bar after it placed the bar.
  virtual void OnBarPlaced() {}

  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD style) { m_dwStyle = style; }
  BOOL IsFloating() const { return (m_dwStyle & CBRS_FLOATING) != 0; }
  BOOL IsHorzDocked() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0; }
  CFrameWnd* GetDockingFrame() const { return m_pDockSite; }
  CDockBar* GetDockBar() const { return m_pDockBar; }
  // The frame the bar sits in: its floating frame, or the docking frame.
  CWnd* GetParentFrame() const;

  // Commands the bar does not handle go to its frame.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CFrameWnd* m_pDockSite = nullptr;
  CDockBar* m_pDockBar = nullptr;

 protected:
  virtual void Draw(CDC*) {}
  DWORD m_dwStyle = 0;
};

class CDockBar : public CControlBar {
  DECLARE_DYNAMIC(CDockBar)

 public:
  // Its bars no longer point at it.
  ~CDockBar() override;
  // Made as the frame's (or floating frame's) child with a dock bar id;
  // the id decides the edge.
  BOOL CreateDockBar(CWnd* parent, UINT id, CFrameWnd* dockSite);
  void AddBar(CControlBar* bar);
  void RemoveBar(CControlBar* bar);
  const std::vector<CControlBar*>& GetBars() const { return m_bars; }
  // The thickness of the dock bar: 0 when no bar in it is visible.
  SIZE CalcFixedLayout(BOOL stretch, BOOL horz) override;
  // Places the visible bars in the client area.
  virtual void LayoutBars();
  UINT GetDockId() const { return m_id; }
  DWORD GetAlign() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 protected:
  std::vector<CControlBar*> m_bars;
  UINT m_id = 0;
};

// The frame of a floating bar: a small tool window with a dock bar inside,
// made with new by the frame and deleted with its window.
class CMiniDockFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CMiniDockFrameWnd)

 public:
  virtual BOOL Create(CFrameWnd* dockSite, const RECT& rect);
  // Takes the bar and sizes the frame around it.
  virtual void AddBar(CControlBar* bar);
  CDockBar& GetDockBar() { return m_wndDockBar; }
  CFrameWnd* GetDockSite() const { return m_pDockSite; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 protected:
  // The window class of the frame; derived frames register their own.
  virtual LPCSTR GetFrameClassName() const;
  CDockBar m_wndDockBar;
  CFrameWnd* m_pDockSite = nullptr;
};
