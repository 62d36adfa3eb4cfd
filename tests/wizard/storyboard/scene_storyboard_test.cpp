// The project's storyboard as a window: its picture, selection by mouse and
// keys, dragging scenes to a new place, context menus, inserting pictures
// from the file dialog and by a drop, and deleting them.
#include "wizard/storyboard/scene_storyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/string_list.h"
#include "core/ui_test_util.h"
#include "imaging/support/image_files.h"
#include "media/picture_file_load.h"
#include "media/res_image_thumb.h"
#include "platform/win/win_test_util.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "show/change_codes.h"
#include "show/change_notifier.h"
#include "show/project.h"
#include "show/scene.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "support/thread_waits.h"
#include "ui/classlib/dc.h"
#include "wizard/support/storyboard_pixels.h"

namespace fs = std::filesystem;

namespace {

// The cells of the shipped pictures.
constexpr int kThumbWidth = 82, kThumbHeight = 72, kPitchX = 104, kPitchY = 82;

// The middle of item i's thumbnail, for a storyboard of `columns` columns
// scrolled to the top.
POINT Middle(int index, int columns) {
  return POINT{10 + (index % columns) * kPitchX + kThumbWidth / 2, 10 + (index / columns) * kPitchY + kThumbHeight / 2};
}

class StoryboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = testimg::TempPath("storyboard_" + std::to_string(getpid()));
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    ClPathAliases::Get().Define("TMP", m_folder.c_str());
    m_app.SetStyle(&m_app.GetStyleHolder());
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    VrSetPopupMenuHook(nullptr);
    VrSetFileDialogHook(nullptr);
    if (m_board.m_hWnd) m_board.DestroyWindow();
    m_parent.Detach();
    if (m_host) DestroyWindow(m_host);
    m_app.ReleaseStyle();
    fs::remove_all(m_folder);
  }

  std::string Jpeg(const std::string& name, int width, int height) {
    const std::string path = m_folder + "/" + name;
    testimg::WriteFile(path, testimg::MakeJpeg(width, height));
    return path;
  }
  void AddScenes(int count) {
    for (int i = 0; i < count; ++i) {
      const bool portrait = i % 3 == 2;
      m_app.GetStyleHolder().InsertImageFile(
          Jpeg("p" + std::to_string(m_app.GetSceneCount()) + ".jpg", portrait ? 90 : 160, portrait ? 120 : 100).c_str(),
          m_app.GetSceneCount(), nullptr);
    }
  }
  // A storyboard with the given client size over the project.
  void MakeBoard(int width, int height) {
    m_host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width + 40, height + 40, nullptr, nullptr,
                             nullptr, nullptr);
    m_parent.Attach(m_host);
    ASSERT_TRUE(m_board.Create(0, WS_VISIBLE, RECT{0, 0, width, height}, &m_parent, 0));
    RECT window{}, client{};
    GetWindowRect(m_board.m_hWnd, &window);
    GetClientRect(m_board.m_hWnd, &client);
    // The client edge takes its share: grow the window to the asked client.
    MoveWindow(m_board.m_hWnd, 0, 0, 2 * width - client.right, 2 * height - client.bottom, TRUE);
    GetClientRect(m_board.m_hWnd, &client);
    ASSERT_EQ(client.right, width);
    ASSERT_EQ(client.bottom, height);
    m_board.Refresh();
    VrPumpMessages();
  }
  std::vector<ClScene*> Order() {
    std::vector<ClScene*> scenes;
    for (int i = 0; i < m_app.GetSceneCount(); ++i) {
      ClScene* scene = m_app.GetScene(i);
      scenes.push_back(scene);
      scene->Release();
    }
    return scenes;
  }
  void Click(POINT p, unsigned keys = 0) {
    VrPostMouse(m_board.m_hWnd, VrMouse::Press, p.x, p.y, VK_LBUTTON, keys);
    VrPostMouse(m_board.m_hWnd, VrMouse::Release, p.x, p.y, VK_LBUTTON, keys);
    VrPumpMessages();
  }
  // Presses on `from`, moves past the drag threshold, then to `to`, and releases.
  void Drag(POINT from, POINT to) {
    VrPostMouse(m_board.m_hWnd, VrMouse::Press, from.x, from.y, VK_LBUTTON);
    VrPostMouse(m_board.m_hWnd, VrMouse::Move, from.x + 15, from.y + 15, VK_LBUTTON);
    VrPostMouse(m_board.m_hWnd, VrMouse::Move, to.x, to.y, VK_LBUTTON);
    VrPumpMessages();
    m_dragMode = m_board.GetMouseMode();
    m_dropIndex = m_board.GetDropIndex();
    VrPostMouse(m_board.m_hWnd, VrMouse::Release, to.x, to.y, VK_LBUTTON);
    VrPumpMessages();
  }
  // The client area painted by the storyboard into a 32-bit picture.
  std::vector<uint8_t> Paint() { return teststoryboard::PaintedPixels(m_board); }
  std::vector<int> Selected() {
    std::vector<int> selected;
    for (int i = 0; i < m_board.GetCount(); ++i)
      if (m_board.IsSelected(i)) selected.push_back(i);
    return selected;
  }

  CSlideshowApp m_app;
  std::string m_folder;
  HWND m_host = nullptr;
  CWnd m_parent;
  CSceneStoryboard m_board;
  int m_dragMode = 0, m_dropIndex = 0;
};

