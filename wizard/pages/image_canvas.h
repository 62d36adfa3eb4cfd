// The Image Configuration page's picture: a fitted picture view that shows
// two rotate buttons while the pointer rests on it, offers the page's
// context menu on a right click and switches the hot spot on where the
// picture is double-clicked. The buttons' and the menu's commands go to the
// page, as every framework window passes on commands it does not handle.
#pragma once

#include "wizard/canvas/tool_server_preview.h"

class CImageConfigPage;

class CImageCanvas : public CToolServerPreview {
  DECLARE_DYNAMIC(CImageCanvas)

 public:
  // The rotate buttons: their size and their places in the canvas.
  static constexpr int kButtonSize = 34;
  static constexpr int kCounterClockwiseLeft = 10;
  static constexpr int kClockwiseLeft = 44;
  static constexpr int kButtonTop = 10;
  // The context menu: this sub-menu of the Advanced menu.
  static constexpr int kContextMenu = 7;

  CImageCanvas();
  ~CImageCanvas() override;

  // Makes the window (the framework's window procedure takes it over once
  // made) and its two hidden rotate buttons.
  BOOL Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetOwner(CImageConfigPage* owner) { m_owner = owner; }
  // The rotate buttons may show (while the page shows); switching them off
  // hides them.
  void EnableHoverButtons(BOOL on);
  BOOL AreHoverButtonsEnabled() const { return m_hoverEnabled; }
  BOOL AreButtonsShown() const { return m_buttonsShown; }
  // Attaching a tool hides the buttons.
  BOOL SetTool(CCanvasTool* tool) override;
  // The picture must be rendered again (the tool's marker went).
  void MarkForRendering() { m_dirty = TRUE; }

 protected:
  BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void CreateButtons();
  void ShowButtons(BOOL show);
  void OnMouseHover();
  void OnMouseLeave();
  void OnDoubleClick(UINT keyFlags, POINT point);
  void OnContextMenu(POINT point);

  CImageConfigPage* m_owner = nullptr;
  BOOL m_hoverEnabled = FALSE;
  BOOL m_tracking = FALSE;
  BOOL m_buttonsShown = FALSE;
};
