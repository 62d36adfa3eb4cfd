// Test input reaches windows as the messages real input would make, and
// files dropped from the desktop arrive as WM_DROPFILES.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/win.h"
#include "win_test_util.h"

namespace {

// One recorded message. For button and move messages `at` holds client coordinates; for the wheel
// lParam carries a screen position and for keys it carries repeat count and flags, so `at` is
// compared for the button and move messages alone. `window` comes last with a default so that
// expected entries can leave it out.
struct Seen {
  UINT message;
  WPARAM wParam;
  POINT at;
  HWND window = nullptr;
};
// Shared by every window of the recording class, so a test that cares which window was reached
// must look at `window`.
std::vector<Seen> g_seen;
std::vector<std::string> g_dropped;
POINT g_dropPoint{};
BOOL g_dropInClient = FALSE;

LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
      g_seen.push_back({message, wParam, POINT{LOWORD(lParam), HIWORD(lParam)}, window});
      return 0;
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wParam);
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        // With no buffer the call returns the name's length without its terminator. The second
        // call is given one byte more, which lands on the string's own terminator: a 3-letter name
        // has size 3 and capacity 4.
        std::string name(DragQueryFileA(drop, i, nullptr, 0), '\0');
        EXPECT_EQ(DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size() + 1)), name.size());
        g_dropped.push_back(name);
      }
      g_dropInClient = DragQueryPoint(drop, &g_dropPoint);
      // This frees the drop, so the names and the point have to be copied out before it.
      DragFinish(drop);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

class TestInput : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    // Without this class style the second press of a double click would arrive as another
    // WM_LBUTTONDOWN.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = "TestInputRecorder";
    RegisterClassA(&wc);
    m_top = CreateWindowExA(0, "TestInputRecorder", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    // The offset of 50, 40 in the parent is what the drop test adds to its point.
    m_child = CreateWindowExA(0, "TestInputRecorder", "", WS_CHILD | WS_VISIBLE, 50, 40, 200, 100, m_top, nullptr,
                              nullptr, nullptr);
    SetFocus(m_child);
    // Cleared last, so that nothing recorded while the windows were made and focused counts in a
    // test.
    g_seen.clear();
    g_dropped.clear();
  }
  void TearDown() override { DestroyWindow(m_top); }
  HWND m_top = nullptr, m_child = nullptr;
};

// The wheel turns the window under the pointer, not the one with the
// focus; a window that leaves it to the default procedure passes it up to
// its parent.
TEST_F(TestInput, TheWheelGoesToTheWindowUnderThePointerThenUpItsParents) {
  WNDCLASSA plain{};
  plain.lpfnWndProc = DefWindowProcA;
  plain.lpszClassName = "TestInputPlain";
  RegisterClassA(&plain);
  HWND sibling = CreateWindowExA(0, "TestInputRecorder", "", WS_CHILD | WS_VISIBLE, 0, 150, 300, 50, m_top, nullptr,
                                 nullptr, nullptr);
  // This window's class records nothing. A wheel turned over it can show up in g_seen only after
  // the default procedure has handed it to m_child.
  HWND inner = CreateWindowExA(0, "TestInputPlain", "", WS_CHILD | WS_VISIBLE, 100, 10, 80, 60, m_child, nullptr,
                               nullptr, nullptr);
  // The focus sits on a recording window away from the pointer, so a wheel sent by focus would be
  // counted there.
  SetFocus(sibling);
  ASSERT_EQ(GetFocus(), sibling);
  auto wheelsOf = [](HWND window) {
    int count = 0;
    for (const Seen& s : g_seen) count += s.message == WM_MOUSEWHEEL && s.window == window;
    return count;
  };
  constexpr int kDeadlineMs = 30000;
  VrPostWheel(m_child, 20, 20, -WHEEL_DELTA);
  ASSERT_TRUE(wintest::PumpUntil([&] { return wheelsOf(m_child) == 1; }, kDeadlineMs));
  VrPostWheel(inner, 5, 5, 2 * WHEEL_DELTA);
  ASSERT_TRUE(wintest::PumpUntil([&] { return wheelsOf(m_child) == 2; }, kDeadlineMs));
  EXPECT_EQ(wheelsOf(sibling), 0);
  // The loop leaves the turn of the last wheel message: first -120, then 240. The high word is
  // signed, hence the cast to short.
  short passedUp = 0;  // the turn the parent got from the inner window
  for (const Seen& s : g_seen)
    if (s.message == WM_MOUSEWHEEL) passedUp = static_cast<short>(HIWORD(s.wParam));
  EXPECT_EQ(passedUp, 2 * WHEEL_DELTA);
  // Turned over the focused window, it goes there.
  VrPostWheel(sibling, 5, 5, WHEEL_DELTA);
  EXPECT_TRUE(wintest::PumpUntil([&] { return wheelsOf(sibling) == 1; }, kDeadlineMs));
}

