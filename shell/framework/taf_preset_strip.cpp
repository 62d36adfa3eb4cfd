/*
 * Fills a strip with scaled preset icons and slides it by timer ticks. SetFolder rebuilds an image
 * list and a path list in step, so one index names the same preset in both. ScrollTo changes the
 * current index at once and starts the timer; each tick brings the drawn offset nearer to the
 * target that the index gives, and the timer stops on arrival. Drawing and hit testing share
 * ThumbnailRect, so clicks match the picture even while it moves. The window must exist before
 * SetFolder, which measures its client area.
 */
#include "shell/framework/taf_preset_strip.h"

#include <algorithm>
#include <cstdlib>

#include "core/dir_walker.h"
#include "core/store/store_file.h"
#include "imaging/bitmap.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/taf_window_class.h"

namespace {

// Thumbnails are 4:3 whatever the icons are.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
// A scroll by one thumbnail takes this many timer ticks.
constexpr int kScrollSteps = 4;

POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

// A picture the strip reads and frees.
struct IconPicture : ClBitmap {
  ~IconPicture() { Free(); }
};

// The icon scaled into a new 32-bit bitmap of the thumbnail size; null on failure.
HBITMAP ScaleIcon(const ClBitmap& icon, SIZE size) {
  HBITMAP source = icon.CreateDIBSection();
  if (!source) return nullptr;
  HBITMAP scaled = ::CreateBitmap(size.cx, size.cy, 1, 32, nullptr);
  HDC from = ::CreateCompatibleDC(nullptr);
  HDC to = ::CreateCompatibleDC(nullptr);
  // The old objects are kept so that both bitmaps can be selected out again; a bitmap still
  // selected into a DC cannot be deleted or added to an image list.
  HGDIOBJ oldFrom = ::SelectObject(from, source);
  HGDIOBJ oldTo = ::SelectObject(to, scaled);
  ::SetStretchBltMode(to, HALFTONE);
  ::StretchBlt(to, 0, 0, size.cx, size.cy, from, 0, 0, icon.width, icon.height, SRCCOPY);
  ::SelectObject(from, oldFrom);
  ::SelectObject(to, oldTo);
  ::DeleteDC(from);
  ::DeleteDC(to);
  ::DeleteObject(source);
  return scaled;
}

}  // namespace

CTAFPresetStrip::~CTAFPresetStrip() {
  // The window goes first, while its messages still reach this class's WindowProc and the button
  // members still exist.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  FreeImages();
  if (m_previousIcon) ::DestroyIcon(m_previousIcon);
  if (m_nextIcon) ::DestroyIcon(m_nextIcon);
}

void CTAFPresetStrip::FreeImages() {
  if (m_images) ::ImageList_Destroy(m_images);
  m_images = nullptr;
  m_paths.clear();
}

BOOL CTAFPresetStrip::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // WS_CLIPCHILDREN keeps Draw's fill of the whole client area off the two buttons.
  if (!CreateEx(0, TAFWindowClass(), nullptr, style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id)) return FALSE;
  HINSTANCE module = ::GetModuleHandleA(nullptr);
  m_previousIcon = ::LoadIconA(module, MAKEINTRESOURCEA(IDI_STRIP_SCROLL_LEFT));
  m_nextIcon = ::LoadIconA(module, MAKEINTRESOURCEA(IDI_STRIP_SCROLL_RIGHT));
  const RECT none{0, 0, 0, 0};
  if (!m_previous.Create("<", WS_VISIBLE, none, this, ID_STRIP_PREVIOUS) ||
      !m_next.Create(">", WS_VISIBLE, none, this, ID_STRIP_NEXT))
    return FALSE;
  m_previous.SetIcon(m_previousIcon);
  m_next.SetIcon(m_nextIcon);
  // A WM_SIZE sent during CreateEx came before the buttons existed, so they get their places here.
  Layout();
  UpdateButtons();
  return TRUE;
}

void CTAFPresetStrip::Layout() {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::MoveWindow(m_previous.m_hWnd, 0, 0, kButtonWidth, client.bottom, TRUE);
  ::MoveWindow(m_next.m_hWnd, client.right - kButtonWidth, 0, kButtonWidth, client.bottom, TRUE);
}