COLORREF Rgb(int r, int g, int b) { return RGB(r, g, b); }

// A picture of the storyboard read at points of its client area (the
// picture holds its client edge too).
class BoardShot {
 public:
  BoardShot(HWND board, const char* name) : m_shot(board, name) {
    RECT window{};
    GetWindowRect(board, &window);
    POINT origin{0, 0};
    ClientToScreen(board, &origin);
    m_dx = origin.x - window.left;
    m_dy = origin.y - window.top;
  }
  COLORREF At(int x, int y) const { return m_shot.At(x + m_dx, y + m_dy); }

 private:
  gui::WindowShot m_shot;
  int m_dx = 0, m_dy = 0;
};

TEST_F(StoryboardTest, ShowsNumberedCellsWithTheCurrentFrameAndMarkers) {
  AddScenes(20);
  {
    ClScene* second = m_app.GetScene(1);
    second->SetOverlapLength(ClTime(0));
    second->Release();
  }
  m_app.SelectScene(0, 0);
  MakeBoard(540, 300);
  const StoryboardGeometry& grid = m_board.GetGrid();
  EXPECT_EQ(grid.columns, 5);
  EXPECT_EQ(grid.rows, 4);
  EXPECT_EQ(grid.orientation, kStoryboardRows);
  EXPECT_TRUE(IsWindowVisible(m_board.GetVerticalBar().m_hWnd));
  EXPECT_EQ(m_board.GetCurrent(), 0);
  BoardShot shot(m_board.m_hWnd, "storyboard_20_scenes");
  // The current item's frame is red, the others' the background.
  EXPECT_EQ(shot.At(10, 40), Rgb(255, 0, 0));
  EXPECT_EQ(shot.At(10 + kPitchX, 40), shot.At(5, 5));
  // The number sits on black at the picture's top-left; the picture below it.
  EXPECT_EQ(shot.At(10 + 1 + 8, 10 + 1 + 3), Rgb(0, 0, 0));
  bool white = false;
  for (int y = 14; y < 26; ++y)
    for (int x = 19; x < 26; ++x) white = white || shot.At(x, y) == Rgb(255, 255, 255);
  EXPECT_TRUE(white) << "no white number";
  // Markers: after scene 1 (no overlap) an arrow, after scene 0 two squares.
  const int markerTop = 10 + (kThumbHeight - 22) / 2;
  const COLORREF withOverlap = shot.At(10 + kThumbWidth + 1 + 6, markerTop + 1 + 7);
  const COLORREF without = shot.At(10 + kPitchX + kThumbWidth + 1 + 6, markerTop + 1 + 7);
  EXPECT_NE(withOverlap, without);
  // Cells of every row are drawn from the second row on too.
  EXPECT_EQ(shot.At(10 + 1 + 8, 10 + kPitchY + 1 + 3), Rgb(0, 0, 0));
}

TEST_F(StoryboardTest, AnEmptyProjectAsksForPicturesAndAWideOneScrollsSideways) {
  MakeBoard(540, 300);
  {
    BoardShot shot(m_board.m_hWnd, "storyboard_empty");
    // The empty cell's box holds the text in the text colour, broken into
    // lines that fit: nothing touches the box's edges.
    int ink = 0, edgeInk = 0;
    const COLORREF paper = shot.At(10 + 1 + 9, 10 + 1 + 4);
    for (int y = 14; y < 78; ++y) {
      for (int x = 19; x < 83; ++x) ink += shot.At(x, y) != paper;
      edgeInk += (shot.At(19, y) != paper) + (shot.At(82, y) != paper);
    }
    EXPECT_GT(ink, 30);
    EXPECT_EQ(edgeInk, 0) << "a word cut at the box's edge";
  }
  m_board.DestroyWindow();
  m_parent.Detach();
  DestroyWindow(m_host);
  AddScenes(20);
  MakeBoard(1000, 90);
  const StoryboardGeometry& grid = m_board.GetGrid();
  EXPECT_EQ(grid.orientation, kStoryboardOneRow);
  EXPECT_EQ(grid.rows, 1);
  EXPECT_EQ(grid.columns, 20);
  // The wheel turns the window under the pointer, though another has the focus.
  SetFocus(m_host);
  ASSERT_NE(GetFocus(), m_board.m_hWnd);
  VrPostWheel(m_board.m_hWnd, 500, 40, -240);
  EXPECT_TRUE(wintest::PumpUntil([&] { return m_board.GetGrid().positionX != 0; }, 30000));
  EXPECT_EQ(m_board.GetGrid().positionX, 2 * kPitchX / 4);
  EXPECT_EQ(m_board.GetGrid().positionY, 0);
}

