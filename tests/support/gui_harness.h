// One harness for window tests: run a modal window with a check, click a
// control by id, find a control's rectangle in its dialog, and read back a
// saved picture of what a window shows (where its dark pixels lie, whether a
// button draws its caption).
#pragma once

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"
#include "platform/win/test_support.h"
#include "platform/win/ui_resources.h"
#include "platform/win/window.h"

namespace gui {

// Where tests save pictures: one folder for every suite.
inline std::string ShotPath(const char* name) { return std::string(VR_BIN_DIR) + "/../test-tmp/" + name + ".png"; }

// The hook runs once, for the first modal loop that starts after this call
// (the loop's own boxes are left alone); it removes itself before `check`
// runs, so boxes that `check` opens are not caught.
inline void OnNextModal(std::function<void(HWND)> check) {
  VrSetModalLoopHook([check = std::move(check)](HWND window) mutable {
    auto run = std::move(check);
    VrSetModalLoopHook(nullptr);
    run(window);
  });
}

// As OnNextModal, then ends the window with `command` (IDOK, IDCANCEL...)
// through its queue once `check` has returned.
inline void OnNextModalThen(std::function<void(HWND)> check, WPARAM command) {
  OnNextModal([check = std::move(check), command](HWND window) {
    check(window);
    PostMessageA(window, WM_COMMAND, command, 0);
  });
}

namespace detail {
inline std::map<UINT_PTR, std::function<void()>>& DelayedActions() {
  static std::map<UINT_PTR, std::function<void()>> actions;
  return actions;
}
inline void CALLBACK RunDelayedAction(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto& actions = DelayedActions();
  auto found = actions.find(id);
  if (found == actions.end()) return;
  auto action = std::move(found->second);
  actions.erase(found);
  action();
}
}  // namespace detail

// Runs `action` once, `milliseconds` from now, from the calling thread's
// message loop (a modal loop's too).
inline void AfterDelay(UINT milliseconds, std::function<void()> action) {
  const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, &detail::RunDelayedAction);
  detail::DelayedActions()[id] = std::move(action);
}

// A control's rectangle in its parent's client coordinates.
inline RECT ChildRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The first child of a window whose class is `className` (case-blind); null
// when there is none.
inline HWND ChildOfClass(HWND parent, const char* className) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(child, name, sizeof name);
    if (strcasecmp(name, className) == 0) return child;
  }
  return nullptr;
}

// The page of a wizard or tab dialog that holds the control.
inline HWND PageWith(HWND wizard, int controlId) {
  struct Search {
    int id;
    HWND page;
  } search{controlId, nullptr};
  EnumChildWindows(
      wizard,
      [](HWND child, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        if (GetParent(GetDlgItem(child, s->id)) != child) return TRUE;
        s->page = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.page;
}

// A left click in the middle of the control `id` of `dialog`, through the
// queue as real input.
inline void ClickControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  ASSERT_NE(control, nullptr) << "no control " << id;
  RECT r{};
  GetClientRect(control, &r);
  VrPostClick(control, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A saved picture of a window, opened for GetPixel: what the window showed.
class WindowShot {
 public:
  WindowShot(HWND window, const char* name) : m_window(window) {
    const std::string path = ShotPath(name);
    EXPECT_TRUE(VrSaveWindowPng(window, path.c_str()));
    m_bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~WindowShot() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  WindowShot(const WindowShot&) = delete;
  WindowShot& operator=(const WindowShot&) = delete;

  // A pixel at a point of the window's client area.
  COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
  // A pixel at a point of a child's client area.
  COLORREF At(HWND child, int x, int y) const {
    POINT p{x, y};
    MapWindowPoints(child, m_window, &p, 1);
    return GetPixel(m_dc, p.x, p.y);
  }

 private:
  HWND m_window = nullptr;
  HBITMAP m_bitmap = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
};

// A memory DC with a control's font selected, and the control's caption as
// that font draws it on one line: its text and size.
class CaptionDC {
 public:
  explicit CaptionDC(HWND control) : m_dc(CreateCompatibleDC(nullptr)) {
    GetWindowTextA(control, m_text, sizeof m_text);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
    m_oldFont = font ? SelectObject(m_dc, font) : nullptr;
    DrawTextA(m_dc, m_text, -1, &m_size, DT_SINGLELINE | DT_CALCRECT);
  }
  ~CaptionDC() {
    if (m_oldFont) SelectObject(m_dc, m_oldFont);
    DeleteDC(m_dc);
  }
  CaptionDC(const CaptionDC&) = delete;
  CaptionDC& operator=(const CaptionDC&) = delete;

  HDC Dc() const { return m_dc; }
  const char* Text() const { return m_text; }
  // The caption's rectangle, from (0, 0).
  RECT Size() const { return m_size; }

 private:
  HDC m_dc = nullptr;
  HGDIOBJ m_oldFont = nullptr;
  char m_text[256] = "";
  RECT m_size{0, 0, 0, 0};
};

// Widens a button so that its caption would stand whole beside a picture
// `picture` pixels wide, with room to spare; it moves left as far as it must
// to stay inside its parent, whose background it shows.
inline void WidenForCaption(HWND button, int picture) {
  constexpr int kRoom = 40;  // the face's insets and the gap, and more
  const RECT r = ChildRect(button);
  RECT parent{};
  GetClientRect(GetParent(button), &parent);
  const int width = picture + CaptionDC(button).Size().right + kRoom;
  const int left = std::max<int>(0, std::min<int>(r.left, parent.right - width));
  SetWindowPos(button, nullptr, left, r.top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Whether a button draws its caption: saved pictures of the button as it is
// and with its caption taken away differ. The caption is put back.
inline bool DrawsItsCaption(HWND button, const std::string& name) {
  char caption[256] = "";
  GetWindowTextA(button, caption, sizeof caption);
  RECT client{};
  GetClientRect(button, &client);
  const auto pixels = [&](const std::string& shotName) {
    InvalidateRect(button, nullptr, TRUE);
    WindowShot shot(button, shotName.c_str());
    std::vector<COLORREF> all;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) all.push_back(shot.At(x, y));
    return all;
  };
  const std::vector<COLORREF> with = pixels(name);
  SetWindowTextA(button, "");
  const std::vector<COLORREF> without = pixels(name + "_no_caption");
  SetWindowTextA(button, caption);
  InvalidateRect(button, nullptr, TRUE);
  return with != without;
}

// The bounding box of the dark pixels (the sum of red, green and blue under
// `darkBelow`: text, a picture's lines) of a control's client area, `inset`
// pixels inside its edges, in the control's client coordinates; empty (right
// below left) when there are none.
inline RECT DarkPixelBox(const WindowShot& shot, HWND control, int inset = 3, int darkBelow = 450) {
  RECT client{};
  GetClientRect(control, &client);
  RECT box{client.right, client.bottom, -1, -1};
  for (int y = inset; y < client.bottom - inset; ++y)
    for (int x = inset; x < client.right - inset; ++x) {
      const COLORREF p = shot.At(control, x, y);
      if (GetRValue(p) + GetGValue(p) + GetBValue(p) >= darkBelow) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  return box;
}

}  // namespace gui
