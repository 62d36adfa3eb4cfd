/*
 * Drives list, combo box, trackbar, up-down, progress bar, tabs and tooltip with messages and
 * posted input, and checks what they report, hold and draw. Each CommonControls test gets a new
 * dialog, whose procedure records the controls' messages in g_heard; the tests read that record
 * and set its refuse flags to steer the procedure's answers. Drawing is checked by saving a window
 * as a picture and counting pixels in rectangles given in the window's coordinates. The tooltip
 * test has an owner window of its own, which supplies tip text in the format g_wide selects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "tests/data/platform/resource_ids.h"
#include "win_test_util.h"

namespace {

HINSTANCE Module() { return GetModuleHandleA(nullptr); }

// What the dialog's controls told it.
struct Heard {
  std::vector<int> notifications;  // WM_NOTIFY codes
  std::vector<int> commands;       // WM_COMMAND notification codes
  std::vector<int> trackCodes;     // WM_HSCROLL codes of the trackbar
  // The trackbar's position at each WM_HSCROLL, pushed together with its code. The two lists match
  // index for index only as long as both are cleared together.
  std::vector<int> trackPositions;
  // While set, UDN_DELTAPOS is answered with non-zero, which cancels the step; refuseTabChange
  // does the same for TCN_SELCHANGING.
  bool refuseDelta = false;
  bool refuseTabChange = false;
};
// Shared by CommonProc and the test bodies. SetUp resets it before it creates the dialog, so
// nothing carries over from an earlier test and messages sent during creation are still recorded.
Heard g_heard;

// Returns TRUE for what it records, which marks the message as handled; FALSE leaves a message to
// the dialog's default handling.
INT_PTR CALLBACK CommonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      const int code = static_cast<int>(header->code);
      g_heard.notifications.push_back(code);
      // A dialog answers through DWLP_MSGRESULT.
      const bool refuse =
          (code == UDN_DELTAPOS && g_heard.refuseDelta) || (code == TCN_SELCHANGING && g_heard.refuseTabChange);
      // Written for every notification, so that a refusal does not linger: 1 cancels, 0 allows.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, refuse);
      return TRUE;
    }
    case WM_COMMAND:
      g_heard.commands.push_back(HIWORD(wParam));
      return TRUE;
    case WM_HSCROLL:
      g_heard.trackCodes.push_back(LOWORD(wParam));
      // lParam is the trackbar's window. The position is read while the message is being handled,
      // so it is the one that belongs to this code and not the final one.
      g_heard.trackPositions.push_back(
          static_cast<int>(SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)));
      return TRUE;
    default:
      return FALSE;
  }
}

// A control's rectangle in its dialog's client coordinates.
RECT PlaceOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  // A RECT is laid out as two POINTs, so both corners are converted in one call; the null window
  // stands for screen coordinates.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Converts a rectangle in the control's own client coordinates, such as a channel or tab
// rectangle, to those of the dialog, which the tests use as pixel positions in the picture. It
// works on a copy, so the caller's rectangle stays as it was.
RECT InDialog(HWND control, RECT r) {
  MapWindowPoints(control, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Counts exact matches only; the right and bottom edges are not included. GetPixel gives
// CLR_INVALID outside the bitmap, which matches no system colour.
int CountColor(HDC dc, const RECT& r, COLORREF color) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == color;
  return n;
}

// Counts pixels whose three channels are all below 80, so smoothed text counts where it is dark
// enough: (79, 79, 79) counts, (80, 0, 0) does not.
int CountDark(HDC dc, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      n += GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80;
    }
  return n;
}

// A saved picture of a window, opened for GetPixel.
class Shot {
 public:
  // The window goes through a PNG file and comes back as a bitmap in a memory DC. The picture is
  // fixed at this moment; later changes to the window do not show in it.
  explicit Shot(HWND window) {
    const std::string path = wintest::TempPath("common_controls.png");
    EXPECT_TRUE(VrSaveWindowPng(window, path.c_str()));
    m_bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~Shot() {
    // A bitmap cannot be deleted properly while it is selected into a DC, so the old one is put
    // back first.
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  HDC Dc() const { return m_dc; }

 private:
  HBITMAP m_bitmap = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
};

void AddTab(HWND tabs, int at, const char* text, LPARAM param) {
  // The mask says which fields count, here the text and the param. The cast is needed because the
  // structure, which also serves for reading text back, has a non-const pointer.
  TCITEMA item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<char*>(text), 0, -1, param};
  SendMessageA(tabs, TCM_INSERTITEMA, at, reinterpret_cast<LPARAM>(&item));
}

class CommonControls : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard = Heard{};
    m_dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_COMMON), nullptr, CommonProc, 0);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use m_dialog
    // without checking it.
    ASSERT_NE(m_dialog, nullptr);
    ShowWindow(m_dialog, SW_SHOW);
  }
  void TearDown() override { DestroyWindow(m_dialog); }
  HWND Item(int id) const { return GetDlgItem(m_dialog, id); }

  HWND m_dialog = nullptr;
};

TEST_F(CommonControls, TemplateMakesEachKindUnderItsClassName) {
  const std::pair<int, const char*> expected[] = {{IDC_LIST, "ListBox"},
                                                  {IDC_COMBO, "ComboBox"},
                                                  {IDC_TRACK, "msctls_trackbar32"},
                                                  {IDC_SPIN, "msctls_updown32"},
                                                  {IDC_PROGRESS, "msctls_progress32"},
                                                  {IDC_TABS, "SysTabControl32"}};
  for (const auto& [id, name] : expected) {
    char cls[64] = {};
    ASSERT_NE(Item(id), nullptr) << name;
    GetClassNameA(Item(id), cls, sizeof cls);
    EXPECT_STREQ(cls, name);
  }
}

// Puts every control into a known state, takes one picture and then measures it. Anything that
// should be visible has to be set before the Shot is made.
TEST_F(CommonControls, EachKindIsDrawnWhereItIsPlaced) {
  HWND list = Item(IDC_LIST), combo = Item(IDC_COMBO), track = Item(IDC_TRACK), spin = Item(IDC_SPIN),
       progress = Item(IDC_PROGRESS), tabs = Item(IDC_TABS);
  for (const char* text : {"Alpha", "Beta", "Gamma"}) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  SendMessageA(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 40));
  SendMessageA(track, TBM_SETTICFREQ, 10, 0);
  SendMessageA(track, TBM_SETPOS, TRUE, 30);
  SendMessageA(spin, UDM_SETRANGE32, 0, 1000);
  SendMessageA(spin, UDM_SETPOS32, 0, 5);
  SendMessageA(progress, PBM_SETRANGE32, 0, 1000);
  SendMessageA(progress, PBM_SETPOS, 375, 0);
  AddTab(tabs, 0, "General", 10);
  AddTab(tabs, 1, "Sound", 20);
  AddTab(tabs, 2, "Timing", 30);
  char buddyText[16] = {};
  // Nothing here writes to the buddy: its text comes from the up-down control, as a result of
  // UDM_SETPOS32.
  GetWindowTextA(Item(IDC_BUDDY), buddyText, sizeof buddyText);
  EXPECT_STREQ(buddyText, "5");

  Shot shot(m_dialog);
  HDC dc = shot.Dc();
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);

  // Trackbar at 30 of 0-40: the thumb's middle at 3/4 of the channel. Above
  // the channel only the thumb differs from the face colour.
  RECT channel;
  SendMessageA(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  channel = InDialog(track, channel);
  const int row = channel.top - 3;
  const RECT trackPlace = PlaceOf(track);
  // Finds the first and last pixel in the row that are not the face colour; their mean is the
  // thumb's middle. If there is none, both stay -1 and the check below fails.
  int left = -1, right = -1;
  for (int x = trackPlace.left; x < trackPlace.right; ++x) {
    if (GetPixel(dc, x, row) == GetSysColor(COLOR_BTNFACE)) continue;
    if (left < 0) left = x;
    right = x;
  }
  // With a channel from 10 to 110, for example, the middle is expected at 85, give or take 2
  // pixels.
  const double expectedThumb = channel.left + 0.75 * (channel.right - channel.left);
  EXPECT_NEAR((left + right) / 2.0, expectedThumb, 2.0);

  // Progress 375 of 1000 fills 37.5 % of the inside of its frame.
  const RECT bar = PlaceOf(progress);
  const int middle = (bar.top + bar.bottom) / 2;
  // A strip one pixel high, so the count of highlighted pixels is the filled width. The 2 taken
  // off below is the frame, one pixel on each side: a bar 202 wide has 200 inside, of which 75 are
  // filled.
  const int filled = CountColor(dc, RECT{bar.left, middle, bar.right, middle + 1}, highlight);
  EXPECT_NEAR(filled, 0.375 * (bar.right - bar.left - 2), 1.0);

  // The list: the chosen second row highlighted, text in the first.
  const RECT listPlace = PlaceOf(list);
  const int itemHeight = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  // The row rectangle below is itemHeight - 2 pixels high; this keeps it from being empty or too
  // thin to judge.
  ASSERT_GT(itemHeight, 4);
  RECT firstRow{listPlace.left + 2, listPlace.top + 2, listPlace.left + 40, listPlace.top + itemHeight};
  EXPECT_GT(CountDark(dc, firstRow), 5);
  RECT secondRow = firstRow;
  OffsetRect(&secondRow, 0, itemHeight);
  EXPECT_GT(CountColor(dc, secondRow, highlight), 20);

  // The combo box: its text in the field and the arrow on its button.
  const RECT comboPlace = PlaceOf(combo);
  // The drop-down button is taken to be as wide as a vertical scroll bar. That splits the box into
  // the field, checked first, and the button.
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_GT(
      CountDark(dc, RECT{comboPlace.left + 3, comboPlace.top + 2, comboPlace.right - arrow - 2, comboPlace.bottom - 2}),
      5);
  EXPECT_GT(
      CountDark(dc, RECT{comboPlace.right - arrow, comboPlace.top + 4, comboPlace.right - 3, comboPlace.bottom - 4}),
      3);

  // The up-down arrows, beside the buddy they narrowed.
  const RECT spinPlace = PlaceOf(spin);
  EXPECT_EQ(PlaceOf(Item(IDC_BUDDY)).right, spinPlace.left);
  // Each half is counted by itself, so one arrow cannot make up for a missing other.
  const int spinMiddle = (spinPlace.top + spinPlace.bottom) / 2;
  EXPECT_GT(CountDark(dc, RECT{spinPlace.left, spinPlace.top + 1, spinPlace.right, spinMiddle}), 1);
  EXPECT_GT(CountDark(dc, RECT{spinPlace.left, spinMiddle, spinPlace.right, spinPlace.bottom - 1}), 1);

  // The tabs: a label in each, and the page area inside the frame.
  for (int i = 0; i < 3; ++i) {
    RECT tab;
    ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&tab)));
    EXPECT_GT(CountDark(dc, InDialog(tabs, tab)), 10) << i;
  }
  RECT page;
  GetClientRect(tabs, &page);
  // FALSE turns the control's whole rectangle into the page area inside it, and TRUE does the
  // reverse. The round trip further down must therefore give back the client rectangle exactly.
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  RECT tab0;
  SendMessageA(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab0));
  EXPECT_GT(page.top, tab0.bottom);
  // No label or dark frame line may reach into the page area, where a dialog would place its page.
  EXPECT_EQ(CountDark(dc, InDialog(tabs, page)), 0);
  RECT back = page;
  SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
  RECT whole;
  GetClientRect(tabs, &whole);
  EXPECT_TRUE(EqualRect(&back, &whole));
}

// Mouse messages are sent and so take effect at once; keys are posted and need the dialog's
// message loop to run.
TEST_F(CommonControls, TrackbarReportsDragsAndKeys) {
  HWND track = Item(IDC_TRACK);
  SendMessageA(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 40));
  SendMessageA(track, TBM_SETPOS, TRUE, 0);
  RECT thumb, channel;
  SendMessageA(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageA(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  const int y = (thumb.top + thumb.bottom) / 2, x = (thumb.left + thumb.right) / 2;
  // The middle of the channel, which stands for 20 in the range 0 to 40.
  const int half = channel.left + (channel.right - channel.left) / 2;
  SendMessageA(track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(track, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(half, y));
  // 50 pixels past the channel's end, to show that the position stops at 40.
  SendMessageA(track, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(channel.right + 50, y));
  SendMessageA(track, WM_LBUTTONUP, 0, MAKELPARAM(channel.right + 50, y));
  // One code for each move and two for the release. Pressing the button on the thumb reports
  // nothing by itself.
  const std::vector<int> codes = {TB_THUMBTRACK, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK};
  EXPECT_EQ(g_heard.trackCodes, codes);
  ASSERT_EQ(g_heard.trackPositions.size(), 4u);
  EXPECT_NEAR(g_heard.trackPositions[0], 20, 1);
  EXPECT_EQ(g_heard.trackPositions[1], 40);  // held to the range
  EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 40);

  g_heard.trackCodes.clear();
  SetFocus(track);
  VrPostKey(VK_LEFT);
  VrPostKey(VK_HOME);
  // Each key gives two codes, its action and TB_ENDTRACK, so two keys are done when four have
  // come. Left steps back from 40, and Home then goes to 0.
  wintest::PumpDialogUntil(m_dialog, [] { return g_heard.trackCodes.size() >= 4; });
  const std::vector<int> keys = {TB_LINEUP, TB_ENDTRACK, TB_TOP, TB_ENDTRACK};
  EXPECT_EQ(g_heard.trackCodes, keys);
  EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 0);
}

TEST_F(CommonControls, UpDownAsksBeforeEachStepAndShowsItInTheBuddy) {
  HWND spin = Item(IDC_SPIN);
  HWND buddy = Item(IDC_BUDDY);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), buddy);
  SendMessageA(spin, UDM_SETRANGE32, 0, 2000);
  SendMessageA(spin, UDM_SETPOS32, 0, 999);
  RECT r;
  GetClientRect(spin, &r);
  // y = 1 lies in the upper half, which counts up: 999 becomes 1000, shown in the buddy with a
  // thousands separator.
  SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));  // upper arrow
  SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(2, 1));
  char text[16] = {};
  GetWindowTextA(buddy, text, sizeof text);
  EXPECT_STREQ(text, "1,000");
  ASSERT_FALSE(g_heard.notifications.empty());
  EXPECT_EQ(g_heard.notifications.back(), UDN_DELTAPOS);

  // A number typed in the buddy is where the next step starts; a refused step changes nothing.
  SetWindowTextA(buddy, "17");
  g_heard.refuseDelta = true;
  // Two pixels above the bottom edge is the lower arrow, which counts down. The owner refuses, so
  // the typed 17 must stay.
  SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, r.bottom - 2));
  SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(2, r.bottom - 2));
  GetWindowTextA(buddy, text, sizeof text);
  EXPECT_STREQ(text, "17");
  g_heard.refuseDelta = false;
  SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, r.bottom - 2));
  SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(2, r.bottom - 2));
  // 17 - 1, not 1000 - 1: the step started from the buddy's text and not from the position the
  // control had before.
  EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 16);
  // Not a number in the buddy: an error flag.
  SetWindowTextA(buddy, "abc");
  BOOL error = FALSE;
  // With UDM_GETPOS32, lParam points to a flag that is set when the position could not be read.
  SendMessageA(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
}

TEST_F(CommonControls, ListAndComboPickByClicks) {
  HWND list = Item(IDC_LIST), combo = Item(IDC_COMBO);
  for (const char* text : {"Charlie", "Alpha", "Bravo"}) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // A start index of -1 searches from the top. The match ignores case, and the result 2 also shows
  // that the items kept the order in which they were added.
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("bravo")), 2);
  const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  // One and a half rows down is the middle of the second row: with rows of 16 pixels, y is 24. The
  // click is posted, so the loop below has to run before the selection changes.
  VrPostClick(list, 5, height + height / 2);
  wintest::PumpDialogUntil(m_dialog, [&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == 1; });
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  ASSERT_FALSE(g_heard.commands.empty());
  EXPECT_EQ(g_heard.commands.back(), LBN_SELCHANGE);
  char text[32] = {};
  SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Alpha");
  // Only indexes 0 to 2 exist; one past them gives LB_ERR.
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 7, reinterpret_cast<LPARAM>(text)), LB_ERR);

  // The combo box drops its list below; a click on the third item picks it.
  g_heard.commands.clear();
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  RECT comboRect;
  GetWindowRect(combo, &comboRect);
  // In the combo box's client coordinates, a point below the box itself falls on the dropped list.
  // With a box 21 high and rows of 16, y is 21 + 32 + 8 = 61, the middle of the third row. The row
  // height comes from the separate list box.
  POINT at{5, (comboRect.bottom - comboRect.top) + 2 * height + height / 2};
  SendMessageA(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  // The whole sequence is compared, so an extra, missing or reordered notification fails too.
  const std::vector<int> expected = {CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK};
  EXPECT_EQ(g_heard.commands, expected);
}

TEST_F(CommonControls, TabsAskBeforeChangingAndKeepTheirParams) {
  HWND tabs = Item(IDC_TABS);
  AddTab(tabs, 0, "One", 100);
  AddTab(tabs, 1, "Two", 200);
  AddTab(tabs, 2, "Three", 300);
  // The first tab becomes the current one without being selected by a message.
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
  RECT second;
  SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  g_heard.refuseTabChange = true;
  SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.left + 4, second.top + 4));
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
  g_heard.refuseTabChange = false;
  // Drops the TCN_SELCHANGING of the refused click, so that the list compared below holds only the
  // click that went through.
  g_heard.notifications.clear();
  SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.left + 4, second.top + 4));
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
  const std::vector<int> expected = {TCN_SELCHANGING, TCN_SELCHANGE};
  EXPECT_EQ(g_heard.notifications, expected);
  char text[16] = {};
  // For reading, the caller supplies the text buffer and its size, and the mask selects what is
  // filled in.
  TCITEMA item{TCIF_TEXT | TCIF_PARAM, 0, 0, text, sizeof text, 0, 0};
  ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item)));
  EXPECT_STREQ(text, "Three");
  EXPECT_EQ(item.lParam, 300);
  // Set by the program: no notification.
  g_heard.notifications.clear();
  // TCM_SETCURSEL returns the tab that was current before, here 1 from the click.
  EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 2, 0), 1);
  EXPECT_TRUE(g_heard.notifications.empty());
}

}  // namespace

namespace {

// The owner of the tips: answers TTN_NEEDTEXTA/W and says which it wants.
bool g_wide = false;
// Counts requests for text in either format.
int g_asked = 0;
LRESULT CALLBACK TipOwnerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // The answer to WM_NOTIFYFORMAT decides which of the two requests the tip sends, and so which
  // branch below supplies the text.
  if (message == WM_NOTIFYFORMAT) return g_wide ? NFR_UNICODE : NFR_ANSI;
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == static_cast<UINT>(TTN_NEEDTEXTA)) {
      ++g_asked;
      strcpy(reinterpret_cast<NMTTDISPINFOA*>(lParam)->szText, "Narrow tip");
    } else if (header->code == static_cast<UINT>(TTN_NEEDTEXTW)) {
      ++g_asked;
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      const char16_t wide[] = u"Wide tip \u00e9";
      // The size includes the terminating zero: 10 characters and the zero are 11 units, or 22
      // bytes.
      memcpy(info->szText, wide, sizeof wide);
    }
    return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// Fetches a tool's text as the tip would show it. A tool is identified by its owner window and id
// together; for a callback tool the fetch makes the tip ask the owner.
std::string TipOf(HWND tip, HWND owner, UINT_PTR id) {
  char text[kTipTextChars] = {};
  TOOLINFOA info{sizeof info, 0, owner, id, {}, nullptr, text, 0, nullptr};
  SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&info));
  return text;
}

TEST(ToolTips, CallbackTextIsAskedForNarrowOrWide) {
  wintest::RegisterTestClass("VrTipOwner", TipOwnerProc, GetSysColorBrush(COLOR_BTNFACE));
  HWND owner =
      CreateWindowExA(0, "VrTipOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  // LPSTR_TEXTCALLBACKA in place of a text makes the tip ask the owner for it. This tool covers
  // the left half of the owner, and the next one, with a fixed text, the right half.
  TOOLINFOA info{sizeof info, 0, owner, 1, RECT{0, 0, 100, 50}, nullptr, LPSTR_TEXTCALLBACKA, 0, nullptr};
  EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
  TOOLINFOA plain{sizeof plain, 0, owner, 2, RECT{100, 0, 200, 50}, nullptr, const_cast<char*>("Plain"), 0, nullptr};
  EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&plain)));
  // Older callers' shorter structure is taken down to the first version's size, not below.
  TOOLINFOA small = plain;
  small.uId = 3;
  small.cbSize = TTTOOLINFOA_V1_SIZE;
  EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&small)));
  small.uId = 4;
  small.cbSize = TTTOOLINFOA_V1_SIZE - 1;
  EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&small)));
  // Tools 1, 2 and 3; the refused fourth must not be counted.
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 3);

  g_wide = false;
  EXPECT_EQ(TipOf(tip, owner, 1), "Narrow tip");
  // Only the owner's answer changes, not the tool, so the tip has to find out the format again and
  // not keep its first finding. The wide text comes back as UTF-8 through the narrow message.
  g_wide = true;
  EXPECT_EQ(TipOf(tip, owner, 1), "Wide tip \xc3\xa9");
  EXPECT_EQ(TipOf(tip, owner, 2), "Plain");

  // Resting on the first tool (relayed mouse) and popping up shows the tip.
  g_wide = false;
  // The fetches above were counted as well; from here on, showing the tip must ask exactly once.
  g_asked = 0;
  MSG move{owner, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20), 0, {}};
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  // TTM_POPUP shows the tip at once, without waiting for the delay. The relayed move before it
  // tells the tip which tool the mouse is on.
  SendMessageA(tip, TTM_POPUP, 0, 0);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(g_asked, 1);
  {
    const std::string path = wintest::TempPath("tip.png");
    ASSERT_TRUE(VrSaveWindowPng(tip, path.c_str()));
    HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    RECT r;
    GetClientRect(tip, &r);
    // The rectangle leaves out one pixel on each side, so that a border does not count as
    // background or text.
    EXPECT_GT(CountColor(dc, RECT{1, 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_INFOBK)), 50);
    EXPECT_GT(CountColor(dc, RECT{1, 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_INFOTEXT)), 20);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
  }
  // A click hides it; moving onto the other tool shows that one after the delay.
  MSG click{owner, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20), 0, {}};
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&click));
  EXPECT_FALSE(IsWindowVisible(tip));
  MSG other{owner, WM_MOUSEMOVE, 0, MAKELPARAM(150, 20), 0, {}};
  // Has to come before the move, which starts the wait: wParam 0 is TTDT_AUTOMATIC, here with 10
  // ms.
  SendMessageA(tip, TTM_SETDELAYTIME, 0, MAKELPARAM(10, 0));
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&other));
  // The tip appears only after the delay, so messages have to be pumped until it does.
  EXPECT_TRUE(wintest::PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
  DestroyWindow(tip);
  DestroyWindow(owner);
}

}  // namespace