TEST_F(StoryboardTest, ClicksAndKeysSelect) {
  AddScenes(10);
  MakeBoard(540, 300);
  Click(Middle(2, 5));
  Click(Middle(4, 5), MK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
  Click(Middle(7, 5), MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 7}));
  Click(Middle(9, 5));
  EXPECT_EQ(Selected(), (std::vector<int>{9}));
  EXPECT_EQ(m_board.GetCurrent(), 9);
  // Right on the last item changes nothing; Left on the first likewise.
  SetFocus(m_board.m_hWnd);
  SendMessageA(m_board.m_hWnd, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(m_board.GetCurrent(), 9);
  Click(Middle(0, 5));
  SendMessageA(m_board.m_hWnd, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(m_board.GetCurrent(), 0);
  EXPECT_EQ(Selected(), (std::vector<int>{0}));
  SendMessageA(m_board.m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(m_board.GetCurrent(), 5);
  // Shift+End: from the anchor to the end, as typed.
  SetActiveWindow(m_host);
  SetFocus(m_board.m_hWnd);
  VrPostKey(VK_END, nullptr, true);
  VrPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<int>{5, 6, 7, 8, 9}));
  EXPECT_EQ(m_board.GetCurrent(), 9);
  // Invert on no selection takes every item; an item inserted then is not taken.
  SendMessageA(m_board.m_hWnd, WM_COMMAND, CStoryboardWnd::kClearSelection, 0);
  m_board.OnCmdMsg(CStoryboardWnd::kInvertSelection, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(m_board.GetSelectedCount(), 10);
  AddScenes(1);
  VrPumpMessages();
  EXPECT_EQ(m_board.GetCount(), 11);
  EXPECT_FALSE(m_board.IsSelected(10));
  EXPECT_EQ(m_board.GetSelectedCount(), 10);
  // A project loaded with as many scenes comes without a selection.
  ClChangeNotifier::Instance().Post(CHANGE_PROJECT_LOADED, 0);
  EXPECT_EQ(m_board.GetSelectedCount(), 0);
  EXPECT_EQ(m_board.GetCount(), 11);
  // A rubber band that starts in the gap after item 0 leaves it out.
  Click(POINT{10 + kThumbWidth + 8, 300 - 5});
  EXPECT_EQ(m_board.GetSelectedCount(), 0);
  Drag(POINT{10 + kThumbWidth + 8, 5}, POINT{10 + 2 * kPitchX + 20, 10 + kPitchY + 20});
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 6, 7}));
  // While the program is busy clicks and double clicks do nothing.
  m_board.SetBusy(1);
  Click(Middle(9, 5));
  VrPostDoubleClick(m_board.m_hWnd, 500, 280);
  VrPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 6, 7}));
  EXPECT_EQ(m_app.GetSceneCount(), 11);
  m_board.SetBusy(0);
}

TEST_F(StoryboardTest, DraggingMovesTheSelectedScenesBehindTheDropPoint) {
  AddScenes(10);
  MakeBoard(540, 300);
  const std::vector<ClScene*> before = Order();
  Click(Middle(1, 5));
  Click(Middle(3, 5), MK_CONTROL);
  Click(Middle(8, 5), MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3, 8}));
  // Past the middle of item 5's thumbnail: behind item 5.
  POINT target = Middle(5, 5);
  target.x += 5;
  Drag(Middle(8, 5), target);
  EXPECT_EQ(m_dragMode, CStoryboardWnd::kDragging);
  EXPECT_EQ(m_dropIndex, 5);
  const std::vector<ClScene*> after = Order();
  const int expected[] = {0, 2, 4, 5, 1, 3, 8, 6, 7, 9};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(after[i], before[expected[i]]) << i;
  EXPECT_EQ(Selected(), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(m_board.GetDropIndex(), CStoryboardWnd::kNoDrop);

  // Between two selected items (behind item 4, before item 5) is refused.
  POINT between = Middle(4, 5);
  between.x += 5;
  EXPECT_FALSE(m_board.CanDropAt(4));
  Drag(Middle(5, 5), between);
  EXPECT_EQ(m_dropIndex, 4);
  EXPECT_EQ(Order(), after);
  EXPECT_FALSE(m_board.CanDropAt(-2));

  // Before the first scene: refused while it is the style's title page.
  m_board.SelectAll(FALSE);
  EXPECT_TRUE(m_board.CanDropAt(-1));
  ClScene* first = m_app.GetScene(0);
  first->UpdateFlags(SCENE_TITLE_PAGE, SCENE_TITLE_PAGE);
  first->Release();
  EXPECT_FALSE(m_board.CanDropAt(-1));
}

TEST_F(StoryboardTest, HeldBelowTheBottomEdgeTheAutoScrollGrowsEachTick) {
  AddScenes(20);
  MakeBoard(540, 300);
  // A rubber band from the empty space right of the last column...
  SendMessageA(m_board.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(530 - 20, 20));
  ASSERT_EQ(m_board.GetMouseMode(), CStoryboardWnd::kRubberBand);
  // ...held 5 pixels below the content.
  SendMessageA(m_board.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 304));
  EXPECT_EQ(m_board.GetAutoScrollStep().y, 5);
  EXPECT_EQ(m_board.GetAutoScrollStep().x, 0);
  std::vector<int> positions;
  for (int tick = 0; tick < 3; ++tick) {
    SendMessageA(m_board.m_hWnd, WM_TIMER, CStoryboardWnd::kAutoScrollTimer, 0);
    positions.push_back(m_board.GetGrid().positionY);
  }
  EXPECT_EQ(positions, (std::vector<int>{5, 11, 18}));
  EXPECT_EQ(m_board.GetAutoScrollStep().y, 8);
  // Back inside it stops.
  SendMessageA(m_board.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 150));
  EXPECT_EQ(m_board.GetAutoScrollStep().y, 0);
  SendMessageA(m_board.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(200, 150));
  EXPECT_EQ(m_board.GetMouseMode(), CStoryboardWnd::kIdle);
}

