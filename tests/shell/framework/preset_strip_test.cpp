/*
 * Tests the strip of preset thumbnails with small preset files written for the purpose. Each file
 * holds an icon of one plain colour, so a single pixel read from the strip tells which thumbnail
 * is drawn there. The strip loads a folder, keeps a current index and scrolls to it by a timer;
 * the index changes at once, while the picture follows as messages are pumped. Tests therefore
 * wait for the scrolling to finish before they read pixels. The host collects the commands the
 * strip sends to its parent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/store/store_file.h"
#include "imaging/bitmap.h"
#include "platform/thread.h"
#include "platform/win/test_support.h"
#include "shell/framework/taf_preset_strip.h"
#include "support/pump_until.h"
#include "tests/shell/framework/command_host.h"

namespace {

constexpr UINT kStripId = 61;
constexpr int kStripWidth = 400, kStripHeight = 60;
// The thumbnails' colours in the order the walk finds them: the
// sub-folder's file first, then the folder's own in name order.
constexpr COLORREF kColors[] = {RGB(0, 0, 200), RGB(200, 0, 0), RGB(0, 160, 0), RGB(200, 200, 0)};

// A preset document whose icon is a 32 x 24 picture of one colour.
void WritePreset(const std::filesystem::path& path, COLORREF color) {
  ClBitmap icon(32, 24, TPL_FORMAT_BGRA);
  for (int y = 0; y < icon.height; ++y) {
    // Rows are stride bytes apart, which need not equal 4 * width.
    uint8_t* row = icon.pixels + static_cast<ptrdiff_t>(y) * icon.stride;
    for (int x = 0; x < icon.width; ++x) {
      // The format stores blue first, then green, red and alpha; 255 makes the pixel opaque.
      row[4 * x] = GetBValue(color);
      row[4 * x + 1] = GetGValue(color);
      row[4 * x + 2] = GetRValue(color);
      row[4 * x + 3] = 255;
    }
  }
  CTAFStoreFile file;
  ASSERT_TRUE(file.Create(path.string().c_str(), kStoreTagTAF, 1, nullptr));
  CTAFStoreNode* node = file.GetRoot()->CreateKey("PresetIcon");
  ASSERT_TRUE(icon.SaveNode(node, 0, 0));
  // The node is released before the file it belongs to is closed.
  node->Release();
  file.Close();
  icon.Free();
}

std::filesystem::path MakeFolder(const char* name) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / name;
  // Clears what an earlier run left behind, so the counts of loaded presets are exact.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

struct PresetStripFixture : ::testing::Test {
  CommandHost host{kStripWidth, kStripHeight};
  CTAFPresetStrip strip;
  void SetUp() override {
    ASSERT_TRUE(strip.Create(WS_VISIBLE, RECT{0, 0, kStripWidth, kStripHeight}, &host, kStripId));
  }
  COLORREF PixelAt(int x, int y) {
    // Forces the strip to paint now, so the pixel shows its present state and not an older
    // picture.
    RedrawWindow(strip.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(strip.m_hWnd);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(strip.m_hWnd, dc);
    return color;
  }
  void FinishScrolling() {
    // The scrolling advances only while messages are pumped, so waiting without pumping would not
    // end it.
    EXPECT_TRUE(vrtest::PumpUntil([&] { return !strip.IsScrolling(); }));
  }
};

TEST_F(PresetStripFixture, ShowsTheIconsOfThePresetsAndScrollsByOne) {
  const std::filesystem::path folder = MakeFolder("strip_presets");
  std::filesystem::create_directories(folder / "more");
  WritePreset(folder / "more" / "blue.taf", kColors[0]);
  WritePreset(folder / "a_red.taf", kColors[1]);
  WritePreset(folder / "b_green.taf", kColors[2]);
  WritePreset(folder / "d_yellow.taf", kColors[3]);
  {
    // By name this file falls between the green and the yellow one. It must be left out without
    // ending the walk, which gives 4 presets from 5 files.
    std::FILE* broken = std::fopen((folder / "c_broken.taf").string().c_str(), "wb");
    std::fputs("not a preset document", broken);
    std::fclose(broken);
  }
  ASSERT_EQ(strip.SetFolder(folder.string().c_str()), 4);
  int width = 0, height = 0;
  ImageList_GetIconSize(strip.GetImageList(), &width, &height);
  EXPECT_EQ(height, kStripHeight - CTAFPresetStrip::kMargin);
  EXPECT_EQ(ImageList_GetImageCount(strip.GetImageList()), 4);

  // The current thumbnail is in the middle, its neighbour to the right.
  const int middle = kStripWidth / 2, pitch = width + 4;
  EXPECT_EQ(PixelAt(middle, kStripHeight / 2), kColors[0]);
  EXPECT_EQ(PixelAt(middle + pitch, kStripHeight / 2), kColors[1]);
  const std::string path = ::testing::TempDir() + "preset_strip.png";
  ASSERT_TRUE(VrSaveWindowPng(strip.m_hWnd, path.c_str()));
  EXPECT_FALSE(strip.GetPreviousButton().IsWindowEnabled());
  EXPECT_TRUE(strip.GetNextButton().IsWindowEnabled());

  // A click on ">" scrolls by one, animated, and tells the parent.
  strip.GetNextButton().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(2, 2));
  strip.GetNextButton().SendMessage(WM_LBUTTONUP, 0, PointParam(2, 2));
  // The index has changed already, although the animation is still running.
  EXPECT_EQ(strip.GetCurrent(), 1);
  EXPECT_TRUE(strip.IsScrolling());
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].id, kStripId);
  EXPECT_EQ(host.commands[0].from, strip.m_hWnd);
  FinishScrolling();
  EXPECT_FALSE(strip.IsScrolling());
  EXPECT_EQ(PixelAt(middle, kStripHeight / 2), kColors[1]);
  EXPECT_TRUE(strip.GetPreviousButton().IsWindowEnabled());

  // A click on the neighbour scrolls to it; one further away does nothing.
  strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(middle + 2 * pitch, kStripHeight / 2));
  EXPECT_EQ(strip.GetCurrent(), 1);
  // Thumbnail 1 is in the middle, so one pitch to the right is thumbnail 2.
  strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(middle + pitch, kStripHeight / 2));
  EXPECT_EQ(strip.GetCurrent(), 2);
  strip.ScrollTo(3);
  FinishScrolling();
  EXPECT_FALSE(strip.GetNextButton().IsWindowEnabled());
  EXPECT_EQ(PixelAt(middle, kStripHeight / 2), kColors[3]);
  // One each for the ">" click, the click on the neighbour and ScrollTo(3); the click two places
  // away sent none.
  EXPECT_EQ(host.commands.size(), 3u);
}

TEST_F(PresetStripFixture, AnEmptyFolderShowsNothingWithBothButtonsDisabled) {
  const std::filesystem::path folder = MakeFolder("strip_empty");
  EXPECT_EQ(strip.SetFolder(folder.string().c_str()), 0);
  EXPECT_FALSE(strip.GetPreviousButton().IsWindowEnabled());
  EXPECT_FALSE(strip.GetNextButton().IsWindowEnabled());
  // A disabled button takes no mouse clicks, so the command is sent directly, to the button and to
  // the strip. Neither may scroll or tell the parent.
  strip.GetNextButton().SendMessage(WM_COMMAND, ID_STRIP_NEXT, 0);
  strip.SendMessage(WM_COMMAND, ID_STRIP_NEXT, 0);
  EXPECT_TRUE(host.commands.empty());
  EXPECT_EQ(PixelAt(kStripWidth / 2, kStripHeight / 2), GetSysColor(COLOR_3DSHADOW));
}

TEST(PresetStrip, DestroyedWhileScrollingLeavesNoTimerBehind) {
  const std::filesystem::path folder = MakeFolder("strip_destroyed");
  WritePreset(folder / "one.taf", kColors[0]);
  WritePreset(folder / "two.taf", kColors[1]);
  CommandHost host{kStripWidth, kStripHeight};
  {
    // The inner scope destroys the strip while its scroll is still running; the host outlives it.
    CTAFPresetStrip strip;
    ASSERT_TRUE(strip.Create(WS_VISIBLE, RECT{0, 0, kStripWidth, kStripHeight}, &host, kStripId));
    ASSERT_EQ(strip.SetFolder(folder.string().c_str()), 2);
    strip.ScrollTo(1);
    ASSERT_TRUE(strip.IsScrolling());
  }
  // Ticks that were due must not reach the strip that is gone (ASan would tell).
  Sleep(3 * CTAFPresetStrip::kScrollMs);
  // Sleeping alone delivers no timer messages; pumping does, so a timer left running would fire
  // here.
  VrPumpMessages();
}

}  // namespace
