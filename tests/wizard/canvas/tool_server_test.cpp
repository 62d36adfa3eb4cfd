// Input through the canvas to its tool in picture coordinates, the tool's
// lifetime, capture loss, and the hot-spot marker dragged within its
// limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/exception.h"
#include "support/pump_until.h"
#include "wizard/canvas/canvas_fixture.h"
#include "wizard/canvas/hotspot_tool.h"
#include "wizard/canvas/tool_listener.h"

namespace canvas_test {
namespace {

struct Call {
  std::string what;
  POINT at;
};

// A tool that writes down what reaches it.
class RecordingTool : public CCanvasTool {
 public:
  std::vector<Call> calls;
  bool throwOnPress = false;
  void OnMouseMove(UINT flags, int x, int y) override { Note(flags & MK_LBUTTON ? "drag" : "move", x, y); }
  void OnLButtonDown(UINT, int x, int y) override {
    if (throwOnPress) throw ClErrOutOfMemory();
    Note("down", x, y);
  }
  void OnLButtonDblClk(UINT, int x, int y) override { Note("double", x, y); }
  void OnLButtonUp(UINT, int x, int y) override { Note("up", x, y); }
  void OnRButtonDown(UINT, int x, int y) override { Note("right down", x, y); }
  void OnRButtonUp(UINT, int x, int y) override { Note("right up", x, y); }
  void OnKeyDown(UINT key, UINT, UINT) override { Note("key", static_cast<int>(key), 0); }
  void OnTimer() override { ++timers; }
  int timers = 0;