// Every pixel the storyboard shows, its scroll bar included.
std::vector<COLORREF> Shown(HWND board, const std::string& name) {
  gui::WindowShot shot(board, name.c_str());
  RECT window{};
  GetWindowRect(board, &window);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < window.bottom - window.top; ++y)
    for (int x = 0; x < window.right - window.left; ++x) pixels.push_back(shot.At(x, y));
  return pixels;
}

// A box raised while the mouse is held down in the storyboard takes the
// capture: a rubber band ends as its release would, selecting what it
// framed; scenes being dragged stay where they are; a dragged scroll bar
// keeps the position its thumb was taken to. What shows then is what the
// storyboard holds: drawn again from scratch, it looks the same.
TEST_F(StoryboardTest, ABoxRaisedDuringADragLeavesShownWhatHolds) {
  AddScenes(20);
  MakeBoard(540, 300);
  enum class Held { RubberBand, Scenes, ScrollThumb };
  for (Held held : {Held::RubberBand, Held::Scenes, Held::ScrollThumb}) {
    SCOPED_TRACE(static_cast<int>(held));
    m_board.EnsureVisible(0);
    Click(Middle(8, 5));
    const std::vector<ClScene*> before = Order();
    const std::vector<COLORREF> still =
        Shown(m_board.m_hWnd, "storyboard_before_drag_" + std::to_string(static_cast<int>(held)));
    HWND pressed = m_board.m_hWnd;
    POINT from{}, to{};
    if (held == Held::RubberBand) {
      from = POINT{10 + kThumbWidth + 8, 5};                 // the gap after item 0
      to = POINT{10 + 2 * kPitchX + 20, 10 + kPitchY + 20};  // framing items 1, 2, 6 and 7
    } else if (held == Held::Scenes) {
      from = Middle(8, 5);
      to = Middle(5, 5);
      to.x += 5;  // behind item 5
    } else {
      pressed = m_board.GetVerticalBar().m_hWnd;
      RECT bar{};
      GetClientRect(pressed, &bar);
      from = POINT{bar.right / 2, bar.right + 4};  // the thumb, under the square arrow
      to = POINT{from.x, from.y + 60};
    }
    VrPostMouse(pressed, VrMouse::Press, from.x, from.y, VK_LBUTTON);
    ASSERT_TRUE(wintest::PumpUntil([&] { return GetCapture() == pressed; }));
    VrPostMouse(pressed, VrMouse::Move, from.x + 15, from.y + 15, VK_LBUTTON);
    VrPostMouse(pressed, VrMouse::Move, to.x, to.y, VK_LBUTTON);
    ASSERT_TRUE(wintest::PumpUntil([&] {
      switch (held) {
        case Held::RubberBand:
          return m_board.GetMouseMode() == CStoryboardWnd::kRubberBand && m_board.GetSelectedCount() == 0;
        case Held::Scenes:
          return m_board.GetMouseMode() == CStoryboardWnd::kDragging && m_board.GetDropIndex() == 5;
        default:
          return m_board.GetGrid().positionY > 0;
      }
    }));
    VrPumpMessages();
    if (held != Held::ScrollThumb) {
      EXPECT_NE(Shown(m_board.m_hWnd, "storyboard_during_drag_" + std::to_string(static_cast<int>(held))), still);
    }

    VrSetModalLoopHook([](HWND box) {
      VrSetModalLoopHook(nullptr);
      uitest::ClickItem(box, IDOK);
    });
    MessageBoxA(m_host, "Raised during a drag.", "Box", MB_OK);
    EXPECT_EQ(m_board.GetMouseMode(), CStoryboardWnd::kIdle);
    EXPECT_EQ(m_board.GetDropIndex(), CStoryboardWnd::kNoDrop);
    EXPECT_EQ(Order(), before);
    if (held == Held::RubberBand) {
      EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 6, 7}));
    }
    if (held == Held::Scenes) {
      EXPECT_EQ(Selected(), (std::vector<int>{8}));
    }
    if (held == Held::ScrollThumb) {
      EXPECT_GT(m_board.GetGrid().positionY, 0);
      EXPECT_EQ(m_board.GetGrid().positionY, GetScrollPos(pressed, SB_CTL));
    }
    const std::vector<COLORREF> shown =
        Shown(m_board.m_hWnd, "storyboard_after_box_" + std::to_string(static_cast<int>(held)));
    RedrawWindow(m_board.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(shown, Shown(m_board.m_hWnd, "storyboard_redrawn_" + std::to_string(static_cast<int>(held))));
    if (held == Held::Scenes) {
      EXPECT_EQ(shown, still);
    }

    // The button let go afterwards changes nothing.
    const int position = m_board.GetGrid().positionY;
    const std::vector<int> selected = Selected();
    VrPostMouse(pressed, VrMouse::Release, to.x, to.y + 20, VK_LBUTTON);
    VrPumpMessages();
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(Selected(), selected);
    EXPECT_EQ(m_board.GetGrid().positionY, position);
  }
}

