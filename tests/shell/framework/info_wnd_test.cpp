/*
 * Checks how a one-time note window remembers that it was seen and how it takes over a window's
 * procedure. Showing a note replaces the procedure of an existing window; a click stores 1 under
 * the note's name in the user's registry settings and destroys that window. The tests reset the
 * stored value first, then compare window procedures and flags after each way the pair can end.
 */
#include <gtest/gtest.h>

#include "core/registry_access.h"
#include "shell/framework/taf_info_wnd.h"
#include "shell/framework/taf_window_class.h"

namespace {

// The test home persists between runs: notes start unseen.
void ForgetNote(const char* name) {
  const DWORD unseen = 0;
  RegWriteUser(REG_DWORD, "GUI\\Info", name, &unseen, sizeof unseen);
}

HWND MakeNoteWindow() {
  return CreateWindowExA(0, TAFWindowClass(), "note", WS_POPUP | WS_VISIBLE, 0, 0, 100, 40, nullptr, nullptr, nullptr,
                         nullptr);
}

TEST(InfoWindow, AClickRecordsTheNoteAndDestroysTheWindow) {
  HWND window = MakeNoteWindow();
  ForgetNote("FirstSlide");
  CTAFInfoWnd note("FirstSlide");
  ASSERT_TRUE(note.Show(window));
  EXPECT_FALSE(CTAFInfoWnd::WasSeen("FirstSlide"));
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(note.m_hWnd, nullptr);
  DWORD seen = 0;
  ASSERT_TRUE(RegReadUser(REG_DWORD, "GUI\\Info", "FirstSlide", &seen, sizeof seen, nullptr));
  EXPECT_EQ(seen, 1u);
  EXPECT_TRUE(CTAFInfoWnd::WasSeen("FirstSlide"));
}

TEST(InfoWindow, NoProcedureIsLeftPointingAtAGoneNote) {
  // The window destroyed without a click: the note lets go of it.
  ForgetNote("Destroyed");
  ForgetNote("Outlived");
  HWND window = MakeNoteWindow();
  // Read before the note is shown, so it is the window class's own procedure to compare with
  // later.
  const LONG_PTR original = GetWindowLongPtrA(window, GWLP_WNDPROC);
  {
    CTAFInfoWnd note("Destroyed");
    ASSERT_TRUE(note.Show(window));
    EXPECT_NE(GetWindowLongPtrA(window, GWLP_WNDPROC), original);
    DestroyWindow(window);
    EXPECT_EQ(note.m_hWnd, nullptr);
  }
  EXPECT_FALSE(CTAFInfoWnd::WasSeen("Destroyed"));
  // The note goes first: the window gets its own procedure back and still works.
  window = MakeNoteWindow();
  {
    CTAFInfoWnd note("Outlived");
    ASSERT_TRUE(note.Show(window));
  }
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), original);
  // With the note gone, the same click neither closes the window nor records anything.
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(CTAFInfoWnd::WasSeen("Outlived"));
  DestroyWindow(window);
}

}  // namespace
