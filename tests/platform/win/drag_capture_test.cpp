// A thumb drag that loses the mouse capture before the button is released (a
// box raised over its window, the window disabled, another window taking
// the capture, the capture let go by someone else) ends as a release where
// the thumb was: the trackbar, the scroll bar control and a window's own
// scroll bar tell the parent the final position at once, so the value the
// parent applies is the one the thumb shows, and the mouse moves no more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win_test_util.h"

namespace {

enum class Intrusion { Box, Disable, OtherCapture, Release };
enum class Kind { Trackbar, ScrollBarControl, WindowScrollBar };

constexpr UINT kIntrude = WM_APP + 1;
constexpr int kTrackMax = 40;
constexpr int kScrollMax = 99, kScrollPage = 20;

// What the parent heard, and the value it applied: a trackbar's at the end
// of a drag, a scroll bar's position with SB_THUMBPOSITION. It shows a
// scroll bar's tracked position at once, as scrolling windows do.
struct Heard {
  Intrusion intrusion = Intrusion::Box;
  HWND other = nullptr;  // the window that takes the capture
  std::vector<int> codes;
  int applied = -1;
  int lastTracked = -1;
  bool trackPosAgreed = true;  // SIF_TRACKPOS gave what SB_THUMBTRACK told
  bool intruded = false;
  // The move of the drag, posted once the control holds the capture (a
  // window's own scroll bar takes it only when its press is handled).
  HWND control = nullptr;
  POINT to{};
  bool moved = false;
};
Heard g_heard;

constexpr UINT_PTR kMoveTimer = 7;
constexpr UINT kMoveCheckMs = 10;

void CALLBACK MoveWhenCaptured(HWND, UINT, UINT_PTR, DWORD) {
  if (g_heard.moved || GetCapture() != g_heard.control) return;
  g_heard.moved = true;
  VrPostMouse(g_heard.control, VrMouse::Move, g_heard.to.x, g_heard.to.y, VK_LBUTTON);
}

void Intrude(HWND parent) {
  switch (g_heard.intrusion) {
    case Intrusion::Box:
      VrSetModalLoopHook([](HWND) { VrPostKey(VK_RETURN, "\r"); });
      MessageBoxA(parent, "Raised during a drag.", "Box", MB_OK);
      VrSetModalLoopHook(nullptr);
      break;
    case Intrusion::Disable:
      EnableWindow(parent, FALSE);
      EnableWindow(parent, TRUE);
      break;
    case Intrusion::OtherCapture:
      SetCapture(g_heard.other);
      ReleaseCapture();
      break;
    case Intrusion::Release:
      ReleaseCapture();
      break;
  }
  g_heard.intruded = true;
}

void HearScroll(HWND parent, WPARAM wParam, LPARAM lParam, int bar) {
  const int code = LOWORD(wParam);
  g_heard.codes.push_back(code);
  HWND from = reinterpret_cast<HWND>(lParam);
  char name[32] = "";
  if (from) GetClassNameA(from, name, sizeof name);
  if (std::string(name) == TRACKBAR_CLASSA) {
    if (code == TB_ENDTRACK) g_heard.applied = static_cast<int>(SendMessageA(from, TBM_GETPOS, 0, 0));
  } else {
    HWND owner = from ? from : parent;
    const int which = from ? SB_CTL : bar;
    if (code == SB_THUMBTRACK) {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(owner, which, &si);
      g_heard.trackPosAgreed = g_heard.trackPosAgreed && si.nTrackPos == HIWORD(wParam);
      SetScrollPos(owner, which, HIWORD(wParam), TRUE);
    }
    if (code == SB_THUMBPOSITION) g_heard.applied = HIWORD(wParam);
  }
  // The intrusion comes once the thumb has moved, from within the drag.
  if ((code == TB_THUMBTRACK || code == SB_THUMBTRACK) && !g_heard.intruded) PostMessageA(parent, kIntrude, 0, 0);
}

LRESULT CALLBACK ParentProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      HearScroll(w, wParam, lParam, message == WM_VSCROLL ? SB_VERT : SB_HORZ);
      return 0;
    case kIntrude:
      Intrude(GetAncestor(w, GA_ROOT));
      return 0;
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

int ThumbPosition(HWND control, Kind kind, HWND scrolled) {
  if (kind == Kind::Trackbar) return static_cast<int>(SendMessageA(control, TBM_GETPOS, 0, 0));
  return GetScrollPos(scrolled, kind == Kind::WindowScrollBar ? SB_VERT : SB_CTL);
}

// Columns of the saved picture whose pixels in `row` differ from the face
// colour: where the trackbar's thumb shows above its channel.
std::pair<int, int> ThumbColumns(HWND top, HWND track, int row) {
  const std::string path = wintest::TempPath("drag_capture.png");
  EXPECT_TRUE(VrSaveWindowPng(top, path.c_str()));
  HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  RECT place;
  GetWindowRect(track, &place);
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&place), 2);
  int left = -1, right = -1;
  for (int x = place.left; x < place.right; ++x) {
    if (GetPixel(dc, x, place.top + row) == GetSysColor(COLOR_BTNFACE)) continue;
    if (left < 0) left = x - place.left;
    right = x - place.left;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  return {left, right};
}