TEST_F(StoryboardTest, RightClicksOfferTheMenuOfWhatIsHit) {
  AddScenes(6);
  MakeBoard(540, 300);
  Click(Middle(0, 5));
  Click(Middle(1, 5), MK_CONTROL);
  std::vector<UINT> firstItems;
  VrSetPopupMenuHook([&](HMENU menu) {
    firstItems.push_back(GetMenuItemID(menu, 0));
    return 0u;
  });
  VrPostRightClick(m_board.m_hWnd, Middle(3, 5).x, Middle(3, 5).y);
  VrPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<int>{3}));
  EXPECT_EQ(m_board.GetCurrent(), 3);
  VrPostRightClick(m_board.m_hWnd, 520, 280);
  VrPumpMessages();
  // A marker: after item 0.
  VrPostRightClick(m_board.m_hWnd, 10 + kThumbWidth + 10, 10 + kThumbHeight / 2);
  VrPumpMessages();
  EXPECT_TRUE(m_board.IsCurrentTransition());
  EXPECT_EQ(firstItems, (std::vector<UINT>{static_cast<UINT>(ID_EDIT_SCENE), static_cast<UINT>(ID_INSERT_SCENES),
                                           static_cast<UINT>(ID_INSERT_SCENES)}));
  // A command chosen from the menu reaches the storyboard.
  VrSetPopupMenuHook([](HMENU) { return static_cast<UINT>(ID_SELECT_ALL_IMAGES); });
  VrPostRightClick(m_board.m_hWnd, 520, 280);
  VrPumpMessages();
  EXPECT_EQ(m_board.GetSelectedCount(), 6);
}

// After a drag the moved scene stays selected while the current element is
// the scene before it; a right-click on another scene then makes that one
// alone the target of the menu's commands.
TEST_F(StoryboardTest, ARightClickAfterADragActsOnTheClickedSceneAlone) {
  AddScenes(6);
  MakeBoard(540, 300);
  struct Case {
    int clicked;
    UINT command;
  };
  for (const Case& c :
       {Case{5, static_cast<UINT>(ID_ROTATE_CLOCKWISE)}, Case{3, static_cast<UINT>(ID_DELETE_SCENES)}}) {
    SCOPED_TRACE(c.command);
    // Scene 4 dragged behind scene 1: it is scene 2 now, scene 1 is current.
    const std::vector<ClScene*> before = Order();
    Click(Middle(4, 5));
    POINT behindFirst = Middle(1, 5);
    behindFirst.x += 5;
    Drag(Middle(4, 5), behindFirst);
    ASSERT_EQ(m_dragMode, CStoryboardWnd::kDragging);
    ASSERT_EQ(Selected(), (std::vector<int>{2}));
    ASSERT_EQ(Order()[2], before[4]);
    ASSERT_EQ(m_board.GetCurrent(), 1);

    const std::vector<ClScene*> order = Order();
    for (ClScene* scene : order) scene->AddRef();
    VrSetPopupMenuHook([&](HMENU) { return c.command; });
    VrSetModalLoopHook([](HWND box) {
      VrSetModalLoopHook(nullptr);
      uitest::ClickItem(box, IDOK);
    });
    VrPostRightClick(m_board.m_hWnd, Middle(c.clicked, 5).x, Middle(c.clicked, 5).y);
    VrPumpMessages();
    VrSetModalLoopHook(nullptr);
    if (c.command == ID_ROTATE_CLOCKWISE) {
      EXPECT_EQ(Selected(), (std::vector<int>{c.clicked}));
      EXPECT_EQ(m_board.GetCurrent(), c.clicked);
      for (int i = 0; i < static_cast<int>(order.size()); ++i)
        EXPECT_EQ(order[i]->GetImageRotation(), i == c.clicked ? 1 : 0) << i;
    } else {
      std::vector<ClScene*> kept = order;
      kept.erase(kept.begin() + c.clicked);
      EXPECT_EQ(Order(), kept);
    }
    for (ClScene* scene : order) scene->Release();
  }
}

TEST_F(StoryboardTest, FilesAndDropsInsertPicturesAndDeleteAsksFirst) {
  AddScenes(4);
  MakeBoard(540, 300);
  Click(Middle(1, 5));
  const std::vector<std::string> chosen = {Jpeg("f1.jpg", 64, 48), Jpeg("f2.jpg", 64, 48), Jpeg("f3.jpg", 48, 64)};
  VrSetFileDialogHook([&](const VrFileDialogRequest&, int*) { return chosen; });
  m_board.OnCmdMsg(ID_INSERT_SCENES, CN_COMMAND, nullptr, nullptr);
  ASSERT_EQ(m_app.GetSceneCount(), 7);
  char name[1024] = "";
  for (int i = 0; i < 3; ++i) {
    ClScene* scene = m_app.GetScene(2 + i);
    scene->GetImageName(name);
    scene->Release();
    EXPECT_NE(std::string(name).find("f" + std::to_string(i + 1)), std::string::npos) << name;
  }
  EXPECT_EQ(m_board.GetCount(), 7);

  // Dropped past the middle of item 2: items 3 and 4.
  POINT drop = Middle(2, 5);
  drop.x += 5;
  ASSERT_TRUE(VrPostDrop(m_board.m_hWnd, drop.x, drop.y, {Jpeg("d1.jpg", 64, 48), Jpeg("d2.jpg", 64, 48)}));
  VrPumpMessages();
  ASSERT_EQ(m_app.GetSceneCount(), 9);
  for (int i = 0; i < 2; ++i) {
    ClScene* scene = m_app.GetScene(3 + i);
    scene->GetImageName(name);
    scene->Release();
    EXPECT_NE(std::string(name).find("d" + std::to_string(i + 1)), std::string::npos) << name;
  }

  // Delete asks; Cancel keeps everything, OK removes the selected scenes.
  Click(Middle(0, 5));
  std::string asked;
  int answer = IDCANCEL;
  VrSetModalLoopHook([&](HWND box) {
    VrSetModalLoopHook(nullptr);
    asked = uitest::BoxText(box);
    uitest::ClickItem(box, answer);
  });
  SendMessageA(m_board.m_hWnd, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(asked, "Deleting all selected images?");
  EXPECT_EQ(m_app.GetSceneCount(), 9);
  Click(Middle(1, 5), MK_CONTROL);
  answer = IDOK;
  asked.clear();
  VrSetModalLoopHook([&](HWND box) {
    VrSetModalLoopHook(nullptr);
    asked = uitest::BoxText(box);
    uitest::ClickItem(box, answer);
  });
  m_board.OnCmdMsg(ID_DELETE_SCENES, CN_COMMAND, nullptr, nullptr);
  EXPECT_FALSE(asked.empty());
  EXPECT_EQ(m_app.GetSceneCount(), 7);
  EXPECT_EQ(m_board.GetCount(), 7);
}

}  // namespace

