// A scrolling grid of numbered items with a transition marker after each:
// layout and scrolling, the selection with its Shift anchor, the current
// element, mouse, wheel and keys, the rubber band, dragging items to a new
// place with an auto-scroll at the edges, and files dropped from the
// desktop. What an item looks like and what the item operations do belong
// to a derived class.
#pragma once

#include "core/string.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/taf_wnd.h"
#include "show/change_listener.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/tui/tui_controls.h"
#include "wizard/storyboard/storyboard_geometry.h"
#include "wizard/storyboard/storyboard_selection.h"

class ClStringList;

// The program's main window when there is one, else `fallback`: the owner
// of error boxes about the project.
HWND MainWindowOr(HWND fallback);

class CStoryboardWnd : public CTAFWnd, public ClChangeListener {
 public:
  static constexpr UINT_PTR kAutoScrollTimer = 1;
  static constexpr UINT kAutoScrollMs = 100;
  // A press turns into a drag after this many pixels (|dx| + |dy|).
  static constexpr int kDragThreshold = 20;
  static constexpr int kScrollLine = 10;
  // The drop index when no drop is shown.
  static constexpr int kNoDrop = -2;
  // Commands of the grid.
  static constexpr UINT kSelectAll = ID_SELECT_ALL_IMAGES, kClearSelection = ID_CLEAR_IMAGE_SELECTION,
                        kInvertSelection = ID_INVERT_IMAGE_SELECTION;

  enum MouseMode { kIdle = 0, kPressedItem = 1, kDragging = 2, kRubberBand = 3, kPressedMarker = 4 };

  CStoryboardWnd();
  ~CStoryboardWnd() override;

  BOOL Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnChange(int code, int param) override;

  void Draw(CDC* dc, const RECT* update) override;
  virtual void SetBusy(int level) { m_busy = level != 0; }
  virtual void Refresh();

  // Item operations of the derived class.
  virtual void ComputeCellSize() = 0;
  virtual void SyncCurrent() = 0;
  virtual void DrawItem(CDC* dc, int x, int y, int index, int flags) = 0;
  virtual void DrawGap(CDC* dc, const POINT* position, int index) = 0;
  virtual BOOL CreateDragImage() = 0;
  virtual void SetCurrent(int index, int transition) = 0;
  virtual void MoveSelected(int after) = 0;
  virtual void AddFiles() = 0;
  virtual void DeleteSelected() = 0;
  virtual void InsertFiles(int after, ClStringList* files) = 0;
  // Whether items may be dropped after `index`: never between two selected
  // items, never without a place.
  virtual BOOL CanDropAt(int index);

  void StoryboardLayout();
  int HitTest(POINT point, int* index) const { return StoryboardHitTest(m_grid, point, index); }
  int InsertionIndexAt(POINT point) const { return StoryboardInsertionIndex(m_grid, point); }
  BOOL GetItemRect(int index, RECT* rect) const { return StoryboardItemRect(m_grid, index, rect); }
  void EnsureVisible(int index);
  void ShowCurrent(int index, int transition);
  void SelectAll(BOOL on);
  void SetSelected(int index, BOOL on);
  BOOL IsSelected(int index) const { return m_selection.IsSelected(index); }
  void SelectRange(int from, int to, BOOL on);
  void GoTo(int index);
  void SelectRect(const RECT& band, BOOL toggle);

  int GetCount() const { return m_count; }
  int GetCurrent() const { return m_current; }
  BOOL IsCurrentTransition() const { return m_currentIsTransition; }
  int GetSelectedCount() const { return m_selection.GetSelectedCount(); }
  int GetDropIndex() const { return m_dropIndex; }
  int GetMouseMode() const { return m_mouseMode; }
  POINT GetAutoScrollStep() const { return m_autoStep; }
  const StoryboardGeometry& GetGrid() const { return m_grid; }
  CTUIScrollBar& GetVerticalBar() { return m_vertical; }

 protected:
  // Fills the drop marker's triangles (show) or their squares.
  void DrawDropMarker(CDC* dc, int index, BOOL show);
  void ShowDropMarker(int index, BOOL show);
  // Repaints the current element's frame (red when `on`).
  void PaintCurrentFrame(BOOL on);
  void InvalidateItem(int index);
  void RedrawAll();
  // Refresh after a scene came in at `index`: while the cells before it keep
  // their places, only the cells from the one before it on are drawn again.
  void RefreshFrom(int index);
  void ScrollTo(int bar, int position);
  void OnScroll(int bar, int request);
  void DrawRubberBand(POINT to);
  void UpdateAutoScroll(POINT point);
  void StopAutoScroll();
  void OnAutoScrollTimer();
  void OnLeftDown(POINT point, UINT keys);
  void OnMouseMove(POINT point, UINT keys);
  void OnLeftUp(POINT point, UINT keys);
  // Ends what a press started as its release at `point` would; scenes being
  // dragged move only when `drop`.
  void EndPress(POINT point, UINT keys, BOOL drop);
  // Takes down the drag picture and the drop marker; the drop index shown.
  int EndItemDrag();
  void OnCaptureLost();
  void OnRightDown(POINT point, UINT keys);
  void OnDoubleClick(POINT point);
  void OnKeyDown(UINT key);
  void OnDropFiles(HDROP drop);
  void ShowContextMenu(int subMenu, POINT point);
  void OnSelectionCommand(UINT id);
  void OnUpdateSelectionCommand(CCmdUI* state);
  // Content coordinates of a client point.
  POINT ToContent(POINT point) const;
  BOOL InContent(POINT point) const;

  DECLARE_MESSAGE_MAP()

  ClString m_emptyText;
  int m_itemMenu = -1, m_markerMenu = -1, m_spaceMenu = -1;
  int m_busy = 0;
  int m_count = 0;
  int m_current = -1;
  int m_currentIsTransition = 0;
  int m_dropIndex = kNoDrop;
  StoryboardCells m_cells;
  StoryboardGeometry m_grid;
  StoryboardSelection m_selection;
  int m_anchor = 0;
  int m_mouseMode = kIdle;
  UINT m_pressKeys = 0;
  UINT m_lastKeys = 0;       // of the last mouse message of a press
  POINT m_pressPoint{0, 0};  // content coordinates
  POINT m_lastPoint{0, 0};   // client coordinates
  POINT m_autoStep{0, 0};
  BOOL m_autoTimer = FALSE;
  HIMAGELIST m_dragImage = nullptr;
  CTUIScrollBar m_horizontal;
  CTUIScrollBar m_vertical;
  COLORREF m_background = 0, m_text = 0, m_base = 0;
  COLORREF m_currentColor = 0x000000FF;
  COLORREF m_dropColor = 0;
};
