// A dockable bar whose thickness the user sets by dragging its splitter
// edge (the edge towards the frame's centre). A gripper carries three
// small buttons: close, options and help. The right button on the gripper
// opens the bar's properties.
#pragma once

#include <memory>
#include <vector>

#include "shell/framework/drag_line.h"
#include "shell/framework/taf_button.h"
#include "shell/framework/taf_docking_page.h"
#include "ui/classlib/control_bar.h"

// The bar's commands, sent by its buttons.
constexpr UINT ID_TAFBAR_PROPERTIES = 3047;
constexpr UINT ID_TAFBAR_CLOSE = 3048;
constexpr UINT ID_TAFBAR_HELP = 3049;

class CTAFOptionsSheet;

class CTAFResizingCtrlBar : public CControlBar {
  DECLARE_DYNAMIC(CTAFResizingCtrlBar)

 public:
  BOOL Create(CFrameWnd* frame, DWORD barStyle, UINT id, LPCSTR title = nullptr) override;

  // The thickness docked at the top or bottom (height) and at the left or
  // right (width), and the client size when floating.
  void SetDockedSize(int horzHeight, int vertWidth);
  int GetHorzHeight() const { return m_horzHeight; }
  int GetVertWidth() const { return m_vertWidth; }
  void SetFloatSize(SIZE size) { m_floatSize = size; }
  void SetMinThickness(int thickness) { m_minThickness = thickness; }
  void SetHelpId(UINT id) { m_helpId = id; }
  UINT GetHelpId() const { return m_helpId; }

  SIZE CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnBarPlaced() override;

  // The gripper and splitter edge in client coordinates (empty when floating).
  RECT GetGripperRect() const;
  RECT GetSplitterRect() const;
  CTAFButton& GetButton(UINT command);
  const TAFDockingOptions& GetDockingOptions() const { return m_dockingOptions; }
  void SetDockingOptions(const TAFDockingOptions& options) { m_dockingOptions = options; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr int kGripper = 15;
  static constexpr int kSplitter = 5;
  static constexpr int kButton = 11;

 protected:
  // Opens the properties in an options sheet; TRUE when they were accepted.
  virtual BOOL OnProperties();
  // Adds the bar's pages (the docking page here) to the sheet, keeping them
  // in `pages`; FALSE: the bar has no properties to show.
  virtual BOOL AddPropertyPages(CTAFOptionsSheet& sheet, std::vector<std::unique_ptr<CTUITabPage>>& pages);
  virtual void OnCloseBar();
  virtual void OnHelp();
  void Draw(CDC* dc) override;
  void PlaceButtons();
  void BeginDrag(POINT point);
  void TrackDrag(POINT point);
  void EndDrag(POINT point, bool apply);
  // The drag line for a move of `moved` pixels, in the frame's client area.
  RECT DragLineRect(int moved) const;
  // The distance dragged along the bar's axis, towards the frame's centre
  // counting as growing.
  int GrowthOf(POINT point) const;
  int Thickness() const { return IsHorzDocked() ? m_horzHeight : m_vertWidth; }

  int m_horzHeight = kDefaultThickness;
  int m_vertWidth = kDefaultThickness;
  SIZE m_floatSize{kDefaultThickness, kDefaultThickness};
  int m_minThickness = kGripper + kSplitter;
  UINT m_helpId = 0;
  TAFDockingOptions m_dockingOptions;
  CTAFButton m_close;
  CTAFButton m_options;
  CTAFButton m_help;
  CTAFDragLine m_dragLine;
  bool m_dragging = false;
  POINT m_dragStart{};
  static constexpr int kDefaultThickness = 100;
};