TEST_F(TestInput, MouseWheelAndKeysCarryTheirButtonsAndModifiers) {
  VrPostMouse(m_child, VrMouse::Press, 10, 20, VK_LBUTTON, MK_CONTROL);
  VrPostMouse(m_child, VrMouse::Move, 30, 25, VK_LBUTTON, MK_CONTROL | MK_SHIFT);
  VrPostMouse(m_child, VrMouse::Release, 30, 25, VK_LBUTTON);
  VrPostRightClick(m_child, 5, 6);
  VrPostDoubleClick(m_child, 7, 8);
  VrPostWheel(m_child, 9, 9, -WHEEL_DELTA);
  VrPostKey('A', "\x01", false, false, true);
  // The nine messages listed below, the wheel and the A key make 11.
  ASSERT_TRUE(wintest::PumpUntil([] { return g_seen.size() >= 11; }));
  const Seen expected[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, {10, 20}},
      {WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL | MK_SHIFT, {30, 25}},
      {WM_LBUTTONUP, 0, {30, 25}},
      {WM_RBUTTONDOWN, MK_RBUTTON, {5, 6}},
      {WM_RBUTTONUP, 0, {5, 6}},
      {WM_LBUTTONDOWN, MK_LBUTTON, {7, 8}},
      {WM_LBUTTONUP, 0, {7, 8}},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, {7, 8}},
      {WM_LBUTTONUP, 0, {7, 8}},
  };
  // `i` walks the recorded messages while the loop walks the expected ones; recorded moves are
  // skipped unless a move is expected.
  size_t i = 0;
  for (const Seen& e : expected) {
    // Moves the toolkit adds between clicks are not ours.
    while (i < g_seen.size() && g_seen[i].message == WM_MOUSEMOVE && e.message != WM_MOUSEMOVE) ++i;
    ASSERT_LT(i, g_seen.size());
    EXPECT_EQ(g_seen[i].message, e.message) << i;
    EXPECT_EQ(g_seen[i].wParam, e.wParam) << i;
    EXPECT_EQ(g_seen[i].at.x, e.at.x) << i;
    EXPECT_EQ(g_seen[i].at.y, e.at.y) << i;
    ++i;
  }
  bool wheel = false, controlA = false;
  for (const Seen& s : g_seen) {
    wheel |= s.message == WM_MOUSEWHEEL && static_cast<short>(HIWORD(s.wParam)) == -WHEEL_DELTA;
    controlA |= s.message == WM_KEYDOWN && s.wParam == 'A' && (GetKeyState(VK_CONTROL) & 0x8000);
  }
  EXPECT_TRUE(wheel);
  EXPECT_TRUE(controlA);
}

TEST_F(TestInput, FilesDroppedOnAChildReachTheWindowThatAcceptsThem) {
  const std::vector<std::string> files = {"/tmp/a photo.jpg", "/tmp/it's \"quoted\".JPG"};
  EXPECT_FALSE(VrPostDrop(m_child, 20, 30, files));  // nobody accepts files yet
  DragAcceptFiles(m_top, TRUE);
  ASSERT_TRUE(VrPostDrop(m_child, 20, 30, files));
  // One WM_DROPFILES fills in all names and the point, so a non-empty list is a complete one.
  ASSERT_TRUE(wintest::PumpUntil([] { return !g_dropped.empty(); }));
  EXPECT_EQ(g_dropped, files);
  // In the accepting window's client coordinates.
  EXPECT_EQ(g_dropPoint.x, 70);
  // 30 in the child plus its top of 40 in m_top.
  EXPECT_EQ(g_dropPoint.y, 70);
  EXPECT_TRUE(g_dropInClient);
  DragAcceptFiles(m_top, FALSE);
  EXPECT_FALSE(VrPostDrop(m_child, 20, 30, files));
}

}  // namespace
