/*
 * Works out where each pane of a resizable dialog goes and moves its child windows there. Sizes
 * travel up: a changed item tells its parent, whose OnChildChanged adds up its children, stores
 * the result as its own preferred size and so tells the next level. Rectangles travel down:
 * SetRect on a container shares out its extent through Layout or shifts its children, until the
 * leaves move real windows. The host window comes down the tree as well, and has to reach a
 * CLayoutBox while its windows still stand where the design rectangle expects them.
 */
#include "wizard/layout_box.h"

#include <algorithm>
#include <cstdio>

#include "core/store/store_node.h"
#include "ui/classlib/wnd.h"

namespace {

// Room for the longest name: "Pane", the at most 20 digits of a 64-bit index and the ending null
// make 25 characters.
constexpr int kPaneNameChars = 32;

}  // namespace

// ---- CLayoutItem -------------------------------------------------------------------

CLayoutItem::CLayoutItem(int preferredWidth, int preferredHeight, bool fixedWidth, bool fixedHeight)
    : m_preferredWidth(std::max(0, preferredWidth)),
      m_preferredHeight(std::max(0, preferredHeight)),
      m_flags((fixedWidth ? kFixedWidth : 0) | (fixedHeight ? kFixedHeight : 0)) {}

// The item may be gone when this returns, so a caller must not touch it afterwards unless
// auto-delete is known to be off. An auto-deleting item has to come from new.
void CLayoutItem::Detach() {
  m_parent = nullptr;
  if (m_autoDelete) delete this;
}

void CLayoutItem::SetRect(int left, int top, int right, int bottom) { m_rect = RECT{left, top, right, bottom}; }

void CLayoutItem::SetPreferredSize(int width, int height, int flags) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == m_preferredWidth && height == m_preferredHeight && flags == m_flags) return;
  m_preferredWidth = width;
  m_preferredHeight = height;
  m_flags = flags;
  TellParent();
}

void CLayoutItem::SetFixed(bool fixedWidth, bool fixedHeight) {
  m_flags =
      (m_flags & ~(kFixedWidth | kFixedHeight)) | (fixedWidth ? kFixedWidth : 0) | (fixedHeight ? kFixedHeight : 0);
  TellParent();
}

void CLayoutItem::TellParent() {
  if (m_parent) m_parent->OnChildChanged(this);
}

// ---- CLayoutWnd ---------------------------------------------------------------------

void CLayoutWnd::SetWindow(HWND window, const SIZE* size) {
  m_window = window;
  if (size) {
    SetPreferredSize(size->cx, size->cy, m_flags);
  } else {
    RECT r{};
    if (window) ::GetWindowRect(window, &r);
    SetPreferredSize(r.right - r.left + m_marginX, r.bottom - r.top + m_marginY, kFixedWidth | kFixedHeight);
  }
  // SetPreferredSize is silent when the numbers stay equal, so the parent is told here in that
  // case too.
  TellParent();
}

void CLayoutWnd::SetMargins(int left, int top, int right, int bottom) {
  // The window's own share is worked out with the old margins before they are overwritten:
  // preferred 110 with margins 5 and 5 leaves 100, and new margins of 10 and 10 make 120.
  const int width = m_preferredWidth - m_marginX, height = m_preferredHeight - m_marginY;
  m_marginLeft = left;
  m_marginTop = top;
  m_marginX = left + right;
  m_marginY = top + bottom;
  SetPreferredSize(width + m_marginX, height + m_marginY, m_flags);
  TellParent();
}

void CLayoutWnd::SetRect(int left, int top, int right, int bottom) {
  CLayoutItem::SetRect(left, top, right, bottom);
  if (!m_window) return;
  ::MoveWindow(m_window, left + m_marginLeft, top + m_marginTop, std::max(0, right - left - m_marginX),
               std::max(0, bottom - top - m_marginY), TRUE);
}

void CLayoutWnd::Show(BOOL show) {
  if (m_window) ::ShowWindow(m_window, show ? SW_SHOW : SW_HIDE);
}

// ---- CLayoutBox ---------------------------------------------------------------------

CLayoutBox::CLayoutBox() { m_flags = kFixedWidth | kFixedHeight; }

void CLayoutBox::SetDesignRect(int left, int top, int right, int bottom) {
  m_design = RECT{left, top, right, bottom};
  m_preferredWidth = std::max(0, right - left);
  m_preferredHeight = std::max(0, bottom - top);
  if (m_host && m_host->m_hWnd) Collect();
  TellParent();
}

