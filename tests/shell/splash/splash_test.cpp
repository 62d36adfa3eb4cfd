#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/module.h"
#include "core/ui_test_util.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/splash/about_dlg.h"
#include "shell/splash/splash_wnd.h"
#include "support/pump_until.h"

namespace {

// What a window draws through WM_PRINTCLIENT, as 32-bit B, G, R, X pixels.
class Capture {
 public:
  Capture(HWND window, int width, int height) : m_width(width) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_old = SelectObject(m_dc, m_bitmap);
    SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc), PRF_CLIENT);
    GdiFlush();
  }
  ~Capture() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  uint32_t At(int x, int y) const { return m_bits[y * m_width + x] & 0xFFFFFF; }

 private:
  int m_width;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  uint32_t* m_bits = nullptr;
};

class Splash : public ::testing::Test {
 protected:
  uitest::AppModule m_module;
};

TEST_F(Splash, StatusTextContrastsWithThePicture) {
  // The splash is dark where the status line starts, the about picture
  // light there.
  struct {
    UINT bitmap;
    COLORREF text;
  } cases[] = {{IDB_SPLASH, 0xFFFFFF}, {IDB_ABOUT, 0x000000}};
  for (const auto& c : cases) {
    CTAFSplashWnd splash(c.bitmap);
    ASSERT_NE(splash.GetSafeHwnd(), nullptr);
    EXPECT_EQ(splash.GetTextColor(), c.text) << c.bitmap;
    ClString text;
    splash.GetText(text);
    EXPECT_STREQ(text, "Loading......");
    RECT rect;
    GetClientRect(splash.GetSafeHwnd(), &rect);
    EXPECT_EQ(splash.GetTextRect().top, rect.bottom - 50);
    EXPECT_EQ(splash.GetTextRect().right, 400);
  }
}

TEST_F(Splash, ALongStatusEndsInAnEllipsisInsideTheLine) {
  CTAFSplashWnd splash(IDB_SPLASH);
  HWND window = splash.GetSafeHwnd();
  ASSERT_NE(window, nullptr);
  RECT client;
  GetClientRect(window, &client);
  splash.SetText("");
  Capture empty(window, client.right, client.bottom);
  // About 600 pixels of text.
  splash.SetText(
      "Scanning C:\\Program Files\\Talvane\\Vistrelle Rizurez\\Plugins\\Vidmarrow.PLG and every other plug-in there "
      "is, one after the other");
  Capture full(window, client.right, client.bottom);
  const RECT& line = splash.GetTextRect();
  int rightmost = -1;
  for (int y = line.top; y < line.bottom; ++y)
    for (int x = 0; x < client.right; ++x)
      if (empty.At(x, y) != full.At(x, y)) rightmost = std::max(rightmost, x);
  EXPECT_GT(rightmost, 300);  // the line is used
  EXPECT_LT(rightmost, 400);  // and nothing is drawn past its end
  // The end of the line is the ellipsis: three dots of white.
  int whiteColumns = 0;
  for (int x = rightmost - 20; x <= rightmost; ++x)
    for (int y = line.top; y < line.bottom; ++y)
      if (full.At(x, y) == 0xFFFFFF) {
        ++whiteColumns;
        break;
      }
  EXPECT_GE(whiteColumns, 3);
}

TEST_F(Splash, NoPictureNoWindow) {
  CTAFSplashWnd splash(9999);
  EXPECT_EQ(splash.GetSafeHwnd(), nullptr);
  splash.SetText("still fine");
  splash.StartFade(0);
}

TEST_F(Splash, GoesHalfASecondAfterItsTimer) {
  CTAFSplashWnd splash(IDB_SPLASH);
  HWND window = splash.GetSafeHwnd();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  const auto start = std::chrono::steady_clock::now();
  splash.StartFade(1000);
  EXPECT_TRUE(vrtest::PumpUntil([&] { return !IsWindow(window); }));
  // Never sooner than the timer and most of the fade; a busy machine may
  // make it later.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
}

TEST_F(Splash, TheAboutBoxFitsItsPicture) {
  // The program's own text, longer than the box shows at once.
  const ClString format(static_cast<UINT>(IDS_ABOUT_TEXT));
  const ClString body(format.GetText(), "1.00.00.11");
  bool checked = false;
  VrSetModalLoopHook([&](HWND dialog) {
    checked = true;
    HWND picture = GetDlgItem(dialog, IDC_ABOUT_PICTURE), text = GetDlgItem(dialog, IDC_ABOUT_TEXT);
    const RECT p = uitest::ItemRect(dialog, picture), t = uitest::ItemRect(dialog, text);
    EXPECT_EQ(p.right - p.left, 400);
    EXPECT_EQ(p.bottom - p.top, 300);
    // The text below the picture keeps the template's margins on every
    // side, as wide as the picture less them.
    RECT client;
    GetClientRect(dialog, &client);
    const int margin = t.left - p.left;
    EXPECT_GT(margin, 4);
    EXPECT_NEAR(t.top - p.bottom, margin, 3);  // dialog units are taller than wide
    EXPECT_NEAR(p.right - t.right, margin, 1);
    EXPECT_NEAR(client.bottom - t.bottom, margin, 3);
    // Its one scroll bar is the editor's own, inside its border: the
    // window keeps no second one beside it.
    RECT inside;
    GetClientRect(text, &inside);
    EXPECT_GE(inside.right, t.right - t.left - 4);
    EXPECT_EQ(uitest::WindowText(text), body.GetText());
    EXPECT_EQ(uitest::WindowText(dialog), "");
    // OK kept its place at the picture's bottom right.
    const RECT ok = uitest::ItemRect(dialog, GetDlgItem(dialog, IDOK));
    EXPECT_LE(ok.bottom, p.bottom);
    EXPECT_GE(ok.right, p.right - 20);
    VrSaveWindowPng(dialog, uitest::PicturePath("about_box.png").c_str());
    // It takes the keyboard as it opens, with no window manager to give it.
    VrPumpMessages();
    EXPECT_EQ(VrToolkitActiveWindow(), dialog);
    uitest::ClickItem(dialog, IDOK);
  });
  CTAFAboutDlg about(IDB_ABOUT, body, "1.00.00.11");
  EXPECT_EQ(about.DoModal(), IDOK);
  VrSetModalLoopHook(nullptr);
  EXPECT_TRUE(checked);
  // The title sits on OK's rows, over the light bottom of the picture.
  EXPECT_EQ(about.GetTitleColor(), 0x000000u);
  EXPECT_GT(about.GetTitleRect().left, 0);
  EXPECT_EQ(about.GetTitleRect().right, 400);
}

}  // namespace
