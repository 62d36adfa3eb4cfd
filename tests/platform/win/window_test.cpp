/*
 * Checks the window layer by making real windows whose procedures write what they receive into
 * globals, and then comparing those records with the expected order, window and values. Creation,
 * destruction and direct sends are checked right after the call, while posted messages, timers,
 * input and work from other threads need the message loop, which wintest::PumpUntil runs on the
 * test's thread. The records and the registered classes outlive a test, so tests clear a record
 * once their set-up messages must no longer count, and a change to a shared class has to be
 * undone. Tests with a worker thread must keep pumping until the worker is finished, and may join
 * it only then.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/thread.h"
#include "win_test_util.h"

namespace {

struct Logged {
  HWND window;
  UINT message;
};
// Holds creation and destruction messages alone, so tests can assert its exact length.
std::vector<Logged> g_log;
LPARAM g_createParam = 0;
// Makes LoggingProc answer WM_NCCREATE with FALSE, which refuses the window. SetUp turns it off
// again, so a refusal does not leak into the next fixture test.
bool g_refuseNcCreate = false;

LRESULT CALLBACK LoggingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Logged before the refusal below, so a refused window still leaves its WM_NCCREATE in the log.
  if (m == WM_NCCREATE || m == WM_CREATE || m == WM_DESTROY || m == WM_NCDESTROY) g_log.push_back({w, m});
  if (m == WM_NCCREATE) {
    // For this message lParam points to the CREATESTRUCTA, whose lpCreateParams is the last
    // argument of CreateWindowExA.
    g_createParam = reinterpret_cast<LPARAM>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    if (g_refuseNcCreate) return FALSE;
  }
  return DefWindowProcA(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test of the fixture. Registering the name again changes nothing, and the
    // result is not checked.
    wintest::RegisterTestClass("VrLogging", LoggingProc);
    g_log.clear();
    g_refuseNcCreate = false;
  }
};

TEST_F(WindowTest, CreationSendsNcCreateWithTheParameterThenCreate) {
  int marker = 0;
  HWND w = CreateWindowExA(0, "VrLogging", "Title", WS_OVERLAPPEDWINDOW, 10, 20, 200, 100, nullptr, nullptr, nullptr,
                           &marker);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0].message, static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(g_log[1].message, static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(g_createParam, reinterpret_cast<LPARAM>(&marker));
  char text[16];
  // The returned length leaves out the terminator, which the buffer must still have room for.
  EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);
  EXPECT_STREQ(text, "Title");
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, 200);
  RECT client;
  GetClientRect(w, &client);
  // Growing the client rectangle by the frame must give back the outer size asked for, 200 by 100.
  // This ties GetClientRect and AdjustWindowRectEx to the same frame measures.
  RECT adjusted = client;
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(adjusted.right - adjusted.left, 200);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 100);
  DestroyWindow(w);
}

TEST_F(WindowTest, RefusedNcCreateEndsWithNcDestroyAndNoWindow) {
  g_refuseNcCreate = true;
  HWND w = CreateWindowExA(0, "VrLogging", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(w, nullptr);
  // Two entries mean that WM_CREATE was not sent and that no WM_DESTROY came for a window that was
  // refused.
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0].message, static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(g_log[1].message, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_FALSE(IsWindow(g_log[1].window));
}

TEST_F(WindowTest, DestroySendsDestroyTopDownAndNcDestroyLast) {
  HWND parent = CreateWindowExA(0, "VrLogging", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument carries the control id, here 7.
  HWND child =
      CreateWindowExA(0, "VrLogging", "", WS_CHILD, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_TRUE(IsChild(parent, child));
  // Drops the creation messages of both windows, leaving two destruction messages for each.
  g_log.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  ASSERT_EQ(g_log.size(), 4u);
  EXPECT_EQ(g_log[0].window, parent);
  EXPECT_EQ(g_log[0].message, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(g_log[1].window, child);
  EXPECT_EQ(g_log[1].message, static_cast<UINT>(WM_DESTROY));
  // The child is gone completely before the parent gets its WM_NCDESTROY, so a parent can still
  // count on its own state while its children go.
  EXPECT_EQ(g_log[2].window, child);
  EXPECT_EQ(g_log[2].message, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(g_log[3].window, parent);
  EXPECT_EQ(g_log[3].message, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  // Sending to a destroyed window returns 0 and reaches no procedure.
  EXPECT_EQ(SendMessageA(parent, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, WindowLongsAndExtraBytes) {
  HWND w = CreateWindowExA(0, "VrLogging", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The setter returns the previous value, which is 0 for a new window.
  EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 1234);
  // Offset 8 is the second 8-byte slot of the 16 extra bytes that RegisterTestClass asks for. The
  // value needs more than 32 bits, so a slot cut to 32 bits would show.
  SetWindowLongPtrA(w, 8, 0x123456789LL);
  EXPECT_EQ(GetWindowLongPtrA(w, 8), 0x123456789LL);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & WS_POPUP, static_cast<DWORD>(WS_POPUP));
  SetWindowLongA(w, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&LoggingProc));
  WNDCLASSA info{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "VrLogging", &info));
  EXPECT_EQ(info.lpfnWndProc, &LoggingProc);
  EXPECT_FALSE(GetClassInfoA(nullptr, "NoSuchClass", &info));
  DestroyWindow(w);
}

// Subclassing: the replacement sees every message and passes it on.
WNDPROC g_original = nullptr;
// Collects every message that passes through Subclass, in order, whether or not LoggingProc logs
// it.
std::vector<UINT> g_seenBySubclass;
LRESULT CALLBACK Subclass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_seenBySubclass.push_back(m);
  // LoggingProc leaves this message to the default procedure, which answers 0, so the sender gets
  // 77 + 0. The sum shows that both procedures took part.
  if (m == WM_USER + 5) return 77 + CallWindowProcA(g_original, w, m, wp, lp);
  return CallWindowProcA(g_original, w, m, wp, lp);
}

TEST_F(WindowTest, SubclassedWindowSeesMessagesThroughNewAndOldProcedure) {
  HWND w = CreateWindowExA(0, "VrLogging", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The old procedure is known only from the return value. No message may reach the window before
  // the assignment is done, because Subclass forwards through g_original.
  g_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
  EXPECT_EQ(g_original, &LoggingProc);
  g_log.clear();
  EXPECT_EQ(SendMessageA(w, WM_USER + 5, 0, 0), 77);
  SetWindowTextA(w, "abc");
  char text[8];
  GetWindowTextA(w, text, sizeof text);
  EXPECT_STREQ(text, "abc");
  DestroyWindow(w);
  // The old procedure still got the destruction messages.
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[1].message, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(g_seenBySubclass.back(), static_cast<UINT>(WM_NCDESTROY));
  // WM_SETTEXT is not a message LoggingProc logs, so the subclass's own record has to show that
  // SetWindowTextA went through it.
  EXPECT_NE(std::find(g_seenBySubclass.begin(), g_seenBySubclass.end(), WM_SETTEXT), g_seenBySubclass.end());
}

// Messages across threads.
std::atomic<std::thread::id> g_handledOn;
std::atomic<int> g_posted{0};
// With wp 4, WM_USER + 1 sends WM_USER + 2 to the same window, which returns 4 * 10, and adds 1:
// the sender gets 41.
LRESULT CALLBACK ThreadProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 1) {
    g_handledOn = std::this_thread::get_id();
    // Re-entrant: a message sent from inside the handler.
    return SendMessageA(w, WM_USER + 2, wp, 0) + 1;
  }
  if (m == WM_USER + 2) return static_cast<LRESULT>(wp) * 10;
  if (m == WM_USER + 3) ++g_posted;
  return DefWindowProcA(w, m, wp, lp);
}

TEST(WindowMessages, SentFromAWorkerIsHandledOnTheWindowThreadWhileTheWorkerWaits) {
  wintest::RegisterTestClass("VrThreads", ThreadProc);
  HWND w = CreateWindowExA(0, "VrThreads", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::atomic<bool> finished{false};
  LRESULT result = 0;
  // SendMessageA holds the worker until the window's thread has answered, whereas PostMessageA
  // returns at once. `finished` can therefore be set before the posted message is handled.
  std::thread worker([&] {
    result = SendMessageA(w, WM_USER + 1, 4, 0);
    PostMessageA(w, WM_USER + 3, 0, 0);
    finished = true;
  });
  // The main thread has to pump here: joining straight away would leave the worker waiting for an
  // answer that this thread can no longer give. Both conditions are needed because the posted
  // message may arrive after `finished`.
  EXPECT_TRUE(wintest::PumpUntil([&] { return finished && g_posted == 1; }));
  // `result` is a plain variable written by the worker, so it is read after the join.
  worker.join();
  EXPECT_EQ(result, 41);
  EXPECT_EQ(g_handledOn.load(), std::this_thread::get_id());
  DestroyWindow(w);
}

// Timers.
std::vector<UINT_PTR> g_timers;
LRESULT CALLBACK TimerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER) g_timers.push_back(wp);
  return DefWindowProcA(w, m, wp, lp);
}

int g_timerProcCalls = 0;
void CALLBACK CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_timerProcCalls; }

TEST(WindowMessages, ThreadTimerCallsItsProcedure) {
  g_timerProcCalls = 0;
  // Without a window the system picks the timer's id, so the returned value is the one KillTimer
  // needs.
  const UINT_PTR id = SetTimer(nullptr, 0, 5, CountingTimerProc);
  ASSERT_NE(id, 0u);
  // The procedure is called when the loop dispatches WM_TIMER, so nothing is counted unless
  // messages are pumped.
  EXPECT_TRUE(wintest::PumpUntil([] { return g_timerProcCalls >= 2; }));
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST(WindowMessages, TimersFireRestartWithTheSameIdAndStop) {
  wintest::RegisterTestClass("VrTimers", TimerProc);
  HWND w = CreateWindowExA(0, "VrTimers", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  g_timers.clear();
  // The long period makes the restart visible: if it stayed in force, the first tick would take
  // ten seconds.
  EXPECT_EQ(SetTimer(w, 5, 10000, nullptr), 5u);
  // The same id again: the timer restarts with the new period.
  SetTimer(w, 5, 5, nullptr);
  EXPECT_TRUE(wintest::PumpUntil([] { return g_timers.size() >= 3; }));
  for (UINT_PTR id : g_timers) EXPECT_EQ(id, 5u);
  EXPECT_TRUE(KillTimer(w, 5));
  // The first call removed the timer, so there is nothing left to stop.
  EXPECT_FALSE(KillTimer(w, 5));
  const size_t fired = g_timers.size();
  // The condition is never true, so this pumps for the full 50 ms. That is about ten periods of
  // the stopped timer, enough for a stray tick to show.
  wintest::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(g_timers.size(), fired);
  DestroyWindow(w);
}

TEST(WindowMessages, PostedMessagesComeInOrderAndQuitEndsTheLoop) {
  wintest::RegisterTestClass("VrThreads", ThreadProc);
  HWND w = CreateWindowExA(0, "VrThreads", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PostMessageA(w, WM_USER + 10, 1, 0);
  PostMessageA(w, WM_USER + 11, 2, 0);
  // Posted last, yet the request does not overtake the two messages before it.
  PostQuitMessage(3);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, w, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 10));
  ASSERT_TRUE(GetMessageA(&msg, w, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 11));
  // Whatever else waits comes before the quit request.
  while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
  // GetMessageA returns 0 for WM_QUIT, which ends the loop above, but still fills in `msg`; the
  // exit code is in wParam.
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(w);
}

// Painting.
LRESULT CALLBACK PaintProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint also marks the window's area as valid. Returning without it would leave the area
    // invalid and WM_PAINT would keep coming.
    HDC dc = BeginPaint(w, &ps);
    // The right and bottom edges are exclusive: columns 10 to 29 and rows 10 to 19 turn red.
    RECT r{10, 10, 30, 20};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST(WindowPaint, PaintedPixelsShowInTheSavedPicture) {
  wintest::RegisterTestClass("VrPaint", PaintProc, GetSysColorBrush(COLOR_WINDOW));
  HWND w = CreateWindowExA(0, "VrPaint", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // Sends WM_PAINT at once if part of the window is invalid, so the pixels can be read without
  // running the loop.
  UpdateWindow(w);
  HDC dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 0, 0));
  // This point lies outside the red rectangle and shows the class's background brush,
  // COLOR_WINDOW, expected to be white.
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
  ReleaseDC(w, dc);
  const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/paint.png";
  EXPECT_TRUE(VrSaveWindowPng(w, path.c_str()));
  DestroyWindow(w);
}

}  // namespace

namespace {

TEST(Scrolling, PositionStaysWithinRangeAndPage) {
  wintest::RegisterTestClass("VrLogging", LoggingProc);
  HWND w = CreateWindowExA(0, "VrLogging", "", WS_POPUP | WS_VSCROLL, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // Position 500 is asked for on purpose, far outside the range of 0 to 99 with a page of 10.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 90);  // 99 - 10 + 1
  SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &out));
  EXPECT_EQ(out.nMax, 99);
  EXPECT_EQ(out.nPage, 10u);
  // The return value is the position before the call. The new one, -4, is raised to the lower end
  // of the range, 0.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, -4, FALSE), 90);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
  int lo = -1, hi = -1;
  // The window was made without WS_HSCROLL. The call fails and still overwrites the -1 in `hi`
  // with 0.
  EXPECT_FALSE(GetScrollRange(w, SB_HORZ, &lo, &hi));
  EXPECT_EQ(hi, 0);
  DestroyWindow(w);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
}

}  // namespace

namespace {

// Replacing a class's procedure: windows made afterwards see every message,
// creation included, through the new procedure and then the old one;
// windows made before keep the old procedure.
std::vector<UINT> g_seenByClassHook;
WNDPROC g_classOriginal = nullptr;
LRESULT CALLBACK ClassHook(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_seenByClassHook.push_back(m);
  return CallWindowProcA(g_classOriginal, w, m, wp, lp);
}

TEST(WindowClasses, ReplacedClassProcedureSeesCreationThenPassesItOn) {
  wintest::RegisterTestClass("VrLogging", LoggingProc);
  HWND before = CreateWindowExA(0, "VrLogging", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The class is reached through one of its windows, but the change applies to the class: `before`
  // itself keeps LoggingProc. The returned procedure must be stored before the next window is
  // made, since ClassHook forwards through it.
  g_classOriginal =
      reinterpret_cast<WNDPROC>(SetClassLongPtrA(before, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ClassHook)));
  EXPECT_EQ(g_classOriginal, &LoggingProc);
  g_log.clear();
  g_seenByClassHook.clear();
  HWND after = CreateWindowExA(0, "VrLogging", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(after, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ClassHook));
  EXPECT_EQ(GetWindowLongPtrA(before, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&LoggingProc));
  ASSERT_FALSE(g_seenByClassHook.empty());
  EXPECT_EQ(g_seenByClassHook.front(), static_cast<UINT>(WM_NCCREATE));
  DestroyWindow(after);
  EXPECT_EQ(g_seenByClassHook.back(), static_cast<UINT>(WM_NCDESTROY));
  // The old procedure saw the same life: creation and destruction.
  ASSERT_EQ(g_log.size(), 4u);
  EXPECT_EQ(g_log[0].message, static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(g_log[3].message, static_cast<UINT>(WM_NCDESTROY));
  WNDCLASSA info{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "VrLogging", &info));
  EXPECT_EQ(info.lpfnWndProc, &ClassHook);
  // Other tests use this class name and expect LoggingProc, so the class is put back while
  // `before` still exists to reach it through.
  SetClassLongPtrA(before, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LoggingProc));
  DestroyWindow(before);
}

LRESULT CALLBACK LibraryProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
// Behaves just like LibraryProc. The two exist so that comparing the procedure's address tells
// which class a window came from.
LRESULT CALLBACK ModuleProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST(WindowClasses, ClassesOfOneModuleServeEveryModuleAndAModulesOwnComesFirst) {
  // Stand for two modules: the addresses of two static variables are distinct and serve purely as
  // handles to compare.
  static char libraryModule, programModule;
  const auto library = reinterpret_cast<HINSTANCE>(&libraryModule);
  const auto program = reinterpret_cast<HINSTANCE>(&programModule);
  WNDCLASSA wc{};
  // CS_GLOBALCLASS is what lets other modules find the class. The program's own class further down
  // is registered without it.
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = LibraryProc;
  wc.hInstance = library;
  wc.lpszClassName = "VrSharedFrame";
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(RegisterClassA(&wc), 0);  // the same module twice

  WNDCLASSA found{};
  ASSERT_TRUE(GetClassInfoA(program, "VrSharedFrame", &found));
  EXPECT_EQ(found.lpfnWndProc, &LibraryProc);
  HWND shared = CreateWindowExA(0, "VrSharedFrame", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, program, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(shared, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&LibraryProc));

  // A module's own class of that name is what that module gets.
  wc.style = 0;
  wc.lpfnWndProc = ModuleProc;
  wc.hInstance = program;
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND own = CreateWindowExA(0, "VrSharedFrame", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, program, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(own, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ModuleProc));
  // The program's class does not hide the library's from the library itself.
  ASSERT_TRUE(GetClassInfoA(library, "VrSharedFrame", &found));
  EXPECT_EQ(found.lpfnWndProc, &LibraryProc);
  DestroyWindow(own);
  DestroyWindow(shared);
  // Windows of a class must be gone before it can be unregistered, so both are destroyed first.
  // Each module's class is removed under its own handle, after which the lookup finds neither.
  EXPECT_TRUE(UnregisterClassA("VrSharedFrame", program));
  EXPECT_TRUE(UnregisterClassA("VrSharedFrame", library));
  EXPECT_FALSE(GetClassInfoA(program, "VrSharedFrame", &found));
}

// Two threads that send to each other's windows: each handles the other's
// message while it waits for its own answer.
HWND g_mainWindow = nullptr;
LRESULT CALLBACK PingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Runs on the worker while the main thread waits in SendMessageA. The send back must be handled
  // inside that wait, or both threads would block. With wp 5 the main window answers 10, and 11
  // goes back.
  if (m == WM_USER + 20) return SendMessageA(g_mainWindow, WM_USER + 21, wp, 0) + 1;
  if (m == WM_USER + 21) return static_cast<LRESULT>(wp) * 2;
  return DefWindowProcA(w, m, wp, lp);
}

TEST(WindowMessages, ThreadsSendingToEachOtherDoNotWaitForever) {
  wintest::RegisterTestClass("VrPing", PingProc);
  g_mainWindow = CreateWindowExA(0, "VrPing", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::atomic<HWND> workerWindow{nullptr};
  std::atomic<bool> stop{false}, finished{false};
  std::thread worker([&] {
    HWND w = CreateWindowExA(0, "VrPing", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    workerWindow = w;
    // Keeps the worker's loop running, so that its window can answer the main thread until `stop`
    // is set.
    wintest::PumpUntil([&] { return stop.load(); });
    DestroyWindow(w);
    finished = true;
  });
  // The worker's window is made with the help of this, the toolkit's, thread.
  if (wintest::PumpUntil([&] { return workerWindow.load() != nullptr; }))
    EXPECT_EQ(SendMessageA(workerWindow, WM_USER + 20, 5, 0), 11);
  else
    ADD_FAILURE() << "the worker made no window";
  // Set even when no window was made, because the worker leaves its loop on this flag or on its
  // own timeout.
  stop = true;
  // The worker's windows go with the help of this thread too.
  wintest::PumpUntil([&] { return finished.load(); });
  // Comes after the pump above: a thread blocked in join could not help the worker to destroy its
  // window.
  worker.join();
  DestroyWindow(g_mainWindow);
}

}  // namespace

namespace {

// Mouse input from the toolkit: the window under the pointer gets it, in
// its client coordinates, unless another window holds the capture.
struct MouseSeen {
  HWND window;
  UINT message;
  int x, y;
};
std::vector<MouseSeen> g_mouse;
LRESULT CALLBACK MouseProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The cast to short keeps the sign: with the capture held, a point left of the window has a
  // negative x, and -1 arrives as 65535 in the low word.
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
    g_mouse.push_back({w, m, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
  return DefWindowProcA(w, m, wp, lp);
}

TEST(WindowInput, ClicksGoToTheWindowUnderThePointerOrToTheCapture) {
  wintest::RegisterTestClass("VrMouse", MouseProc, GetSysColorBrush(COLOR_WINDOW));
  HWND left =
      CreateWindowExA(0, "VrMouse", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND right =
      CreateWindowExA(0, "VrMouse", "", WS_POPUP | WS_VISIBLE, 200, 10, 100, 100, nullptr, nullptr, nullptr, nullptr);
  g_mouse.clear();
  VrPostClick(right, 5, 6);
  // A click makes two of the recorded messages, the press and the release.
  ASSERT_TRUE(wintest::PumpUntil([] { return g_mouse.size() >= 2; }));
  EXPECT_EQ(g_mouse[0].window, right);
  EXPECT_EQ(g_mouse[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(g_mouse[0].x, 5);
  EXPECT_EQ(g_mouse[0].y, 6);
  EXPECT_EQ(g_mouse[1].message, static_cast<UINT>(WM_LBUTTONUP));

  g_mouse.clear();
  // From here on `left` gets the mouse even when the pointer is over another window.
  SetCapture(left);
  EXPECT_EQ(GetCapture(), left);
  VrPostClick(right, 5, 6);
  ASSERT_TRUE(wintest::PumpUntil([] { return g_mouse.size() >= 2; }));
  for (const MouseSeen& seen : g_mouse) {
    EXPECT_EQ(seen.window, left);
    // Client coordinates of `left`, which starts at 0, 0, while `right` starts at 200, 10: 200 + 5
    // and 10 + 6.
    EXPECT_EQ(seen.x, 205);
    EXPECT_EQ(seen.y, 16);
  }
  // The capture would otherwise still steer mouse input away from the window under the pointer.
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(right);
  DestroyWindow(left);
}

}  // namespace

namespace {

int g_lockPaints = 0;
// Draws nothing and counts the calls. The BeginPaint and EndPaint pair is still needed to validate
// the area, so that one invalidation does not go on producing WM_PAINT.
LRESULT CALLBACK LockPaintProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    ++g_lockPaints;
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

TEST(LockWindowUpdate, HoldsPaintingUntilUnlocked) {
  wintest::RegisterTestClass("VrLockPaint", LockPaintProc);
  HWND window =
      CreateWindowExA(0, "VrLockPaint", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExA(0, "VrLockPaint", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Lets the paint messages caused by showing the window go by before the lock, so that they are
  // not mistaken for later ones.
  wintest::PumpUntil([] { return false; }, 50);
  ASSERT_TRUE(LockWindowUpdate(window));
  EXPECT_FALSE(LockWindowUpdate(other));  // one at a time
  g_lockPaints = 0;
  InvalidateRect(window, nullptr, TRUE);
  // Would normally send WM_PAINT straight away, so the count of 0 covers the direct path as well
  // as the pumped one.
  UpdateWindow(window);
  wintest::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(g_lockPaints, 0);
  // A null window releases the lock. The area invalidated meanwhile is still owed its painting,
  // which the next pump delivers without another InvalidateRect.
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  EXPECT_TRUE(wintest::PumpUntil([] { return g_lockPaints > 0; }));
  DestroyWindow(other);
  DestroyWindow(window);
}

}  // namespace

namespace {

// The quit request is taken whatever range of messages the caller asks for;
// other messages outside the range stay in the queue.
TEST(WindowMessages, QuitIsTakenWhateverTheFilterSays) {
  struct Filter {
    UINT min, max;
  };
  const Filter filters[] = {{WM_USER, WM_USER}, {WM_TIMER, WM_TIMER}, {WM_KEYFIRST, WM_KEYLAST}};
  // Lies outside all three ranges above, so a filtered call must leave it in the queue.
  constexpr UINT kUnrelated = WM_APP + 3;
  for (const Filter& f : filters) {
    for (const bool peek : {true, false}) {
      SCOPED_TRACE(testing::Message() << (peek ? "PeekMessage " : "GetMessage ") << f.min << ".." << f.max);
      PostThreadMessageA(GetCurrentThreadId(), kUnrelated, 0, 0);
      PostQuitMessage(7);
      MSG msg{};
      const BOOL got =
          peek ? PeekMessageA(&msg, nullptr, f.min, f.max, PM_REMOVE) : GetMessageA(&msg, nullptr, f.min, f.max);
      // Both calls take the quit request but report it differently: PeekMessageA returns TRUE for
      // any message it found, GetMessageA returns FALSE for WM_QUIT.
      EXPECT_EQ(got, peek ? TRUE : FALSE);
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
      EXPECT_EQ(msg.wParam, 7u);
      // Shows that the message survived the filtered call, and removes it so that the next round
      // does not find it.
      EXPECT_TRUE(PeekMessageA(&msg, nullptr, kUnrelated, kUnrelated, PM_REMOVE));
      // One request gives one WM_QUIT. Other messages may turn up here; a second quit may not.
      EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD) && msg.message == WM_QUIT);
    }
  }
}

}  // namespace