void CLayoutBox::SetAnchors(int horizontal, int vertical) {
  m_anchorX = horizontal;
  m_anchorY = vertical;
  m_flags = (horizontal == 0 ? kFixedWidth : 0) | (vertical == 0 ? kFixedHeight : 0);
  TellParent();
}

void CLayoutBox::SetHost(CWnd* host) {
  CLayoutItem::SetHost(host);
  // A list that is already filled is kept: after a layout the windows may stand elsewhere, and a
  // new search could miss them or note wrong offsets.
  if (m_windows.empty()) Collect();
}

// Only the host's own children: a grandchild (a control inside a group
// panel) moves with its parent and has coordinates of that parent.
void CLayoutBox::Collect() {
  m_windows.clear();
  HWND host = m_host ? m_host->m_hWnd : nullptr;
  if (!host) return;
  for (HWND child = ::GetWindow(host, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    ::GetWindowRect(child, &r);
    POINT corner{r.left, r.top};
    ::ScreenToClient(host, &corner);
    // The top left corner alone decides, and PtInRect leaves out the right and bottom edges, so a
    // window on the common edge of two adjoining boxes goes to one of them. With a design
    // rectangle starting at 10, a window at 25 is kept with offset 15.
    if (PtInRect(&m_design, corner))
      m_windows.push_back(Entry{child, corner.x - m_design.left, corner.y - m_design.top});
  }
}

void CLayoutBox::SetRect(int left, int top, int right, int bottom) {
  CLayoutItem::SetRect(left, top, right, bottom);
  const int width = m_design.right - m_design.left, height = m_design.bottom - m_design.top;
  // A design width of 100 in a box from 0 to 300 starts at 100 when centred and at 200 on the far
  // side; other anchor values mean the left edge.
  const int x = m_anchorX == kAnchorCentre ? (left + right - width) / 2
                : m_anchorX == kAnchorFar  ? right - width
                                           : left;
  const int y = m_anchorY == kAnchorCentre ? (top + bottom - height) / 2
                : m_anchorY == kAnchorFar  ? bottom - height
                                           : top;
  for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
    ::SetWindowPos(it->window, nullptr, x + it->x, y + it->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLayoutBox::Show(BOOL show) {
  for (const Entry& e : m_windows) ::ShowWindow(e.window, show ? SW_SHOW : SW_HIDE);
}

// ---- CLayoutContainer ---------------------------------------------------------------

CLayoutContainer::~CLayoutContainer() {
  // Children are detached without this container being told (it is going).
  for (CLayoutItem* child : m_children)
    if (child) child->Detach();
  m_children.clear();
}

void CLayoutContainer::RemoveAll() {
  while (RemoveChild(0)) {
  }
}

BOOL CLayoutContainer::AddChild(CLayoutItem* item) {
  if (!item) return FALSE;
  m_children.push_back(item);
  item->SetParent(this);
  // The host comes before the totals, because these may start a layout that moves windows, and a
  // CLayoutBox has to note their places first.
  if (m_host) item->SetHost(m_host);
  OnChildChanged(item);
  return TRUE;
}

BOOL CLayoutContainer::RemoveChild(int index) {
  if (index < 0 || index >= static_cast<int>(m_children.size())) return FALSE;
  CLayoutItem* item = m_children[static_cast<size_t>(index)];
  m_children.erase(m_children.begin() + index);
  if (item) item->Detach();
  // Detach may have deleted the item, so its pointer is not passed on.
  OnChildChanged(nullptr);
  return TRUE;
}

void CLayoutContainer::SetHost(CWnd* host) {
  CLayoutItem::SetHost(host);
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
    if (*it) (*it)->SetHost(host);
}

void CLayoutContainer::Show(BOOL show) {
  for (CLayoutItem* child : m_children)
    if (child) child->Show(show);
}

void CLayoutContainer::Save(CTAFStoreNode* node) {
  if (!node) return;
  for (size_t i = 0; i < m_children.size(); ++i) {
    char name[kPaneNameChars];
    // The name is the child's position, so a stored pane finds its child again only while the
    // order stays the same.
    snprintf(name, sizeof name, "Pane%zu", i);
    CTAFStoreNode* pane = node->OpenOrCreateChild(name);
    if (!pane) continue;
    if (m_children[i]) m_children[i]->Save(pane);
    pane->Release();
  }
}

void CLayoutContainer::Load(CTAFStoreNode* node) {
  if (!node) return;
  for (size_t i = 0; i < m_children.size(); ++i) {
    char name[kPaneNameChars];
    snprintf(name, sizeof name, "Pane%zu", i);
    CTAFStoreNode* pane = node->OpenChild(name);
    if (!pane) continue;
    if (m_children[i]) m_children[i]->Load(pane);
    pane->Release();
  }
}

void CLayoutContainer::SetRect(int left, int top, int right, int bottom) {
  const int dx = left - m_rect.left, dy = top - m_rect.top;
  const bool sameSize = right - left == m_rect.right - m_rect.left && bottom - top == m_rect.bottom - m_rect.top;
  CLayoutItem::SetRect(left, top, right, bottom);
  if (!sameSize) {
    Layout();
    return;
  }
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
    if (!*it) continue;
    const RECT& r = (*it)->GetRect();
    (*it)->SetRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
  }
}

// Along the axis the preferred sizes add up, across it the largest counts. The container is fixed
// along its axis if all children are, but across it as soon as one child is. An empty container
// gets size 0, fixed along its axis and free across it.
void CLayoutContainer::OnChildChanged(CLayoutItem*) {
  int along = 0, across = 0, stretch = 0;
  bool allFixedAlong = true, anyFixedAcross = false;
  for (CLayoutItem* child : m_children) {
    if (!child) continue;
    const int childAlong = m_horizontal ? child->GetPreferredWidth() : child->GetPreferredHeight();
    const int childAcross = m_horizontal ? child->GetPreferredHeight() : child->GetPreferredWidth();
    const bool fixedAlong = m_horizontal ? child->IsFixedWidth() : child->IsFixedHeight();
    const bool fixedAcross = m_horizontal ? child->IsFixedHeight() : child->IsFixedWidth();
    along += childAlong;
    across = std::max(across, childAcross);
    if (!fixedAlong) stretch += childAlong;
    allFixedAlong = allFixedAlong && fixedAlong;
    anyFixedAcross = anyFixedAcross || fixedAcross;
  }
  m_stretchSum = stretch;
  const int width = m_horizontal ? along : across, height = m_horizontal ? across : along;
  const bool fixedWidth = m_horizontal ? allFixedAlong : anyFixedAcross;
  const bool fixedHeight = m_horizontal ? anyFixedAcross : allFixedAlong;
  const int flags =
      (m_flags & ~(kFixedWidth | kFixedHeight)) | (fixedWidth ? kFixedWidth : 0) | (fixedHeight ? kFixedHeight : 0);
  if (width == m_preferredWidth && height == m_preferredHeight && flags == m_flags) return;
  SetPreferredSize(width, height, flags);  // tells the parent
  // Needed even if the parent has just laid this container out: when it hands back a rectangle of
  // the same size, SetRect moves the children without sharing the space anew.
  Layout();
}

// Fixed children keep their preferred size; the others share the rest in proportion to theirs.
// With an extent of 400, a fixed 100 and stretching children of 50 and 150, extra is 300: they get
// 300 * 50 / 200 = 75 and 225 * 150 / 150 = 225.
void CLayoutContainer::LayoutAlong() {
  const RECT r = m_rect;
  const int preferred = m_horizontal ? m_preferredWidth : m_preferredHeight;
  int extra = (m_horizontal ? r.right - r.left : r.bottom - r.top) - (preferred - m_stretchSum);
  int stretch = m_stretchSum;
  int at = m_horizontal ? r.left : r.top;
  for (CLayoutItem* child : m_children) {
    if (!child) continue;
    const int wanted = m_horizontal ? child->GetPreferredWidth() : child->GetPreferredHeight();
    const bool fixed = m_horizontal ? child->IsFixedWidth() : child->IsFixedHeight();
    int size = wanted;
    if (!fixed && stretch != 0) {
      // Each share leaves extra and stretch before the next is taken, so rounding losses do not
      // pile up: 100 among three equal children gives 33, 33 and 34. The long long keeps the
      // product from overflowing.
      size = static_cast<int>(static_cast<long long>(extra) * wanted / stretch);
      extra -= size;
      stretch -= wanted;
      size = std::max(0, size);  // a container narrower than its fixed children
    }
    if (m_horizontal)
      child->SetRect(at, r.top, at + size, r.bottom);
    else
      child->SetRect(r.left, at, r.right, at + size);
    at += size;
  }
}
