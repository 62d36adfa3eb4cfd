// The Effects dialog over the shipped effect list and small lists of its
// own: the gallery's pictures, names and frame, the preselected entry, and
// what OK does to the scene.
#include "wizard/dialogs/effects_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/rgb.h"
#include "imaging/support/image_files.h"
#include "platform/win/win_test_util.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/change_codes.h"
#include "show/change_listener.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"
#include "support/gui_harness.h"
#include "ui/tui/tui_entry_points.h"

namespace {

using testshow::Seconds;

// VR_BIN_DIR has to expand to a string literal, because the path is joined from adjacent literals
// at compile time.
constexpr const char kShippedList[] = VR_BIN_DIR "/Presets/Effects.PBF";
// Index given to TUIGetColor for the colour the entry names are checked against. Index 0 of the
// same style gives the skin colour that the gradients are measured from.
constexpr int kNameColor = 7;
constexpr TUISTYLE kModuleStyle = 4;

std::string Shipped(const char* file) { return std::string(VR_BIN_DIR) + "/Presets/Effects/" + file; }

// The change codes the show posts while the recorder lives.
class ChangeRecorder : public ClChangeListener {
 public:
  // The second argument is dropped, so a test can ask whether a code arrived and in what order,
  // but not what came with it.
  int OnChange(int code, int) override {
    codes.push_back(code);
    return 0;
  }
  std::vector<int> codes;
};

// Exceptions handed to the report handler since SetUp. The handler is a lambda without captures,
// so its count lives outside the fixture.
int g_reports = 0;

// Gives each test a project with one solid scene and the means to write presets and lists, run the
// dialog over them and compare the rendered result. The dialog works directly on m_scene, so what
// OK did is read from the scene afterwards.
class EffectsDialog : public testshow::ShowTest {
 protected:
  void SetUp() override {
    testshow::ShowTest::SetUp();
    // Set before any list is read: File values in a list go through ExpandPath, as in ShippedIcons
    // below.
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    RegisterEffectClasses();
    g_reports = 0;
    // The handler is shared by the whole process, so TearDown takes it out again before the base
    // fixture is torn down.
    ClException::SetReportHandler([](HWND, const ClException&) { ++g_reports; });
    // The scene lasts 5 seconds because Frame() renders at 2 seconds, which has to fall inside it.
    AddSolid(m_project, Seconds(5), 200, 120, 40);
    m_scene = Scene(m_project, 0);
  }
  void TearDown() override {
    ClException::SetReportHandler(nullptr);
    testshow::ShowTest::TearDown();
  }