namespace {

TEST_F(StoryboardTest, AFullProjectRefusesEachFileWithAbortAndIgnore) {
  const std::string one = Jpeg("one.jpg", 32, 24);
  for (int i = 0; i < ClProject::kMaxScenes; ++i) m_app.InsertScene(one.c_str(), ClTime(0), i, nullptr);
  MakeBoard(540, 300);
  ASSERT_EQ(m_board.GetCount(), ClProject::kMaxScenes);
  const std::vector<std::string> files = {Jpeg("x1.jpg", 32, 24), Jpeg("x2.jpg", 32, 24), Jpeg("x3.jpg", 32, 24)};
  std::vector<std::string> texts;
  std::function<void(HWND)> answer = [&](HWND box) {
    texts.push_back(uitest::BoxText(box));
    if (texts.size() == 1)
      VrSetModalLoopHook(answer);
    else
      VrSetModalLoopHook(nullptr);
    uitest::ClickItem(box, texts.size() == 1 ? IDIGNORE : IDABORT);
  };
  VrSetModalLoopHook(answer);
  ClStringList list;
  for (const std::string& file : files) list.Add(file.c_str());
  m_board.InsertFiles(3, &list);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("Failed to insert images " + files[0] + ".\n\n", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("200"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find(files[1]), std::string::npos) << texts[1];
  EXPECT_EQ(m_app.GetSceneCount(), ClProject::kMaxScenes);
}

// Files named like photos that give no picture, as a user meets them.
testimg::Bytes TextFile() {
  const std::string text = "Shopping list: bread, milk, apples.\n";
  return testimg::Bytes(text.begin(), text.end());
}
// An MP3: a tag, then frames of silence (a frame header and zeros).
testimg::Bytes Mp3File() {
  constexpr int kFrames = 20, kFrameBytes = 417;
  testimg::Bytes bytes = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < kFrames; ++i) {
    const testimg::Bytes header = {0xFF, 0xFB, 0x90, 0x64};
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.resize(bytes.size() + kFrameBytes - header.size(), 0);
  }
  return bytes;
}
// A camera's photo cut to its first 2,000 bytes: they hold the camera's
// own header (an application block of several kilobytes) and no part of the
// picture.
testimg::Bytes CutPhoto() {
  constexpr size_t kKept = 2000, kBlock = 8000;
  const testimg::Bytes plain = testimg::MakeJpeg(320, 240);
  testimg::Bytes photo(plain.begin(), plain.begin() + 2);  // start of image
  photo.insert(photo.end(), {0xFF, 0xE9, static_cast<uint8_t>((kBlock + 2) >> 8), static_cast<uint8_t>(kBlock + 2)});
  for (size_t i = 0; i < kBlock; ++i) photo.push_back(static_cast<uint8_t>(i * 7));
  photo.insert(photo.end(), plain.begin() + 2, plain.end());
  photo.resize(kKept);
  return photo;
}

// Every box of the insert: its text, answered with `answer`, and, when
// asked, the progress dialog's Cancel pressed first (as the user presses it
// while the box is up).
struct InsertBoxes {
  int answer = IDIGNORE;
  bool pressCancel = false;
  std::vector<std::string> texts;
};

// The progress dialog's Cancel, as the user presses it; the dialog is found
// among the top-level windows.
void PressProgressCancel(HWND anyTopLevel) {
  for (HWND w = GetWindow(anyTopLevel, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (GetDlgItem(w, IDC_PROGRESS_BAR) && IsWindowVisible(w)) {
      SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDCANCEL)));
      return;
    }
  ADD_FAILURE() << "no progress dialog";
}

void AnswerEveryBox(InsertBoxes* boxes) {
  VrSetModalLoopHook([boxes](HWND box) {
    boxes->texts.push_back(uitest::BoxText(box));
    if (boxes->pressCancel) PressProgressCancel(box);
    uitest::ClickItem(box, boxes->answer);
  });
}