TEST(DragCapture, AThumbDragThatLosesTheCaptureEndsAsAReleaseWhereTheThumbIs) {
  wintest::RegisterTestClass("VrDragParent", ParentProc, GetSysColorBrush(COLOR_BTNFACE));
  const Kind kinds[] = {Kind::Trackbar, Kind::ScrollBarControl, Kind::WindowScrollBar};
  const Intrusion intrusions[] = {Intrusion::Box, Intrusion::Disable, Intrusion::OtherCapture, Intrusion::Release};
  HWND other =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 300, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  for (Kind kind : kinds) {
    for (Intrusion intrusion : intrusions) {
      SCOPED_TRACE(static_cast<int>(kind) * 10 + static_cast<int>(intrusion));
      HWND top = CreateWindowExA(0, "VrDragParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 260, 200, nullptr, nullptr,
                                 nullptr, nullptr);
      HWND control = nullptr, scrolled = nullptr;
      POINT from{}, to{};
      int trackRow = 0;
      if (kind == Kind::Trackbar) {
        control = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 10, 10, 200, 30, top,
                                  nullptr, nullptr, nullptr);
        SendMessageA(control, TBM_SETRANGE, TRUE, MAKELPARAM(0, kTrackMax));
        RECT thumb, channel;
        SendMessageA(control, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        SendMessageA(control, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        from = POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        to = POINT{channel.left + (channel.right - channel.left) / 2, from.y};
        trackRow = channel.top - 3;
      } else if (kind == Kind::ScrollBarControl) {
        control = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 160, top, nullptr,
                                  nullptr, nullptr);
        scrolled = control;
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, kScrollMax, kScrollPage, 0, 0};
        SetScrollInfo(control, SB_CTL, &si, TRUE);
        from = POINT{8, 20};  // on the thumb, below the arrow
        to = POINT{8, 80};
      } else {
        control = CreateWindowExA(0, "VrDragParent", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 120, 160, top,
                                  nullptr, nullptr, nullptr);
        scrolled = control;
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, kScrollMax, kScrollPage, 0, 0};
        SetScrollInfo(control, SB_VERT, &si, TRUE);
        RECT client;
        GetClientRect(control, &client);
        from = POINT{client.right + 8, 20};
        to = POINT{client.right + 8, 80};
      }
      VrPumpMessages();
      g_heard = Heard{};
      g_heard.intrusion = intrusion;
      g_heard.other = other;
      g_heard.control = control;
      g_heard.to = to;

      SetTimer(top, kMoveTimer, kMoveCheckMs, MoveWhenCaptured);
      VrPostMouse(control, VrMouse::Press, from.x, from.y, VK_LBUTTON);
      // Ended without a release: the last word is the end of the drag.
      ASSERT_TRUE(wintest::PumpUntil([] { return g_heard.intruded && g_heard.applied >= 0; }));
      KillTimer(top, kMoveTimer);
      const std::vector<int> end = kind == Kind::Trackbar ? std::vector<int>{TB_THUMBPOSITION, TB_ENDTRACK}
                                                          : std::vector<int>{SB_THUMBPOSITION, SB_ENDSCROLL};
      ASSERT_GE(g_heard.codes.size(), 3u);
      EXPECT_EQ(std::vector<int>(g_heard.codes.end() - 2, g_heard.codes.end()), end);
      const int shown = ThumbPosition(control, kind, scrolled);
      EXPECT_GT(shown, 0) << "the thumb did not move";
      EXPECT_EQ(g_heard.applied, shown);
      EXPECT_TRUE(g_heard.trackPosAgreed);
      EXPECT_NE(GetCapture(), control);

      // The button still held, the mouse moves the thumb no more, and its
      // release tells nothing.
      const size_t heard = g_heard.codes.size();
      VrPostMouse(control, VrMouse::Move, to.x, to.y + 30, VK_LBUTTON);
      VrPostMouse(control, VrMouse::Release, to.x, to.y + 30, VK_LBUTTON);
      wintest::Settle(top);
      EXPECT_EQ(g_heard.codes.size(), heard);
      EXPECT_EQ(ThumbPosition(control, kind, scrolled), shown);
      if (kind == Kind::Trackbar) {
        // The saved picture shows the thumb at the applied position.
        RECT thumb;
        SendMessageA(control, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        const auto [left, right] = ThumbColumns(top, control, trackRow);
        EXPECT_NEAR((left + right) / 2.0, (thumb.left + thumb.right - 1) / 2.0, 1.0);
        EXPECT_LE(right - left, thumb.right - thumb.left);
      }
      DestroyWindow(top);
    }
  }
  DestroyWindow(other);
}

}  // namespace
