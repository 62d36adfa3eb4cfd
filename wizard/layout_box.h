// A small box-layout engine for resizable dialogs: a tree of items, each
// with a rectangle, a preferred (minimum) size and a per-axis fixed flag.
// Rows and columns share their space out among their children; leaves move
// real child windows of one host window, in its client coordinates.
#pragma once

#include <vector>

#include "platform/win/win.h"

class CWnd;
class CTAFStoreNode;

class CLayoutItem {
 public:
  static constexpr int kFixedWidth = 0x1;
  static constexpr int kFixedHeight = 0x2;

  CLayoutItem() = default;
  CLayoutItem(int preferredWidth, int preferredHeight, bool fixedWidth, bool fixedHeight);
  CLayoutItem(const CLayoutItem&) = delete;
  CLayoutItem& operator=(const CLayoutItem&) = delete;
  virtual ~CLayoutItem() = default;

  virtual void SetParent(CLayoutItem* parent) { m_parent = parent; }
  // Leaves the parent; an auto-deleting item deletes itself.
  virtual void Detach();
  virtual void SetHost(CWnd* host) { m_host = host; }
  virtual void SetRect(int left, int top, int right, int bottom);
  virtual void Show(BOOL) {}
  virtual void Save(CTAFStoreNode*) {}
  virtual void Load(CTAFStoreNode*) {}
  virtual void OnChildChanged(CLayoutItem*) {}

  // Stores a new preferred size (a negative one counts as 0) and tells the
  // parent; nothing when all is as it was.
  void SetPreferredSize(int width, int height, int flags);
  void SetFixed(bool fixedWidth, bool fixedHeight);

  void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
  const RECT& GetRect() const { return m_rect; }
  int GetPreferredWidth() const { return m_preferredWidth; }
  int GetPreferredHeight() const { return m_preferredHeight; }
  int GetFlags() const { return m_flags; }
  bool IsFixedWidth() const { return (m_flags & kFixedWidth) != 0; }
  bool IsFixedHeight() const { return (m_flags & kFixedHeight) != 0; }
  CLayoutItem* GetParent() const { return m_parent; }
  CWnd* GetHost() const { return m_host; }

 protected:
  void TellParent();

  CWnd* m_host = nullptr;
  CLayoutItem* m_parent = nullptr;
  RECT m_rect{};
  int m_preferredWidth = 0;
  int m_preferredHeight = 0;
  int m_flags = 0;
  bool m_autoDelete = false;
};

// A leaf that places one child window inside margins.
class CLayoutWnd : public CLayoutItem {
 public:
  // Without a size the preferred size is the window's present size plus
  // the margins, fixed both ways.
  void SetWindow(HWND window, const SIZE* size = nullptr);
  void SetMargins(int left, int top, int right, int bottom);
  void SetRect(int left, int top, int right, int bottom) override;
  void Show(BOOL show) override;
  HWND GetWindow() const { return m_window; }

 private:
  HWND m_window = nullptr;
  int m_marginLeft = 0;
  int m_marginTop = 0;
  int m_marginX = 0;  // left + right
  int m_marginY = 0;  // top + bottom
};

// A leaf that moves, without resizing them, the host's child windows that
// lie in a design rectangle, anchored to a side or centred.
class CLayoutBox : public CLayoutItem {
 public:
  // Anchors: 0 or 1 the left (top) side, 2 centred, 3 the right (bottom) side.
  static constexpr int kAnchorCentre = 2;
  static constexpr int kAnchorFar = 3;

  CLayoutBox();
  void SetDesignRect(int left, int top, int right, int bottom);
  void SetAnchors(int horizontal, int vertical);
  void SetHost(CWnd* host) override;
  void SetRect(int left, int top, int right, int bottom) override;
  void Show(BOOL show) override;
  int GetWindowCount() const { return static_cast<int>(m_windows.size()); }

 private:
  struct Entry {
    HWND window;
    int x;
    int y;
  };
  void Collect();

  RECT m_design{};
  int m_anchorX = 0;
  int m_anchorY = 0;
  std::vector<Entry> m_windows;
};

// An item with children; rows and columns lay them out along their axis.
class CLayoutContainer : public CLayoutItem {
 public:
  ~CLayoutContainer() override;
  virtual void RemoveAll();
  virtual BOOL AddChild(CLayoutItem* item);
  virtual void Layout() = 0;
  BOOL RemoveChild(int index);

  void SetHost(CWnd* host) override;
  void Show(BOOL show) override;
  void Save(CTAFStoreNode* node) override;
  void Load(CTAFStoreNode* node) override;
  // Same size: the children move along; another size: a new layout.
  void SetRect(int left, int top, int right, int bottom) override;
  void OnChildChanged(CLayoutItem* child) override;

  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  CLayoutItem* GetChild(int index) const { return m_children[static_cast<size_t>(index)]; }

 protected:
  explicit CLayoutContainer(bool horizontal) : m_horizontal(horizontal) {}
  // Shares the container's extent along its axis among the children.
  void LayoutAlong();

  std::vector<CLayoutItem*> m_children;
  int m_stretchSum = 0;
  bool m_horizontal;
};

class CLayoutRow : public CLayoutContainer {
 public:
  CLayoutRow() : CLayoutContainer(true) {}
  void Layout() override { LayoutAlong(); }
};

class CLayoutColumn : public CLayoutContainer {
 public:
  CLayoutColumn() : CLayoutContainer(false) {}
  void Layout() override { LayoutAlong(); }
};