int CTAFPresetStrip::SetFolder(LPCSTR folder) {
  ::KillTimer(m_hWnd, kScrollTimer);
  // The old list must go before m_images is overwritten below.
  FreeImages();
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // A client height of 70 leaves 60 and gives thumbnails of 80 by 60. The floor of 1 keeps the
  // image size above zero in a strip no taller than the margin.
  const int height = std::max(static_cast<int>(client.bottom) - kMargin, 1);
  m_thumb = SIZE{height * kAspectWidth / kAspectHeight, height};
  m_images = ::ImageList_Create(m_thumb.cx, m_thumb.cy, ILC_COLOR32, 0, 1);
  ClDirWalker walker;
  walker.Start(folder, "*.*", true);
  for (ClString path; walker.Next(path);) {
    CTAFPresetFile preset(path.GetText());
    IconPicture icon;
    // Files that do not open as presets, or have no icon, are left out.
    if (!preset.GetRoot() || !preset.LoadPresetIcon(icon) || !icon.HasPixels()) continue;
    HBITMAP scaled = ScaleIcon(icon, m_thumb);
    if (!scaled) continue;
    // ImageList_Add copies the bitmap, so ours is deleted either way. The path is stored only
    // after a successful add, which keeps both lists matching index for index.
    if (::ImageList_Add(m_images, scaled, nullptr) >= 0) m_paths.emplace_back(path.GetText());
    ::DeleteObject(scaled);
  }
  // Index and offset return to zero together, so nothing is left to animate. The parent gets no
  // WM_COMMAND for this reset.
  m_current = 0;
  m_offset = 0;
  UpdateButtons();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return GetCount();
}

void CTAFPresetStrip::UpdateButtons() {
  m_previous.EnableWindow(m_current > 0);
  m_next.EnableWindow(m_current + 1 < GetCount());
}

void CTAFPresetStrip::ScrollTo(int index) {
  if (GetCount() == 0) return;
  index = std::clamp(index, 0, GetCount() - 1);
  // At either end the clamped index equals the current one, so no timer starts and the parent is
  // not told.
  if (index == m_current) return;
  m_current = index;
  UpdateButtons();
  ::SetTimer(m_hWnd, kScrollTimer, kScrollMs, nullptr);
  // Sent last and synchronously: the parent's handler already reads the new index although the
  // picture has yet to move.
  const WORD id = static_cast<WORD>(::GetDlgCtrlID(m_hWnd));
  ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CTAFPresetStrip::OnScrollTimer() {
  const int target = TargetOffset();
  const int step = std::max(Pitch() / kScrollSteps, 1);
  // With a pitch of 84 the step is 21, and one thumbnail takes four ticks. Snapping to the target
  // within one step keeps the offset from swinging around it when the distance is no multiple of
  // the step.
  if (std::abs(target - m_offset) <= step) {
    m_offset = target;
    ::KillTimer(m_hWnd, kScrollTimer);
  } else {
    m_offset += target > m_offset ? step : -step;
  }
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// In a client 400 wide with 80-pixel thumbnails and offset 0, index 0 starts at 160 and index 1 at
// 244; once the offset reaches 84, index 1 stands at 160.
RECT CTAFPresetStrip::ThumbnailRect(int index) const {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // The current thumbnail (once the animation is over) sits in the middle.
  const int left = client.right / 2 - m_thumb.cx / 2 + index * Pitch() - m_offset;
  const int top = (client.bottom - m_thumb.cy) / 2;
  return RECT{left, top, left + m_thumb.cx, top + m_thumb.cy};
}

int CTAFPresetStrip::HitTest(POINT point) const {
  for (int i = 0; i < GetCount(); ++i) {
    const RECT rect = ThumbnailRect(i);
    if (::PtInRect(&rect, point)) return i;
  }
  return -1;
}

void CTAFPresetStrip::Draw(CDC* dc, const RECT*) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  dc->FillSolidRect(client, ::GetSysColor(COLOR_3DSHADOW));
  for (int i = 0; i < GetCount(); ++i) {
    const RECT rect = ThumbnailRect(i);
    if (rect.right < 0 || rect.left > client.right) continue;
    ::ImageList_Draw(m_images, i, dc->GetSafeHdc(), rect.left, rect.top, ILD_NORMAL);
  }
}

LRESULT CTAFPresetStrip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return TRUE;
    case WM_SIZE:
      // Only the buttons follow a new size; the thumbnails keep the size measured by the last
      // SetFolder.
      Layout();
      break;
    case WM_TIMER:
      if (wParam == kScrollTimer) {
        OnScrollTimer();
        return 0;
      }
      break;
    case WM_DESTROY:
      ::KillTimer(m_hWnd, kScrollTimer);
      break;
    case WM_LBUTTONDOWN: {
      const int hit = HitTest(PointOf(lParam));
      // A miss gives -1, which equals m_current - 1 while the first thumbnail is current; ScrollTo
      // then clamps it to 0 and does nothing.
      if (hit == m_current - 1 || hit == m_current + 1) ScrollTo(hit);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == ID_STRIP_PREVIOUS || LOWORD(wParam) == ID_STRIP_NEXT) {
        ScrollTo(m_current + (LOWORD(wParam) == ID_STRIP_NEXT ? 1 : -1));
        return 0;
      }
      break;
    default:
      break;
  }
  return CTAFWnd::WindowProc(message, wParam, lParam);
}