  // A failed ASSERT here leaves only this helper, and the calling test goes on with the scene's
  // effect unchanged. The preset file object is gone on return, so the scene has to keep what it
  // needs from the root during SetEffect.
  void SetEffectFrom(const std::string& presetPath) {
    CTAFPresetFile preset(presetPath.c_str());
    ASSERT_TRUE(preset.GetRoot()) << presetPath;
    m_scene->SetEffect(preset.GetRoot());
  }
  // Renders the project as it now stands at 2 seconds and copies the pixels out, since the frame's
  // own memory ends with this call. The copy spans stride times height bytes, so two results are
  // equal only if they match byte for byte.
  std::vector<uint8_t> Frame() {
    testshow::OwnedFrame frame(320, 240, Seconds(2));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    m_project.RenderFrame(&request);
    const ClBitmap& picture = frame.Picture();
    return std::vector<uint8_t>(picture.pixels, picture.pixels + picture.stride * picture.height);
  }
  // A preset of the tint effect with a name.
  std::string WritePreset(const char* file, const char* name) {
    const std::string path = Path(file);
    // Presets written here differ only in file and name, so a test that tells them apart does so
    // by one of those. The name goes into the XML unescaped and must hold no quote, ampersand or
    // angle bracket. The temporary stream closes at the end of the statement, so the file is
    // complete on return.
    std::ofstream(path) << "<Effect hkID=\"4\" Name=\"" << name << "\"><Blend Type=\"Linear\"><Key0 Time=\"0\" "
                        << "Value=\"1\"/></Blend><Color Type=\"Linear\"><Key0 Time=\"0\" Value=\"0.2 0.4 0.9\"/>"
                        << "</Color></Effect>";
    return path;
  }
  // A list whose entry i (from 1) names files[i - 1]; entry 0 is no effect.
  std::string WriteList(const std::vector<std::string>& files) {
    // The counter gives each list its own file. The preselection test writes several lists before
    // it opens the first, and a shared name would leave them all with the last one's content.
    const std::string path = Path("List" + std::to_string(++m_lists) + ".PBF");
    std::ofstream list(path);
    list << "<Effects><Effect0 Name=\"None\"/>";
    // The files {a, b} become Effect1 with File a and Effect2 with File b. These entries carry no
    // Name, so the list itself does not say what they are called.
    for (size_t i = 0; i < files.size(); ++i) list << "<Effect" << i + 1 << " File=\"" << files[i] << "\"/>";
    list << "</Effects>";
    return path;
  }
  // Runs the dialog: `act` gets the gallery; then the commands are posted.
  INT_PTR Run(const std::string& list, const std::function<void(HWND)>& act, std::vector<WPARAM> commands) {
    // DoModal blocks until the dialog ends, so the hook may capture the arguments by reference.
    // The commands must include one that closes the dialog, or this does not return.
    CEffectsDlg dialog(m_scene, list.c_str(), nullptr);
    gui::OnNextModal([&](HWND window) {
      act(GetDlgItem(window, IDC_EFFECT_GALLERY));
      // Posted rather than sent: the dialog handles them in order once `act` and the hook have
      // returned, so `act` sees the dialog still open.
      for (WPARAM command : commands) PostMessageA(window, WM_COMMAND, command, 0);
    });
    return dialog.DoModal();
  }
  // A click in the middle of a tile, through the queue as real input.
  static void ClickTile(HWND gallery, CEffectsDlg& dialog, int index) {
    const RECT r = dialog.GetGallery().GetTileRect(index);
    // The click is only queued here, so the messages are pumped until the selection follows; a
    // command posted afterwards then finds the tile chosen. Pass a tile that is not yet selected,
    // because otherwise the condition holds from the start and shows nothing about the click.
    VrPostClick(gallery, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_TRUE(
        wintest::PumpDialogUntil(GetParent(gallery), [&] { return dialog.GetGallery().GetSelected() == index; }));
  }

  ClProject m_project;
  ClScene* m_scene = nullptr;
  int m_lists = 0;
};

// The tile picture an entry should show: its picture stretched to the tile.
ClBitmap StretchedTo(const ClBitmap& icon, int tile) {
  // The pixels are four bytes in the order blue, green, red, alpha, which the comparison in the
  // gallery test relies on. The caller frees the bitmap.
  ClBitmap stretched(tile, tile, TPL_FORMAT_BGRA);
  EXPECT_EQ(TPLConvertImage(&stretched, &icon), TPL_OK);
  return stretched;
}

// Reads the pictures from the list and its presets without the dialog, as an independent
// expectation. Entry 0 has its picture in the list itself, the others in the preset their File
// names. If the list cannot be opened the result is empty, and the caller's check of the count
// stops the test. The caller frees the bitmaps.
std::vector<ClBitmap> ShippedIcons() {
  std::vector<ClBitmap> icons;
  CTAFStoreFile list(kShippedList);
  EXPECT_TRUE(list.GetRoot()) << "the effect list is drawn by the build";
  if (!list.GetRoot()) return icons;
  // The entries have no stored count: the first index without a child ends the list.
  for (DWORD i = 0;; ++i) {
    CTAFNodeRef entry(list.GetRoot()->OpenChildAt(i));
    if (!entry) break;
    ClBitmap icon;
    if (i == 0) {
      EXPECT_TRUE(icon.LoadKey(entry.get(), "Icon", nullptr)) << "entry 0 shows the plain picture";
    } else {
      ClString file;
      EXPECT_TRUE(file.ReadValue(entry.get(), "File"));
      CTAFPresetFile preset(ExpandPath(file.GetText()).GetText());
      EXPECT_TRUE(preset.LoadPresetIcon(icon)) << file.GetText();
    }
    // Added even when loading failed, so that index i here stays entry i of the dialog.
    icons.push_back(icon);
  }
  return icons;
}

// Mean of the three channels, rounded down: (200, 120, 41) gives 120. It lets colours be compared
// by brightness with a small tolerance.
int Level(COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; }

// A colour lightened or darkened, each channel held to 0..255.
COLORREF Shifted(COLORREF c, int amount) {
  ClRgb rgb(c);
  rgb.Add(amount);
  return RGB(rgb.bytes[0], rgb.bytes[1], rgb.bytes[2]);
}

// The checks run inside the modal loop, while the window exists. An ASSERT in the lambda leaves
// only the lambda, and Run still posts Cancel, so the dialog closes either way. The two counters,
// compared after the dialog has ended, show that the loop got through all 13 tiles.
TEST_F(EffectsDialog, TheShippedListShowsEachPictureItsNameAndTheSelectedFrame) {
  std::vector<ClBitmap> icons = ShippedIcons();
  // Frees the pictures on each way out of the test, including the early return of the ASSERT just
  // below.
  struct FreeIcons {
    std::vector<ClBitmap>& icons;
    ~FreeIcons() {
      for (ClBitmap& icon : icons) icon.Free();
    }
  } freeIcons{icons};
  ASSERT_EQ(icons.size(), 13u);
  int tilesChecked = 0, namesReadable = 0;
  const INT_PTR result =
      Run(kShippedList,
          [&](HWND gallery) {
            auto* dialog = static_cast<CEffectsDlg*>(CWnd::FromHandlePermanent(GetParent(gallery)));
            ASSERT_NE(dialog, nullptr);
            const CEffectGallery& g = dialog->GetGallery();
            ASSERT_EQ(dialog->GetEntryCount(), 13);
            EXPECT_EQ(g.GetSelected(), 0);  // the scene has no effect
            EXPECT_EQ(dialog->GetEntries()[0].name, "No effect");
            EXPECT_EQ(dialog->GetEntries()[4].name, "Sepia");
            // The gallery fills the client's width from its top.
            RECT client{}, dialogClient{};
            GetClientRect(gallery, &client);
            GetClientRect(GetParent(gallery), &dialogClient);
            EXPECT_EQ(gui::ChildRect(gallery).top, 0);
            EXPECT_EQ(client.right, dialogClient.right);
            gui::WindowShot shot(GetParent(gallery), "effects_gallery");
            // OK and Cancel at the bottom right where the template puts
            // them: margins to the edges and a gap between them.
            for (const auto& [id, place] :
                 {std::pair{IDOK, RECT{330, 232, 380, 246}}, std::pair{IDCANCEL, RECT{384, 232, 434, 246}}}) {
              // MapDialogRect turns dialog units into pixels in place, hence the copy. Between the
              // buttons lie 384 - 380 = 4 units.
              RECT expected = place;
              MapDialogRect(GetParent(gallery), &expected);
              const RECT button = gui::ChildRect(GetDlgItem(GetParent(gallery), id));
              EXPECT_EQ(button.left, expected.left) << id;
              EXPECT_EQ(button.top, expected.top) << id;
              EXPECT_EQ(button.right, expected.right) << id;
              EXPECT_LT(button.bottom, dialogClient.bottom) << id;
            }
            // Their faces stand clear of the window's edges.
            const RECT cancel = gui::ChildRect(GetDlgItem(GetParent(gallery), IDCANCEL));
            // Both pixels come from one row because the strip's brightness changes from top to
            // bottom; two rows could differ with no button near.
            EXPECT_EQ(shot.At(cancel.right + 1, (cancel.top + cancel.bottom) / 2),
                      shot.At(dialogClient.right - 1, (cancel.top + cancel.bottom) / 2));
            // The gallery's gradient around the skin's colour, and the strip below it.
            const COLORREF skin = TUIGetColor(0, kModuleStyle);
            // The gallery starts 20 levels lighter than the skin; the strip below runs from 20
            // darker at its top to 40 lighter at the last row. Two levels of difference are
            // allowed for rounding.
            EXPECT_LE(std::abs(Level(shot.At(gallery, 1, 0)) - Level(Shifted(skin, 20))), 2);
            const int stripTop = gui::ChildRect(gallery).bottom;
            EXPECT_LE(std::abs(Level(shot.At(2, stripTop)) - Level(Shifted(skin, -20))), 2);
            EXPECT_LE(std::abs(Level(shot.At(2, dialogClient.bottom - 1)) - Level(Shifted(skin, 40))), 2);
            const COLORREF text = TUIGetColor(kNameColor, kModuleStyle);
            for (int i = 0; i < 13; ++i) {
              const RECT r = g.GetTileRect(i);
              ClBitmap expected = StretchedTo(icons[static_cast<size_t>(i)], g.GetTileSize());
              int off = 0;
              for (int y = 0; y < g.GetTileSize(); ++y) {
                const uint8_t* row = expected.pixels + static_cast<ptrdiff_t>(y) * expected.stride;
                for (int x = 0; x < g.GetTileSize(); ++x) {
                  const COLORREF seen = shot.At(gallery, r.left + x, r.top + y);
                  const uint8_t* want = row + x * 4;
                  // A pixel counts once however many channels differ, and a difference of 1 per
                  // channel is accepted.
                  off += std::abs(GetBValue(seen) - want[0]) > 1 || std::abs(GetGValue(seen) - want[1]) > 1 ||
                         std::abs(GetRValue(seen) - want[2]) > 1;
                }
              }
              EXPECT_EQ(off, 0) << "tile " << i;
              tilesChecked += off == 0;
              expected.Free();
              // The selected tile's frame is red, the others' background.
              const COLORREF frame = shot.At(gallery, r.left - 3, r.top + 3);
              if (i == 0)
                EXPECT_EQ(frame, RGB(255, 0, 0));
              else
                EXPECT_NE(frame, RGB(255, 0, 0)) << i;
              // The name below the tile stands out from the background.
              const COLORREF background = shot.At(gallery, r.left + 1, r.bottom + 2);
              int contrast = 0;
              // Starts 5 pixels down, where the selection rectangle ends, so that the frame is not
              // taken for part of the name.
              for (int y = r.bottom + 5; y < r.bottom + 25; ++y)
                for (int x = r.left; x < r.right; ++x) {
                  const COLORREF seen = shot.At(gallery, x, y);
                  contrast = std::max(contrast, std::abs(Level(seen) - Level(background)));
                }
              // The strongest pixel has to come within 8 levels of the full contrast: for text at
              // level 240 on a background of 100, at least 132.
              namesReadable += contrast >= std::abs(Level(text) - Level(background)) - 8;
            }
          },
          {IDCANCEL});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(tilesChecked, 13);
  EXPECT_EQ(namesReadable, 13);
  EXPECT_EQ(m_scene->GetEffect(), nullptr);  // Cancel changes nothing
}

TEST_F(EffectsDialog, ThePresetNamingTheScenesEffectIsPreselected) {
  const std::string sepia = WritePreset("Sepia.xml", "Sepia");
  const std::string second = WritePreset("Second.xml", "Sepia");
  const std::string lower = WritePreset("Lower.xml", "sepia");
  const std::string missing = Path("Missing.xml");
  struct Case {
    const char* what;
    std::string list;
    std::string effect;  // the preset the scene's effect comes from; empty: none
    int expected;
  };
  // The expected value is an index into the list, with 0 also standing for no match. In {lower,
  // sepia, second} the effect comes from the third file, yet 2 is expected: the first exactly
  // equal name wins, whatever file it is in. A preset that cannot be opened still keeps its place,
  // so the sepia after it is entry 2.
  const Case cases[] = {
      {"no effect", kShippedList, "", 0},
      {"the shipped snow", kShippedList, Shipped("LightSnow.xml"), 11},
      {"the shipped sepia", kShippedList, Shipped("Sepia.xml"), 4},
      {"only a case-only match", WriteList({lower}), sepia, 0},
      {"two equal names", WriteList({lower, sepia, second}), second, 2},
      {"after a preset that cannot be opened", WriteList({missing, sepia}), sepia, 2},
      {"a list that cannot be opened", Path("NoList.PBF"), sepia, 0},
  };
  for (const Case& c : cases) {
    m_scene->RemoveEffect();
    if (!c.effect.empty()) SetEffectFrom(c.effect);
    CEffectsDlg dialog(m_scene, c.list.c_str(), nullptr);
    // The dialog is never run here, so the list is loaded by hand before the search.
    dialog.LoadList(c.list.c_str());
    EXPECT_EQ(dialog.FindCurrentEffect(), c.expected) << c.what;
  }
}

TEST_F(EffectsDialog, OkAppliesTheChosenPresetOrRemovesTheEffect) {
  const std::vector<uint8_t> plain = Frame();
  SetEffectFrom(Shipped("Sepia.xml"));
  const std::vector<uint8_t> sepia = Frame();
  // Without a visible difference between the two frames, the comparisons below would prove
  // nothing.
  ASSERT_NE(sepia, plain);
  m_scene->RemoveEffect();

  // Choosing Sepia: the frame of the preset's root given to the scene.
  CEffectsDlg* running = nullptr;
  EXPECT_EQ(Run(kShippedList,
                [&](HWND gallery) {
                  // Points to the dialog that lives inside Run, so it is good only until Run
                  // returns; the second run sets it anew.
                  running = static_cast<CEffectsDlg*>(CWnd::FromHandlePermanent(GetParent(gallery)));
                  ClickTile(gallery, *running, 4);
                },
                {IDOK}),
            IDOK);
  ASSERT_NE(m_scene->GetEffect(), nullptr);
  EXPECT_EQ(Frame(), sepia);

  // Entry 0 removes it, and the scene says so.
  ChangeRecorder changes;
  EXPECT_EQ(Run(kShippedList,
                [&](HWND gallery) {
                  running = static_cast<CEffectsDlg*>(CWnd::FromHandlePermanent(GetParent(gallery)));
                  // The effect applied by the first run is found again by its name, which also
                  // makes the click on entry 0 a real change.
                  EXPECT_EQ(running->GetGallery().GetSelected(), 4);
                  ClickTile(gallery, *running, 0);
                },
                {IDOK}),
            IDOK);
  EXPECT_EQ(m_scene->GetEffect(), nullptr);
  EXPECT_NE(std::find(changes.codes.begin(), changes.codes.end(), CHANGE_SCENE_EFFECTS), changes.codes.end());
  EXPECT_EQ(Frame(), plain);
}

TEST_F(EffectsDialog, APictureThatCannotBeReadLeavesItsTileGreyAndTheOthersTheirOwn) {
  // Each entry names its own picture file: one is missing, one is not a picture.
  const struct {
    const char* file;
    COLORREF color;  // what its tile shows
  } entries[] = {
      {"red.png", RGB(230, 30, 30)},
      {"missing.png",
       RGB(CEffectGallery::kNoPictureGrey, CEffectGallery::kNoPictureGrey, CEffectGallery::kNoPictureGrey)},
      {"broken.png",
       RGB(CEffectGallery::kNoPictureGrey, CEffectGallery::kNoPictureGrey, CEffectGallery::kNoPictureGrey)},
      {"green.png", RGB(30, 200, 60)},
      {"blue.png", RGB(40, 60, 220)},
  };
  const std::string list = Path("Pictured.PBF");
  {
    // The inner block closes the stream, so the whole list is on disk before the dialog reads it.
    std::ofstream out(list);
    out << "<Effects>";
    for (size_t i = 0; i < std::size(entries); ++i)
      out << "<Effect" << i << " Name=\"" << i << "\" Icon=\"" << Path(entries[i].file) << "\"/>";
    out << "</Effects>";
  }
  for (const auto& entry : entries) {
    if (std::string(entry.file) == "missing.png") continue;
    if (std::string(entry.file) == "broken.png") {
      // The file exists but holds 64 equal bytes that are no picture, so it fails in decoding,
      // whereas missing.png fails in opening.
      testimg::WriteFile(Path(entry.file), testimg::Bytes(64, 0x5A));
      continue;
    }
    FIBITMAP* solid = FreeImage_Allocate(16, 16, 24);
    // RGBQUAD takes blue first, then green and red, the reverse of the RGB macro's arguments.
    RGBQUAD color{GetBValue(entry.color), GetGValue(entry.color), GetRValue(entry.color), 0};
    FreeImage_FillBackground(solid, &color, 0);
    testimg::WriteFile(Path(entry.file), testimg::Encode(solid, FIF_PNG));
    FreeImage_Unload(solid);
  }
  Run(list,
      [&](HWND gallery) {
        auto* dialog = static_cast<CEffectsDlg*>(CWnd::FromHandlePermanent(GetParent(gallery)));
        ASSERT_NE(dialog, nullptr);
        const CEffectGallery& g = dialog->GetGallery();
        ASSERT_EQ(dialog->GetEntryCount(), static_cast<int>(std::size(entries)));
        gui::WindowShot shot(GetParent(gallery), "effects_gallery_unreadable_picture");
        for (int i = 0; i < dialog->GetEntryCount(); ++i) {
          const RECT r = g.GetTileRect(i);
          // The pictures are of one colour, so the middle pixel stands for the tile at any scale.
          // Green and blue come after the two failures in the list, which shows that a failure
          // neither shifts the later pictures nor lends them its grey.
          const COLORREF seen = shot.At(gallery, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
          const COLORREF want = entries[i].color;
          EXPECT_LE(std::abs(GetRValue(seen) - GetRValue(want)) + std::abs(GetGValue(seen) - GetGValue(want)) +
                        std::abs(GetBValue(seen) - GetBValue(want)),
                    6)
              << "tile " << i << " shows " << std::hex << seen;
        }
      },
      {IDCANCEL});
}

TEST_F(EffectsDialog, APresetThatCannotBeOpenedKeepsTheEffectAndTheDialog) {
  SetEffectFrom(Shipped("Sepia.xml"));
  const std::vector<uint8_t> sepia = Frame();
  const std::string list = WriteList({Path("Missing.xml")});
  // Made here and not through Run, because the selection is read again after DoModal has returned.
  CEffectsDlg dialog(m_scene, list.c_str(), nullptr);
  gui::OnNextModal([&](HWND window) {
    HWND gallery = GetDlgItem(window, IDC_EFFECT_GALLERY);
    EXPECT_EQ(dialog.GetGallery().GetSelected(), 0);  // the scene's effect names no entry
    ClickTile(gallery, dialog, 1);
    // A click on a tile's border line selects nothing.
    const RECT tile = dialog.GetGallery().GetTileRect(0);
    VrPostClick(gallery, tile.left, (tile.top + tile.bottom) / 2);
    // A click that should change nothing gives no condition to wait for, so the queue is left to
    // settle before the selection is checked.
    wintest::Settle(window);
    EXPECT_EQ(dialog.GetGallery().GetSelected(), 1);
    // OK is refused with the file's error: Cancel then ends the dialog.
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    // Posted behind the OK without waiting. Had OK been accepted, DoModal would return IDOK, so
    // the IDCANCEL expected below shows that the dialog stayed open after the refusal.
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.GetGallery().GetSelected(), 1);
  EXPECT_EQ(g_reports, 1);
  ASSERT_NE(m_scene->GetEffect(), nullptr);
  EXPECT_EQ(Frame(), sepia);
}

}  // namespace