// The file names of the project's pictures, in show order.
std::vector<std::string> PictureNames(CSlideshowApp& app) {
  std::vector<std::string> names;
  for (int i = 0; i < app.GetSceneCount(); ++i) {
    ClScene* scene = app.GetScene(i);
    char name[1024] = "";
    scene->GetImageName(name);
    scene->Release();
    names.push_back(fs::path(name).filename().string());
  }
  return names;
}

// A file that gives no picture between two photos is told with message 300
// naming it, whatever it holds; Ignore inserts the photo after it, Abort
// keeps only the photo before it.
TEST_F(StoryboardTest, AFileThatGivesNoPictureIsToldAndTheAnswerDecidesTheRest) {
  struct Case {
    const char* bad;
    testimg::Bytes (*bytes)();
    int answer;
    std::vector<std::string> inserted;
  };
  const Case cases[] = {
      {"x.jpg", &TextFile, IDIGNORE, {"a.jpg", "b.jpg"}},
      {"y.jpg", &Mp3File, IDIGNORE, {"a.jpg", "b.jpg"}},
      {"z.jpg", [] { return testimg::Bytes(); }, IDIGNORE, {"a.jpg", "b.jpg"}},
      {"cut.jpg", &CutPhoto, IDIGNORE, {"a.jpg", "b.jpg"}},
      {"x.jpg", &TextFile, IDABORT, {"a.jpg"}},
  };
  MakeBoard(540, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bad) + (c.answer == IDABORT ? " Abort" : " Ignore"));
    ASSERT_EQ(m_app.GetSceneCount(), 0);
    const std::string bad = m_folder + "/" + c.bad;
    testimg::WriteFile(bad, c.bytes());
    ClStringList list;
    for (const std::string& file : {Jpeg("a.jpg", 64, 48), bad, Jpeg("b.jpg", 64, 48)}) list.Add(file.c_str());
    InsertBoxes boxes;
    boxes.answer = c.answer;
    AnswerEveryBox(&boxes);
    m_board.InsertFiles(-1, &list);
    VrSetModalLoopHook(nullptr);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("Failed to insert images " + bad + ".\n\n", 0), 0u) << boxes.texts[0];
    // The second part is why: the picture error's own text.
    EXPECT_GT(boxes.texts[0].size(), ("Failed to insert images " + bad + ".\n\n").size() + 10) << boxes.texts[0];
    EXPECT_EQ(PictureNames(m_app), c.inserted);
    EXPECT_EQ(m_board.GetCount(), static_cast<int>(c.inserted.size()));
    while (m_app.GetSceneCount() > 0) m_app.RemoveScene(0);
  }
}

// A picture loader that meets the user's Cancel while one file loads, as
// the picture reader sees it; every other file loads as usual.
std::string g_cancelledAt;
HWND g_topLevel = nullptr;
ClPictureFailure CancelWhileLoading(ClBitmap& target, const char* path, ClProgress* progress) {
  if (g_cancelledAt == path) {
    PressProgressCancel(g_topLevel);
    return PICTURE_CANCELLED;
  }
  SetPictureFileLoader(nullptr);
  const ClPictureFailure outcome = LoadPictureFile(target, path, progress);
  SetPictureFileLoader(&CancelWhileLoading);
  return outcome;
}

// The user's Cancel still ends the insert without a word: pressed while a
// file loads, and pressed while a failure is asked about (then Ignore does
// not take it back).
TEST_F(StoryboardTest, TheUsersCancelEndsTheInsertWithoutAWord) {
  MakeBoard(540, 300);
  const std::string bad = m_folder + "/x.jpg";
  testimg::WriteFile(bad, TextFile());
  const std::string loading = m_folder + "/loading.jpg";
  testimg::WriteFile(loading, TextFile());
  {
    g_cancelledAt = loading;
    g_topLevel = m_host;
    SetPictureFileLoader(&CancelWhileLoading);
    ClStringList list;
    for (const std::string& file : {Jpeg("a.jpg", 64, 48), loading, Jpeg("b.jpg", 64, 48)}) list.Add(file.c_str());
    InsertBoxes boxes;
    AnswerEveryBox(&boxes);
    m_board.InsertFiles(-1, &list);
    VrSetModalLoopHook(nullptr);
    SetPictureFileLoader(nullptr);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
    EXPECT_EQ(PictureNames(m_app), std::vector<std::string>{"a.jpg"});
  }
  while (m_app.GetSceneCount() > 0) m_app.RemoveScene(0);
  {
    ClStringList list;
    for (const std::string& file : {Jpeg("a.jpg", 64, 48), bad, Jpeg("b.jpg", 64, 48), bad}) list.Add(file.c_str());
    InsertBoxes boxes;
    boxes.pressCancel = true;
    AnswerEveryBox(&boxes);
    m_board.InsertFiles(-1, &list);
    VrSetModalLoopHook(nullptr);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(PictureNames(m_app), std::vector<std::string>{"a.jpg"});
  }
}

