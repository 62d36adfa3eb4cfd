/*
 * Creates real windows and controls, drives them with sent, posted or typed input, and checks what
 * comes out. Drawing tests save a panel as a PNG, load it back into a memory DC and read single
 * pixels or count dark ones; the static text tests print one control through WM_PRINTCLIENT
 * instead. Notification tests use parent windows whose procedures append codes to global vectors.
 * A test clears its vector after the setup, pumps the message queue until enough has arrived, and
 * then compares the whole sequence. Posted input has no effect until the queue is pumped, while
 * sent messages act before the call returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tests/data/platform/resource_ids.h"
#include "win_test_util.h"

namespace {

// Serves as the plain grey parent, and paints an owner drawn child solid green so that a test can
// find that colour in the picture. Returning TRUE says the item was drawn; the other messages take
// the default path.
LRESULT CALLBACK PanelProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(dis->hDC, &dis->rcItem, green);
    DeleteObject(green);
    return TRUE;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// Makes a visible child with the default GUI font. For a child window the menu argument carries
// the control's id, which is why the int is widened to pointer size and cast; GetDlgItem finds the
// control by it later. The font is a stock object, so nobody has to delete it.
HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
  HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return c;
}

// Counts exact matches only, so blended edge pixels are missed. Right and bottom are exclusive:
// RECT{12, 43, 22, 53} covers 10 by 10 pixels.
int CountColor(HDC dc, const RECT& r, COLORREF color) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == color;
  return n;
}

// Pixels of black text: antialiased edges included, as long as they are
// nearer black than the grey button face.
int CountTextInk(HDC dc, const RECT& r) {
  // The sum of the three channels must stay below 288. A grey of 95 gives 285 and counts, a grey
  // of 96 gives 288 and does not. The dark shadow RGB(64, 64, 64) sums to 192 and would count as
  // text, so the rectangles passed in must keep clear of such edges.
  constexpr int kInkChannelSum = 3 * 96;
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      n += GetRValue(c) + GetGValue(c) + GetBValue(c) < kInkChannelSum;
    }
  return n;
}

// Puts one control of each kind at a fixed place on one panel, then looks up pixels at those same
// coordinates in the saved picture. Moving or resizing a control here means changing the matching
// checks below.
TEST(Controls, EachKindShowsInTheSavedPicture) {
  wintest::RegisterTestClass("VrPanel", PanelProc, GetSysColorBrush(COLOR_BTNFACE));
  HWND panel = CreateWindowExA(0, "VrPanel", "Controls", WS_POPUP | WS_VISIBLE, 0, 0, 300, 160, nullptr, nullptr,
                               nullptr, nullptr);
  Child(panel, "Button", "Push", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
  Child(panel, "Button", "Default", BS_DEFPUSHBUTTON, 100, 10, 80, 24, 2);
  HWND check = Child(panel, "Button", "Check", BS_AUTOCHECKBOX, 10, 40, 100, 16, 3);
  HWND radio = Child(panel, "Button", "Radio", BS_AUTORADIOBUTTON, 120, 40, 70, 16, 4);
  Child(panel, "Button", "Group", BS_GROUPBOX, 10, 60, 180, 50, 5);
  Child(panel, "Static", "Label text", SS_LEFT, 200, 10, 90, 16, 6);
  HWND picture = Child(panel, "Static", "", SS_BITMAP | SS_CENTERIMAGE, 200, 40, 60, 40, 7);
  Child(panel, "Static", "", SS_OWNERDRAW, 200, 90, 40, 20, 8);
  Child(panel, "Edit", "Edit", WS_BORDER, 10, 120, 120, 20, 9);
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
  HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_PICTURE));
  // STM_SETIMAGE gives back the image held before, and 0 here shows there was none. The test goes
  // on owning the bitmap and deletes it at the end.
  EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
  EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));

  const std::string path = wintest::TempPath("controls.png");
  ASSERT_TRUE(VrSaveWindowPng(panel, path.c_str()));
  // The saved file is read back as a bitmap, so the checks cover what was written to disk and not
  // only what is on the screen.
  HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(shot, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, shot);
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  EXPECT_EQ(GetPixel(dc, 11, 11), white);                                    // raised edge of the push button
  // The last pixel of the push button: 10 + 80 - 1 = 89 across and 10 + 24 - 1 = 33 down.
  EXPECT_EQ(GetPixel(dc, 89, 33), RGB(64, 64, 64));                          // its dark outer shadow
  EXPECT_EQ(GetPixel(dc, 100, 10), black);                                   // the default button's frame
  // The rectangle lies 4 pixels inside the button on each side, which keeps the dark edge out of
  // the count.
  EXPECT_GT(CountTextInk(dc, RECT{14, 14, 86, 30}), 30);                     // "Push"
  EXPECT_EQ(GetPixel(dc, 13, 44), white);                                    // inside of the check box
  EXPECT_GT(CountColor(dc, RECT{12, 43, 22, 53}, black), 5);                 // its tick
  EXPECT_GT(CountColor(dc, RECT{124, 45, 129, 50}, black), 5);               // the radio button's dot
  // The two leftmost columns of the group box, which spans rows 60 to 109. The count starts at row
  // 62 and asks for more than 20 grey pixels, so an exact frame height is not required.
  EXPECT_GT(CountColor(dc, RECT{10, 62, 12, 110}, RGB(128, 128, 128)), 20);  // etched group frame
  EXPECT_GT(CountTextInk(dc, RECT{200, 10, 290, 26}), 30);                   // label
  // The picture is 32 by 24 and is centred in a 60 by 40 control at 200, 40. Its left edge is 200
  // + (60 - 32) / 2 = 214 and its top is 40 + (40 - 24) / 2 = 48.
  EXPECT_EQ(GetPixel(dc, 214 + 2, 48 + 2), RGB(255, 0, 0));                  // centred picture
  EXPECT_EQ(GetPixel(dc, 214 + 20, 48 + 4), RGB(30, 80, 200));
  EXPECT_EQ(GetPixel(dc, 205, 95), RGB(0, 200, 0));  // owner drawn
  // A border asked for on an edit field is the sunken edge.
  EXPECT_EQ(GetPixel(dc, 10, 120), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, 11, 121), RGB(64, 64, 64));
  // The far corner of the field, 10 + 120 - 1 and 120 + 20 - 1, has the light side of the sunken
  // edge, opposite the grey at the top left.
  EXPECT_EQ(GetPixel(dc, 129, 139), white);
  EXPECT_EQ(GetPixel(dc, 125, 135), white);  // edit field
  // The DC goes first because a bitmap cannot be deleted while it is selected into a DC.
  DeleteDC(dc);
  DeleteObject(shot);

  // A control destroyed on its own leaves the picture.
  DestroyWindow(GetDlgItem(panel, 6));
  // Asks for the whole panel to be erased and painted again, so that the place of the destroyed
  // label gets the background back before the next picture.
  InvalidateRect(panel, nullptr, TRUE);
  ASSERT_TRUE(VrSaveWindowPng(panel, path.c_str()));
  shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, shot);
  EXPECT_EQ(CountColor(dc, RECT{200, 10, 290, 26}, black), 0);
  DeleteDC(dc);
  DeleteObject(shot);
  // Destroying the panel destroys its children too. The picture control refers to the bitmap until
  // then, so the bitmap is deleted after it.
  DestroyWindow(panel);
  DeleteObject(bitmap);
}

// A parent that paints its own background (red above, blue below) and lets
// its texts and buttons show it: transparent text over a hollow brush.
constexpr COLORREF kPaintedRed = RGB(240, 140, 140), kPaintedBlue = RGB(140, 140, 240);
// The first blue row. The label of the test below covers rows 50 to 69, so it lies across both
// colours.
constexpr int kPaintedSplit = 60;

// Paints the two-coloured background itself and answers WM_CTLCOLORSTATIC with a hollow brush. The
// transparent mode is needed as well: without it the text output would fill the cells behind the
// letters with the background colour.
LRESULT CALLBACK PaintedPanelProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(w, &r);
      RECT top = r, bottom = r;
      // Both rectangles share the edge at 60. FillRect leaves out the bottom row, so red ends at
      // row 59 and blue starts at row 60, with no gap or overlap.
      top.bottom = bottom.top = kPaintedSplit;
      HBRUSH red = CreateSolidBrush(kPaintedRed), blue = CreateSolidBrush(kPaintedBlue);
      FillRect(reinterpret_cast<HDC>(wParam), &top, red);
      FillRect(reinterpret_cast<HDC>(wParam), &bottom, blue);
      DeleteObject(red);
      DeleteObject(blue);
      // A nonzero result says the background is erased and needs no further filling.
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

// Texts, check boxes and a group box's caption gap given a hollow brush
// show the parent's pixels, across its two colours, also where a text was
// before it changed.
TEST(Controls, AHollowBrushLeavesTheParentsPixels) {
  wintest::RegisterTestClass("VrPaintedPanel", PaintedPanelProc);
  HWND panel = CreateWindowExA(0, "VrPaintedPanel", "Painted", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr,
                               nullptr, nullptr);
  HWND label = Child(panel, "Static", "A long text that goes", SS_LEFT, 10, 50, 200, 20, 1);
  Child(panel, "Button", "Check", BS_AUTOCHECKBOX, 10, 80, 200, 16, 2);
  Child(panel, "Button", "Group", BS_GROUPBOX, 220, 5, 70, 100, 3);
  const std::string path = wintest::TempPath("hollow-brush.png");
  // Saves a fresh picture at each call and counts the dark pixels in columns 45 to 209 of the
  // label, which the long text reaches and the short one does not. EXPECT_TRUE is used because the
  // ASSERT macros return without a value and cannot stand in a lambda that returns an int.
  auto inkOfTheLongTextsEnd = [&] {
    EXPECT_TRUE(VrSaveWindowPng(panel, path.c_str()));
    HBITMAP picture = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, picture);
    const int ink = CountTextInk(memory, RECT{45, 50, 210, 70});
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(picture);
    return ink;
  };
  // Without this check the later count of 0 would prove nothing, since a label that never drew its
  // text would pass as well.
  ASSERT_GT(inkOfTheLongTextsEnd(), 10) << "the long text shown first";
  SetWindowTextA(label, "Short");
  EXPECT_EQ(inkOfTheLongTextsEnd(), 0) << "the old text's end";
  // Reads the file written by the second call of the lambda, so the checks below see the label
  // after its text changed.
  HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(shot, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  struct Spot {
    const char* what;
    int x, y;
    COLORREF parent;
  };
  // The caption's height depends on the font, so it is measured with the same stock font that
  // Child sets. The old font goes back into the screen DC before that DC is released.
  TEXTMETRICA tm{};
  HDC screen = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsA(screen, &tm);
  SelectObject(screen, oldFont);
  ReleaseDC(nullptr, screen);
  // The frame's top line runs through the middle of the caption. With a font 13 high it would be
  // at 5 + 13 / 2 = 11, well above the split, so red is expected in the gap.
  const int frameLine = 5 + tm.tmHeight / 2;  // the group box's top edge, through its caption's gap
  // The first two spots are in the part of the label that the old text covered, one on each side
  // of row 60. The check box spans rows 80 to 95, so it lies on blue only.
  const Spot spots[] = {
      {"text, above the split", 150, 52, kPaintedRed},
      {"text, below the split", 150, 66, kPaintedBlue},
      {"check box, right of its caption", 180, 88, kPaintedBlue},
      {"group box's caption gap", 227, frameLine, kPaintedRed},
  };
  for (const Spot& s : spots) EXPECT_EQ(GetPixel(dc, s.x, s.y), s.parent) << s.what;
  EXPECT_GT(CountTextInk(dc, RECT{10, 50, 45, 70}), 10) << "the new text";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  DestroyWindow(panel);
}

// Ticks the box with a click and clears it with the space bar, then shows that a disabled box
// stays as it was. The steps build on one another: each starts from the state the last one left.
TEST(Controls, ButtonsClickFromMouseAndKeyboard) {
  wintest::RegisterTestClass("VrPanel", PanelProc, GetSysColorBrush(COLOR_BTNFACE));
  HWND panel =
      CreateWindowExA(0, "VrPanel", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND check = Child(panel, "Button", "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 100, 16, 3);
  VrPostClick(check, 5, 5);
  // The click is only posted, so the queue has to be pumped before the state can change. The
  // result is not looked at here, as the check that follows fails if the wait ran out.
  wintest::PumpUntil([&] { return SendMessageA(check, BM_GETCHECK, 0, 0) == BST_CHECKED; });
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The key call names no window, so the space reaches the check box only if the click gave it the
  // focus.
  EXPECT_EQ(GetFocus(), check);
  VrPostKey(VK_SPACE, " ");
  wintest::PumpUntil([&] { return SendMessageA(check, BM_GETCHECK, 0, 0) == BST_UNCHECKED; });
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // A disabled button ignores the mouse.
  EnableWindow(check, FALSE);
  VrPostClick(check, 5, 5);
  // There is no event to wait for when nothing should happen. A condition that stays false keeps
  // the pump running for its full limit, giving a wrongly accepted click time to show as a tick.
  wintest::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  DestroyWindow(panel);
}

}  // namespace

namespace {

// Filled by ScrollParentProc in order of arrival. A window procedure is a plain function without
// captures, so the test reads the codes through this global.
std::vector<int> g_scrollCodes;
// Starts at -1, which the 16-bit position in a message can never be, so a drag that reported
// nothing is not taken for position 0.
int g_lastTrack = -1;
// Records the codes but never sets a new position. The thumb therefore stays at the top through
// the clicks, which the drag later in the test relies on.
LRESULT CALLBACK ScrollParentProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL) {
    g_scrollCodes.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == SB_THUMBTRACK) g_lastTrack = HIWORD(wParam);
    return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

TEST(Controls, ScrollBarReportsArrowsPagesAndThumbDrags) {
  wintest::RegisterTestClass("VrScrollParent", ScrollParentProc, GetSysColorBrush(COLOR_BTNFACE));
  HWND parent = CreateWindowExA(0, "VrScrollParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND bar = Child(parent, "ScrollBar", "", SBS_VERT, 0, 0, 16, 160, 1);
  // The fields after the mask are minimum 0, maximum 99, page 20 and position 0. A page of 20 in
  // 100 values leaves 80 as the last position that can be reached.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 0, 0};
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 0);
  g_scrollCodes.clear();
  // The bar is 160 high with an arrow of 16 at each end: rows 0 to 15 scroll up and rows 144 to
  // 159 scroll down. Row 120 is between the thumb, which ends near 41, and the lower arrow, so it
  // pages down.
  VrPostClick(bar, 8, 4);    // up arrow
  VrPostClick(bar, 8, 156);  // down arrow
  VrPostClick(bar, 8, 120);  // track below the thumb
  // Each of the three clicks gives an action code and then SB_ENDSCROLL, six in all.
  wintest::PumpUntil([] { return g_scrollCodes.size() >= 6; });
  const std::vector<int> expected = {SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL};
  EXPECT_EQ(g_scrollCodes, expected);
  // Dragging the thumb (at the top: 16 .. 16 + 128 * 20 / 100) to the bottom tracks to the last position.
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 20));
  // Row 400 is far below the bar's end at 160, so this also checks that the tracked position stops
  // at the last one. The messages are sent and not posted, so no pumping is needed before the
  // checks.
  SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 400));
  SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 400));
  EXPECT_EQ(g_lastTrack, 80);  // 99 - 20 + 1
  EXPECT_EQ(g_scrollCodes.back(), SB_ENDSCROLL);
  DestroyWindow(parent);
}

}  // namespace

namespace {

std::vector<int> g_windowScroll;
// A scroll bar does not move by itself when an arrow is clicked; the window has to set the new
// position. This one does so for SB_LINEDOWN only, which the test sees as the position going from
// 0 to 1.
LRESULT CALLBACK ScrolledProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL) {
    g_windowScroll.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == SB_LINEDOWN) SetScrollPos(w, SB_VERT, GetScrollPos(w, SB_VERT) + 1, TRUE);
    return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

TEST(Controls, ChildWindowScrollBarsTakeRoomAndReportClicks) {
  wintest::RegisterTestClass("VrScrolled", ScrolledProc, GetSysColorBrush(COLOR_WINDOW));
  wintest::RegisterTestClass("VrPanel", PanelProc, GetSysColorBrush(COLOR_BTNFACE));
  HWND panel =
      CreateWindowExA(0, "VrPanel", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  HWND view = CreateWindowExA(0, "VrScrolled", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 100, 100, panel, nullptr,
                              nullptr, nullptr);
  RECT client;
  GetClientRect(view, &client);
  // The view has no border, so the bar is all that the client area loses of its 100 pixels. With a
  // bar 16 wide, 84 would be left.
  EXPECT_EQ(client.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
  // A page of 5 in the 10 values 0 to 9 leaves positions 0 to 5, so there is room for one step
  // down. The mask has no SIF_POS, so the position field is ignored.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 9, 5, 0, 0};
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  g_windowScroll.clear();
  // The down arrow sits at the bottom of the bar, right of the client area.
  VrPostClick(view, client.right + 8, client.bottom - 4);
  EXPECT_TRUE(wintest::PumpUntil([] { return g_windowScroll.size() >= 2; }));
  // An ASSERT, because the lines below index the vector and must not run if it is shorter.
  ASSERT_EQ(g_windowScroll.size(), 2u);
  EXPECT_EQ(g_windowScroll[0], SB_LINEDOWN);
  EXPECT_EQ(g_windowScroll[1], SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 1);
  // The bar is drawn: the arrow buttons have the button face.
  const std::string path = wintest::TempPath("scrolled.png");
  ASSERT_TRUE(VrSaveWindowPng(panel, path.c_str()));
  HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, shot);
  // The picture shows the panel, so the view's own offset of 10 is added to both coordinates. Row
  // 102 is 8 above the view's lower end at 110, within the down arrow.
  EXPECT_EQ(GetPixel(dc, 10 + client.right + 1, 10 + 100 - 8), RGB(255, 255, 255));  // the arrow's raised edge
  EXPECT_EQ(GetPixel(dc, 10 + client.right + 8, 10 + 50), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(GetPixel(dc, 10 + 20, 10 + 20), RGB(255, 255, 255));
  DeleteDC(dc);
  DeleteObject(shot);
  DestroyWindow(panel);
}

}  // namespace

namespace {

// What a static shows, drawn through WM_PRINTCLIENT into a white memory
// picture of its size; `ink` is the box of its dark pixels.
struct StaticPicture {
  // Stored row by row from the top. In a picture 300 wide, At(5, 2) reads element 605. At does not
  // check its arguments, so x and y must be within width and height.
  std::vector<COLORREF> pixels;
  int width = 0, height = 0;
  // Right and bottom are exclusive, so right - left is the width of the ink. PrintStatic leaves
  // left and top at the full size and right and bottom at 0 when nothing dark was drawn, which
  // makes that width negative.
  RECT ink{0, 0, 0, 0};
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Has the control draw its client area into a bitmap of its own, so overlapping siblings and the
// place on the panel do not matter. The pixels are copied out before the bitmap is deleted, and
// the result stays valid after the control is gone.
StaticPicture PrintStatic(HWND control) {
  StaticPicture p;
  RECT client;
  GetClientRect(control, &client);
  p.width = client.right;
  p.height = client.bottom;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, p.width, p.height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // Starts as an inside-out box so that the first dark pixel sets all four sides. A single one at
  // 5, 3 gives 5, 3, 6, 4.
  p.ink = RECT{p.width, p.height, 0, 0};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      p.pixels.push_back(c);
      if (GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128) {
        // The type is spelled out because RECT holds LONG and x is an int; std::min cannot deduce
        // one type from two different ones.
        p.ink.left = std::min<LONG>(p.ink.left, x);
        p.ink.top = std::min<LONG>(p.ink.top, y);
        p.ink.right = std::max<LONG>(p.ink.right, x + 1);
        p.ink.bottom = std::max<LONG>(p.ink.bottom, y + 1);
      }
    }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return p;
}

TEST(Controls, StaticTextAlignsWrapsAndKeepsOrHidesPrefixes) {
  wintest::RegisterTestClass("VrPanel", PanelProc, GetSysColorBrush(COLOR_BTNFACE));
  HWND panel =
      CreateWindowExA(0, "VrPanel", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  // The size of "Word" in the font that Child gives the labels. The expected places are worked out
  // from it, so they hold whatever font the system supplies.
  SIZE word{};
  {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32A(dc, "Word", 4, &word);
    DeleteDC(dc);
  }
  struct Case {
    DWORD style;
    int expectedLeft;  // where the ink starts, within a few pixels
  };
  // If the word were 28 wide, the ink would be expected to start at 0, at (300 - 28) / 2 = 136 and
  // at 300 - 28 = 272.
  const Case cases[] = {{SS_LEFT, 0}, {SS_CENTER, (300 - word.cx) / 2}, {SS_RIGHT, 300 - word.cx}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND label = Child(panel, "Static", "Word", c.style, 0, 0, 300, 20, 1);
    const StaticPicture p = PrintStatic(label);
    // The slack is needed because a letter's ink need not fill the full width the font reserves
    // for it.
    EXPECT_NEAR(p.ink.left, c.expectedLeft, 3);
    EXPECT_NEAR(p.ink.right - p.ink.left, word.cx, 3);
    DestroyWindow(label);
  }

  // "&W" shows a W (underlined); with SS_NOPREFIX the ampersand shows too.
  HWND prefixed = Child(panel, "Static", "&W", SS_LEFT, 0, 0, 100, 20, 2);
  HWND literal = Child(panel, "Static", "&W", SS_LEFT | SS_NOPREFIX, 0, 0, 100, 20, 3);
  HWND plain = Child(panel, "Static", "W", SS_LEFT, 0, 0, 100, 20, 4);
  const LONG prefixedWidth = PrintStatic(prefixed).ink.right - PrintStatic(prefixed).ink.left;
  const LONG plainWidth = PrintStatic(plain).ink.right - PrintStatic(plain).ink.left;
  // Equal widths show that the ampersand was neither drawn nor given any room.
  EXPECT_NEAR(prefixedWidth, plainWidth, 2);
  EXPECT_GT(PrintStatic(literal).ink.right, PrintStatic(plain).ink.right + 3);

  // Text too wide for one line wraps at words.
  HWND wrapped = Child(panel, "Static", "Word Word Word Word Word Word", SS_LEFT, 0, 0, word.cx * 2 + 20, 100, 5);
  const StaticPicture w = PrintStatic(wrapped);
  EXPECT_LE(w.ink.right, word.cx * 2 + 20);
  // Two lines cannot be higher than 2 * word.cy, so this needs at least a third line. The label
  // has room for two words and a space, plus a little, so six words break into several lines.
  EXPECT_GT(w.ink.bottom - w.ink.top, 2 * word.cy);

  // A very long text is drawn to its end: right aligned on one line, its
  // last letter stands where a text of that letter alone stands.
  const std::string longText = std::string(6000, 'i') + "W";
  HWND longLabel = Child(panel, "Static", longText.c_str(), SS_RIGHT | SS_CENTERIMAGE, 0, 0, 300, 20, 6);
  HWND lastLetter = Child(panel, "Static", "W", SS_RIGHT | SS_CENTERIMAGE, 0, 0, 300, 20, 7);
  // Both labels are 300 by 20, so the same x and y mean the same place in either picture.
  const StaticPicture a = PrintStatic(longLabel), b = PrintStatic(lastLetter);
  // Compares from one column inside the lone W to the right edge. The column where it begins is
  // left out, since the long text has another letter right before it. ASSERT_EQ stops at the first
  // difference instead of reporting every pixel.
  for (int y = 0; y < b.height; ++y)
    for (int x = b.ink.left + 1; x < b.width; ++x) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
  DestroyWindow(panel);
}

TEST(Controls, TextControlsKeepTheFontTheyAreGivenAndMultiLineEditsKeepTheirLines) {
  wintest::RegisterTestClass("VrPanel", PanelProc, GetSysColorBrush(COLOR_BTNFACE));
  HWND panel =
      CreateWindowExA(0, "VrPanel", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  // A negative height asks for letters 15 high, not for a line cell of 15. The test owns the font;
  // the controls only refer to it, so it is deleted after the panel.
  HFONT font = CreateFontA(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  const char* kinds[] = {"Button", "Static", "Edit"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    // Made directly and not through Child, which would already have set a font.
    HWND control = CreateWindowExA(0, kind, "x", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, panel, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    DestroyWindow(control);
  }
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 150, 60, panel, nullptr,
                              nullptr, nullptr);
  SetWindowTextA(edit, "first\r\nsecond");
  char text[32];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "first\r\nsecond");
  // 5 letters, 2 for the line break and 6 letters make 13. The terminator is not counted.
  EXPECT_EQ(GetWindowTextLengthA(edit), 13);
  DestroyWindow(panel);
  DeleteObject(font);
}

}  // namespace

namespace {

// A panel that records the notifications of its edit fields and colours
// them: static texts green, edit fields blue.
std::vector<WORD> g_editCodes;
const COLORREF kStaticGreen = RGB(0, 160, 0);
const COLORREF kEditBlue = RGB(0, 0, 200);

// The brushes are static because a control paints with the returned brush after this procedure has
// ended, and a new one for each message would pile up. Focus codes are left out of the record, so
// that giving a field the focus does not disturb the sequences the tests expect.
LRESULT CALLBACK EditPanelProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  static HBRUSH green = CreateSolidBrush(kStaticGreen);
  static HBRUSH blue = CreateSolidBrush(kEditBlue);
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != EN_SETFOCUS && HIWORD(wParam) != EN_KILLFOCUS) g_editCodes.push_back(HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(green);
    case WM_CTLCOLOREDIT:
      return reinterpret_cast<LRESULT>(blue);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

// Registers the class and gives a new panel on each call. The caller destroys it, and its fields
// go with it.
HWND EditPanel() {
  wintest::RegisterTestClass("VrEditPanel", EditPanelProc, GetSysColorBrush(COLOR_BTNFACE));
  return CreateWindowExA(0, "VrEditPanel", "Edits", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr, nullptr,
                         nullptr);
}

// The parameter is the edit style, so each test of this suite runs on a single-line and on a
// multi-line field.
class EditTyping : public ::testing::TestWithParam<DWORD> {};

// Each typed character is announced by EN_UPDATE, then EN_CHANGE; the one
// the limit stops gives EN_MAXTEXT and is not taken.
TEST_P(EditTyping, UpdateComesBeforeChangeAndTheLimitGivesMaxText) {
  HWND panel = EditPanel();
  HWND edit = Child(panel, "Edit", "", GetParam(), 10, 10, 200, 40, 1);
  // EM_LIMITTEXT and EM_SETLIMITTEXT are two names for the same message; the next test uses the
  // other one.
  SendMessageA(edit, EM_LIMITTEXT, 3, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 3);
  SetFocus(edit);
  g_editCodes.clear();
  VrTypeText("abcd");
  EXPECT_TRUE(wintest::PumpUntil([] { return !g_editCodes.empty() && g_editCodes.back() == EN_MAXTEXT; }));
  // Keeps pumping for a while after EN_MAXTEXT, so that a surplus notification would still get
  // into the list and make the exact comparison fail.
  wintest::PumpUntil([] { return false; }, 50);
  const std::vector<WORD> expected{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT};
  EXPECT_EQ(g_editCodes, expected);
  char text[8];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "abc");
  DestroyWindow(panel);
}

// The limit holds back typing only: the text a field holds and the text the
// program sets stay whole.
TEST_P(EditTyping, LimitLeavesHeldAndSetTextWhole) {
  HWND panel = EditPanel();
  HWND edit = Child(panel, "Edit", "abcdefgh", GetParam(), 10, 10, 200, 40, 1);
  SendMessageA(edit, EM_SETLIMITTEXT, 3, 0);
  char text[16];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "abcdefgh");
  SetWindowTextA(edit, "123456");
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "123456");
  SetFocus(edit);
  // Drops whatever the earlier steps announced, so the EN_MAXTEXT waited for can only come from
  // the typed letter. The field holds 6 characters against a limit of 3, so no typing is accepted.
  g_editCodes.clear();
  VrTypeText("x");
  EXPECT_TRUE(wintest::PumpUntil([] { return !g_editCodes.empty() && g_editCodes.back() == EN_MAXTEXT; }));
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "123456");
  DestroyWindow(panel);
}

INSTANTIATE_TEST_SUITE_P(Controls, EditTyping, ::testing::Values(ES_AUTOHSCROLL, ES_MULTILINE));

// EM_GETLINE reads the size of the buffer from its first two bytes, then writes the line over them
// and returns the number of characters copied.
TEST(Controls, EditGivesBackOneLineWithoutTerminator) {
  HWND panel = EditPanel();
  HWND multi = Child(panel, "Edit", "first\r\nsecond line", ES_MULTILINE, 10, 10, 200, 40, 1);
  HWND single = Child(panel, "Edit", "only", 0, 10, 60, 200, 20, 2);
  struct Case {
    HWND edit;
    int line;
    WORD room;
    const char* expected;
  };
  const Case cases[] = {{multi, 0, 64, "first"}, {multi, 1, 64, "second line"}, {multi, 1, 3, "sec"},
                        {multi, 5, 64, ""},      {single, 0, 64, "only"},       {single, 7, 64, "only"}};
  for (const Case& c : cases) {
    char buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    // Copied as bytes because a char array need not be aligned for a WORD.
    std::memcpy(buffer, &c.room, sizeof c.room);
    const LRESULT copied = SendMessageA(c.edit, EM_GETLINE, c.line, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(copied, static_cast<LRESULT>(strlen(c.expected))) << c.line;
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(copied)), c.expected);
    // Looks at the first byte that nothing should have touched. After "sec" that is index 3; when
    // nothing was copied the size still fills bytes 0 and 1, so index 2 is checked.
    EXPECT_EQ(buffer[std::max<LRESULT>(copied, sizeof c.room)], 'x') << "no terminator is written";
  }
  DestroyWindow(panel);
}

// A read-only field is painted as static text is; it takes the edit
// colours again when it becomes writable.
TEST(Controls, ReadOnlyEditPaintsWithTheStaticBackground) {
  HWND panel = EditPanel();
  HWND writable = Child(panel, "Edit", "w", 0, 10, 10, 120, 20, 1);
  HWND readOnly = Child(panel, "Edit", "r", ES_READONLY, 10, 50, 120, 20, 2);
  // Takes a new picture at each call, so it shows the fields as they are after the latest style
  // change. The points used are near the right end of a field, clear of its single letter.
  auto colorAt = [&](int x, int y) {
    const std::string path = wintest::TempPath("edit-colours.png");
    EXPECT_TRUE(VrSaveWindowPng(panel, path.c_str()));
    HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, shot);
    const COLORREF color = GetPixel(dc, x, y);
    DeleteDC(dc);
    DeleteObject(shot);
    return color;
  };
  EXPECT_EQ(colorAt(120, 20), kEditBlue);
  EXPECT_EQ(colorAt(120, 60), kStaticGreen);
  // Swaps the two fields, so both directions of the change are tested.
  SendMessageA(readOnly, EM_SETREADONLY, FALSE, 0);
  SendMessageA(writable, EM_SETREADONLY, TRUE, 0);
  EXPECT_EQ(colorAt(120, 60), kEditBlue);
  EXPECT_EQ(colorAt(120, 20), kStaticGreen);
  DestroyWindow(panel);
}

}  // namespace

namespace {

std::vector<std::pair<UINT, WPARAM>> g_menuMessages;
// Records the messages in order. For WM_INITMENUPOPUP it keeps the item position from lParam,
// because wParam is a menu handle whose value the test could not write down in advance. The
// sub-menu opens from position 1 of the main menu, and its item 21 is greyed at that moment.
LRESULT CALLBACK MenuOwnerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP || message == WM_MENUSELECT || message == WM_COMMAND)
    g_menuMessages.emplace_back(message, message == WM_INITMENUPOPUP ? static_cast<WPARAM>(LOWORD(lParam)) : wParam);
  if (message == WM_INITMENUPOPUP && LOWORD(lParam) == 1)  // the sub-menu: set up before it shows
    EnableMenuItem(reinterpret_cast<HMENU>(wParam), 21, MF_BYCOMMAND | MF_GRAYED);
  return DefWindowProcA(w, message, wParam, lParam);
}

TEST(PopupMenus, OwnerSetsUpEachMenuAndHearsTheSelection) {
  wintest::RegisterTestClass("VrMenuOwner", MenuOwnerProc);
  HWND owner =
      CreateWindowExA(0, "VrMenuOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10, "Open");
  AppendMenuA(sub, MF_STRING, 20, "Small");
  AppendMenuA(sub, MF_STRING, 21, "Large");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Size");
  g_menuMessages.clear();
  bool greyedWhenShown = false;
  // The hook stands in for the user: it sees the open menu and returns 20 as the chosen command.
  // It captures locals by reference, so it is taken out right after the menu call.
  VrSetPopupMenuHook([&](HMENU) -> UINT {
    greyedWhenShown = (GetMenuState(sub, 21, MF_BYCOMMAND) & MF_GRAYED) != 0;
    return 20;
  });
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 0, 0, 0, owner, nullptr));
  VrSetPopupMenuHook(nullptr);
  // The command reaches the owner through the message queue, so the call can return before it is
  // recorded.
  wintest::PumpUntil([] { return g_menuMessages.size() >= 5; });
  EXPECT_TRUE(greyedWhenShown);
  // The main menu and then the sub-menu are set up, item 20 is selected, the 0xFFFF flags with no
  // menu tell that the menu closed, and the command comes last.
  const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_INITMENUPOPUP, 0},
                                                         {WM_INITMENUPOPUP, 1},
                                                         {WM_MENUSELECT, MAKEWPARAM(20, 0)},
                                                         {WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF)},
                                                         {WM_COMMAND, MAKEWPARAM(20, 0)}};
  EXPECT_EQ(g_menuMessages, expected);
  // Destroying a menu destroys its sub-menus as well, so sub must not be destroyed separately.
  DestroyMenu(menu);
  DestroyWindow(owner);
}

}  // namespace

namespace {

TEST(ImageLists, LoadedFromABitmapResourceInEqualPictures) {
  // The 8 is the width of one picture, and the count follows from the bitmap: 32 / 8 = 4. CLR_NONE
  // asks for no mask, so the pictures stay solid.
  HIMAGELIST list =
      ImageList_LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_PICTURE), 8, 0, CLR_NONE, IMAGE_BITMAP, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 4);  // 32 wide
  int width = 0, height = 0;
  ImageList_GetIconSize(list, &width, &height);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 24);
  // The top-left colour as the mask: that picture's corner is see-through.
  HIMAGELIST masked = ImageList_LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_PICTURE), 8, 0, CLR_DEFAULT,
                                           IMAGE_BITMAP, 0);
  ASSERT_NE(masked, nullptr);
  HDC screen = GetDC(nullptr);
  // Made from the screen DC so that it holds colours; a new memory DC has only a monochrome bitmap
  // to go by.
  HBITMAP target = CreateCompatibleBitmap(screen, 8, 24);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 8, 24};
  // White to begin with, so a pixel the mask leaves alone stays white. The solid list is then
  // drawn over the same place and turns that pixel red, which shows that the mask and not the
  // picture kept it white.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(masked, 0, dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
  ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  // The resource is a bitmap, so asking for it as an icon must fail with null.
  EXPECT_EQ(
      ImageList_LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_PICTURE), 8, 0, CLR_NONE, IMAGE_ICON, 0),
      nullptr);
  ImageList_Destroy(masked);
  ImageList_Destroy(list);
}

}  // namespace