 private:
  void Note(const char* what, int x, int y) { calls.push_back({what, POINT{x, y}}); }
};

std::vector<std::string> g_reports;

struct Change {
  int code, flag;
  POINT position;
};

class Listener : public CToolListener {
 public:
  void OnToolAttached(CCanvasTool*) override { ++attached; }
  void OnToolDetached(CCanvasTool*) override { ++detached; }
  void OnToolChanged(CCanvasTool* tool, int code, int flag) override {
    changes.push_back({code, flag, static_cast<CHotspotTool*>(tool)->GetPosition()});
  }
  int attached = 0, detached = 0;
  std::vector<Change> changes;
};

class ToolServerTest : public CanvasTest {
 protected:
  void SetUp() override {
    MakeView(800, 600);
    m_view.SetPicture(m_picture.Get(), TRUE);  // scale 2: window (x, y) is picture (2x, 2y)
    VrPumpMessages();
  }
  Picture m_picture{1600, 1200};
  // Outlives the tool, which the fixture releases last.
  Listener m_listener;
};

TEST_F(ToolServerTest, MouseReachesTheToolInPictureCoordinates) {
  auto* tool = new RecordingTool;
  ASSERT_TRUE(m_view.SetTool(tool));
  EXPECT_EQ(tool->GetRefCount(), 2);
  tool->Release();
  const HWND view = m_view.m_hWnd;
  VrPostMouse(view, VrMouse::Move, 10, 20);
  VrPostMouse(view, VrMouse::Press, 11, 21, VK_LBUTTON);
  VrPumpMessages();
  EXPECT_EQ(GetCapture(), view);
  EXPECT_EQ(m_view.GetButtons(), CToolServer::kLeftHeld);
  VrPostMouse(view, VrMouse::Move, 30, 40, VK_LBUTTON);
  VrPostMouse(view, VrMouse::Release, 30, 40, VK_LBUTTON);
  VrPostDoubleClick(view, 50, 60);
  VrPostRightClick(view, 70, 80);
  VrPumpMessages();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(m_view.GetButtons(), 0);
  const std::vector<std::pair<std::string, POINT>> expected = {
      {"move", {20, 40}},         {"down", {22, 42}},       {"drag", {60, 80}},     {"up", {60, 80}},
      {"down", {100, 120}},       {"up", {100, 120}},       {"double", {100, 120}}, {"up", {100, 120}},
      {"right down", {140, 160}}, {"right up", {140, 160}},
  };
  ASSERT_EQ(tool->calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tool->calls[i].what, expected[i].first) << i;
    EXPECT_EQ(tool->calls[i].at.x, expected[i].second.x) << i;
    EXPECT_EQ(tool->calls[i].at.y, expected[i].second.y) << i;
  }
  // Keys, the dialog code and the tool's timer go to the tool.
  EXPECT_EQ(SendMessageA(view, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  m_view.SetDlgCode(DLGC_WANTARROWS);
  EXPECT_EQ(SendMessageA(view, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
  SendMessageA(view, WM_KEYDOWN, VK_LEFT, 1);
  EXPECT_EQ(tool->calls.back().what, "key");
  EXPECT_TRUE(m_view.StartTimer(5));
  EXPECT_TRUE(vrtest::PumpUntil([&] { return tool->timers > 0; }));
  // Releasing the tool stops its timer and puts the dialog code back.
  tool->AddRef();
  m_view.ReleaseTool();
  EXPECT_EQ(tool->GetRefCount(), 1);
  EXPECT_EQ(tool->GetServer(), nullptr);
  const int timers = tool->timers;
  vrtest::PumpQuietSpell(std::chrono::milliseconds(30));  // six of its periods: no tick may come
  EXPECT_EQ(tool->timers, timers);
  EXPECT_EQ(SendMessageA(view, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  tool->Release();
}

// A lost capture ends the held button where the pointer was last seen.
TEST_F(ToolServerTest, ACaptureLossEndsTheDragAtTheLastPoint) {
  auto* tool = new RecordingTool;
  m_view.SetTool(tool);
  tool->Release();
  const HWND view = m_view.m_hWnd;
  VrPostMouse(view, VrMouse::Press, 10, 10, VK_LBUTTON);
  VrPostMouse(view, VrMouse::Move, 100, 50, VK_LBUTTON);
  VrPumpMessages();
  SetCapture(m_host);  // a box taking the mouse mid-drag
  ASSERT_FALSE(tool->calls.empty());
  EXPECT_EQ(tool->calls.back().what, "up");
  EXPECT_EQ(tool->calls.back().at.x, 200);
  EXPECT_EQ(tool->calls.back().at.y, 100);
  EXPECT_EQ(m_view.GetButtons(), 0);
  // The other window keeps the capture it took.
  EXPECT_EQ(GetCapture(), m_host);
  ReleaseCapture();
}

TEST_F(ToolServerTest, AnExceptionFromTheToolIsReportedNotThrown) {
  ClException::SetReportHandler([](HWND, const ClException& e) { g_reports.push_back(e.GetText()); });
  auto* tool = new RecordingTool;
  tool->throwOnPress = true;
  m_view.SetTool(tool);
  tool->Release();
  EXPECT_NO_THROW(SendMessageA(m_view.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)));
  SendMessageA(m_view.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ClException::SetReportHandler(nullptr);
  EXPECT_EQ(g_reports.size(), 1u);
  g_reports.clear();
}

// A solid 32 x 32 icon.
HICON SolidIcon(COLORREF color) {
  std::vector<uint32_t> pixels(32 * 32,
                               0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color));
  HBITMAP bitmap = CreateBitmap(32, 32, 1, 32, pixels.data());
  ICONINFO info{TRUE, 0, 0, nullptr, bitmap};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(bitmap);
  return icon;
}

TEST_F(ToolServerTest, TheHotSpotStaysInItsLimitsAndIsDrawnOnItsPoint) {
  Listener& listener = m_listener;
  const COLORREF marker = RGB(0, 255, 0);
  HICON icon = SolidIcon(marker);
  auto* hotspot = new CHotspotTool(icon, &listener);
  // The page's limits: 5 % to 95 % of the picture.
  hotspot->SetLimits(RECT{80, 60, 1520, 1140});
  hotspot->SetPosition(800, 600);
  ASSERT_TRUE(m_view.SetTool(hotspot));
  hotspot->Release();  // the canvas holds it now
  EXPECT_EQ(listener.attached, 1);
  const HWND view = m_view.m_hWnd;
  // Dragged past the top-left corner: the corner of the limits, (0.05, 0.05).
  VrPostMouse(view, VrMouse::Press, 400, 300, VK_LBUTTON);
  VrPumpMessages();
  VrPostMouse(view, VrMouse::Move, 200, 100, VK_LBUTTON);
  VrPostMouse(view, VrMouse::Move, -30, -40, VK_LBUTTON);
  VrPostMouse(view, VrMouse::Release, -30, -40, VK_LBUTTON);
  VrPumpMessages();
  EXPECT_EQ(hotspot->GetPosition().x, 80);
  EXPECT_EQ(hotspot->GetPosition().y, 60);
  EXPECT_DOUBLE_EQ(hotspot->GetPosition().x / 1600.0, 0.05);
  EXPECT_DOUBLE_EQ(hotspot->GetPosition().y / 1200.0, 0.05);
  ASSERT_GE(listener.changes.size(), 3u);
  EXPECT_EQ(listener.changes.front().code, TOOL_CHANGE_PRESSED);
  EXPECT_EQ(listener.changes.back().code, TOOL_CHANGE_MOVED);
  EXPECT_EQ(listener.changes.back().flag, 0);
  // A box taking the mouse mid-drag leaves the marker where it was dragged.
  listener.changes.clear();
  VrPostMouse(view, VrMouse::Press, 100, 100, VK_LBUTTON);
  VrPostMouse(view, VrMouse::Move, 250, 150, VK_LBUTTON);
  VrPumpMessages();
  SetCapture(m_host);
  ReleaseCapture();
  EXPECT_EQ(hotspot->GetPosition().x, 500);
  EXPECT_EQ(hotspot->GetPosition().y, 300);
  ASSERT_FALSE(listener.changes.empty());
  EXPECT_EQ(listener.changes.back().flag, 0);
  EXPECT_EQ(listener.changes.back().position.x, 500);
  // The marker is drawn centred on its point.
  VrPumpMessages();
  const POINT centre = m_view.ImageToWindow(500, 300);
  const RECT box = hotspot->GetIconRect();
  EXPECT_EQ((box.left + box.right) / 2, centre.x);
  EXPECT_EQ((box.top + box.bottom) / 2, centre.y);
  for (const POINT p : {POINT{box.left, box.top}, POINT{box.right - 1, box.bottom - 1}, centre})
    EXPECT_EQ(Shown(p.x, p.y), marker) << p.x << "," << p.y;
  EXPECT_NE(Shown(box.left - 1, centre.y), marker);
  EXPECT_NE(Shown(box.right, centre.y), marker);
  m_view.ReleaseTool();
  EXPECT_EQ(listener.detached, 1);
  DestroyIcon(icon);
}

}  // namespace
}  // namespace canvas_test