// A photo damaged while the program runs is marked once something that
// decodes it (the preview, an export, a page) meets it: the change that
// follows draws its cell again, and only its cell, with the red band.
TEST_F(StoryboardTest, APhotoFoundUnreadableInTheRunGetsTheBand) {
  const COLORREF kBandColor = RGB(176, 32, 32);
  AddScenes(2);
  MakeBoard(540, 300);
  RECT cells[2]{};
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(m_board.GetItemRect(i, &cells[i]));
  auto bandPixels = [&](int index) {
    RECT client{};
    const std::vector<uint8_t> pixels = teststoryboard::PaintedPixels(m_board, &client);
    int count = 0;
    for (int y = cells[index].top; y < cells[index].bottom; ++y)
      for (int x = cells[index].left; x < cells[index].right; ++x) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * client.right + x) * 4];
        count += RGB(p[2], p[1], p[0]) == kBandColor;
      }
    return count;
  };
  ASSERT_EQ(bandPixels(1), 0);
  RECT pending{};
  ASSERT_FALSE(GetUpdateRect(m_board.m_hWnd, &pending, FALSE));

  ClScene* scene = m_app.GetScene(1);
  ClResImageThumb* image = scene->GetImage();
  char path[MAX_PATH] = "";
  image->GetFileName(path);
  testimg::WriteFile(path, TextFile());
  EXPECT_THROW(image->LoadData(nullptr), ClErrPictureUnusable);
  scene->Release();
  ClChangeNotifier::Instance().Post(CHANGE_PROJECT_MODIFIED, 0);
  ASSERT_TRUE(GetUpdateRect(m_board.m_hWnd, &pending, FALSE));
  RECT overlap{};
  EXPECT_TRUE(IntersectRect(&overlap, &pending, &cells[1]));
  EXPECT_FALSE(IntersectRect(&overlap, &pending, &cells[0]));
  EXPECT_GT(bandPixels(1), 200);
  EXPECT_EQ(bandPixels(0), 0);
}

TEST_F(StoryboardTest, ScenesSharingAPictureTurnItOnce) {
  const std::string one = Jpeg("shared.jpg", 64, 48);
  m_app.InsertScene(one.c_str(), ClTime(0), 0, nullptr);
  m_app.InsertScene(one.c_str(), ClTime(0), 1, nullptr);
  AddScenes(1);
  MakeBoard(540, 300);
  Click(Middle(0, 5));
  Click(Middle(1, 5), MK_CONTROL);
  m_board.OnCmdMsg(ID_ROTATE_CLOCKWISE, CN_COMMAND, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    ClScene* scene = m_app.GetScene(i);
    EXPECT_EQ(scene->GetImageRotation(), i < 2 ? 1 : 0) << i;
    scene->Release();
  }
  m_board.OnCmdMsg(ID_ROTATE_COUNTERCLOCKWISE, CN_COMMAND, nullptr, nullptr);
  ClScene* first = m_app.GetScene(0);
  EXPECT_EQ(first->GetImageRotation(), 0);
  first->Release();
}

// The turn is an edit of the project: while another thread holds the
// project's edit lock (as a render holds it shared) the picture and its hot
// spot stay as they were, the turn waits for the lock, and it happens once
// the lock is free. The lock is held until the turn is seen waiting for it.
TEST_F(StoryboardTest, TheTurnWaitsForTheProjectsEditLock) {
  AddScenes(2);
  MakeBoard(540, 300);
  Click(Middle(0, 5));
  ClScene* scene = m_app.GetScene(0);
  const pid_t turner = vrtest::ThisThreadId();
  ASSERT_TRUE(vrtest::CanSeeThreadWaits(turner)) << "cannot tell when the turn waits";
  std::atomic<bool> held{false}, sawTheTurnWait{false}, turnedWhileHeld{false};
  std::thread editor([&] {
    ClProjectEditGuard edit(m_app);
    held = true;
    sawTheTurnWait = vrtest::WaitUntil(
        [&] { return scene->GetImageRotation() != 0 || vrtest::WaitsOnLockWithin(turner, &m_app, sizeof m_app); });
    turnedWhileHeld = scene->GetImageRotation() != 0;
  });
  ASSERT_TRUE(vrtest::WaitUntil([&] { return held.load(); }));
  m_board.RotateSelected(1);
  editor.join();
  EXPECT_FALSE(turnedWhileHeld.load()) << "the turn did not wait for the lock";
  EXPECT_TRUE(sawTheTurnWait.load()) << "the turn was never seen waiting for the lock";
  EXPECT_EQ(scene->GetImageRotation(), 1);
  scene->Release();
}

TEST_F(StoryboardTest, RepaintsFromScaledCopiesAndShowsATurnedPicture) {
  // Square pictures: turned, the thumbnail keeps its size and its box.
  m_app.InsertScene(Jpeg("square.jpg", 120, 120).c_str(), ClTime(0), 0, nullptr);
  AddScenes(6);
  MakeBoard(540, 300);
  Click(Middle(0, 5));
  ClScaledPictureCache& cache = m_board.GetPictureCache();
  cache.Clear();
  const std::vector<uint8_t> first = Paint();
  EXPECT_EQ(cache.Count(), 7u);
  const std::vector<uint8_t> again = Paint();
  EXPECT_EQ(again, first) << "the copies paint other pixels than scaling";
  m_board.RotateSelected(1);
  const std::vector<uint8_t> turned = Paint();
  EXPECT_NE(turned, again) << "the copy of the picture before its turn is shown";
  cache.Clear();
  EXPECT_EQ(Paint(), turned);
}

}  // namespace
