#include "wizard/dialogs/card_import_dlg.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "core/ui_test_util.h"
#include "imaging/support/image_files.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "platform/regular_file.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "show/scene.h"
#include "support/gui_harness.h"
#include "wizard/dialogs/card_scan.h"

namespace fs = std::filesystem;

namespace {

// Removable volumes made of folders: the list the dialog sees is the
// test's; a fixed disk with a card folder is simply not in it.
class CardImport : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("card-import-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    setenv("VR_REGISTRY_USER", (m_root / "user.reg").c_str(), 1);
    DefinePathAliases();
    m_app.SetStyle(&m_app.GetStyleHolder());  // as the application's start binds it
    char copies[MAX_PATH];
    m_app.GetResourceManager()->GetTempFolder(copies);  // where embedded pictures are kept
    fs::create_directories(copies);
  }
  void TearDown() override {
    VrSetRemovableVolumesForTest(nullptr);
    VrSetModalLoopHook(nullptr);
    unsetenv("VR_REGISTRY_USER");
    fs::remove_all(m_root);
    DefinePathAliases();
  }

  void Jpeg(const fs::path& path) {
    fs::create_directories(path.parent_path());
    testimg::WriteFile(path.string(), testimg::MakeJpeg(64, 48));
  }
  void Tiff(const fs::path& path) {
    fs::create_directories(path.parent_path());
    FIBITMAP* bitmap = testimg::MakePattern(40, 30);
    testimg::WriteFile(path.string(), testimg::Encode(bitmap, FIF_TIFF));
    FreeImage_Unload(bitmap);
  }
  // A volume without a card first, so the card's item names volume 1.
  void UseVolumes(const fs::path& card, const char* label) {
    fs::create_directories(m_root / "stick");
    m_volumes = {{(m_root / "stick").string(), "STICK"}, {card.string(), label}};
    VrSetRemovableVolumesForTest(&m_volumes);
  }

  // Opens the import dialog, which must offer exactly the one card named
  // `offered`, imports from it and checks the show's scene count after.
  void ImportTheOnlyCard(const char* offered, int scenes) {
    gui::OnNextModal([&](HWND dialog) {
      HWND list = GetDlgItem(dialog, IDC_CARD_LIST);
      ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 1);
      char text[64] = "";
      SendMessageA(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
      EXPECT_STREQ(text, offered);
      gui::ClickControl(dialog, IDC_CARD_IMPORT);
    });
    CCardImportDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(m_app.GetSceneCount(), scenes);
  }

  CSlideshowApp m_app;
  fs::path m_root;
  std::vector<VrVolume> m_volumes;
};

TEST_F(CardImport, ListsTheCardAndAppendsItsPicturesAsEmbeddedScenes) {
  const fs::path card = m_root / "card";
  for (const char* name : {"a.JPG", "b.jpg", "c.JPG"}) Jpeg(card / "DCIM" / "100CAM" / name);
  Tiff(card / "DCIM" / "x.tif");
  Jpeg(m_root / "disk" / "DCIM" / "d.jpg");  // a fixed disk
  UseVolumes(card, "CARD");

  gui::OnNextModal([](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_CARD_LIST);
    ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 1);
    char text[64] = "";
    SendMessageA(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "CARD (4 Images)");
    EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, 0, 0), (1 << CCardImportDlg::kVolumeShift) | 4);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
    for (int id : {IDC_CARD_IMPORT, IDC_CARD_IMPORT_PICTURE}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id)));
    gui::ClickControl(dialog, IDC_CARD_IMPORT);
  });
  CCardImportDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(m_app.GetSceneCount(), 4);

  // The scenes keep their own pictures: the card may go.
  fs::remove_all(card);
  const std::string project = (m_root / "card.VXP").string();
  m_app.SaveFile(project.c_str(), nullptr);
  m_app.Clear();
  m_app.LoadFile(project.c_str(), nullptr);
  ASSERT_EQ(m_app.GetSceneCount(), 4);
  for (int i = 0; i < 4; ++i) {
    ClScene* scene = m_app.GetScene(i);
    ASSERT_NE(scene->GetImage(), nullptr) << i;
    EXPECT_TRUE(scene->GetImage()->IsEmbedded()) << i;
    scene->Release();
  }
}

TEST_F(CardImport, WithoutACardTellsSoAndCancels) {
  // A removable volume whose card folder holds no picture is no card.
  const fs::path card = m_root / "empty";
  fs::create_directories(card / "dcim");
  testimg::WriteFile((card / "dcim" / "notes.txt").string(), testimg::Bytes(4, 'a'));
  UseVolumes(card, "");
  std::string box;
  gui::OnNextModal([&](HWND window) {
    box = uitest::BoxText(window);
    gui::ClickControl(window, IDOK);
  });
  CCardImportDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(box.rfind("No memory card to import images from", 0), 0u) << box;
  EXPECT_EQ(m_app.GetSceneCount(), 0);
}

TEST_F(CardImport, AbortOnAFailingPictureKeepsThoseBefore) {
  // Files come in name order: the second is damaged.
  const fs::path card = m_root / "card";
  for (const char* name : {"1.jpg", "3.jpg", "4.jpg", "5.jpg"}) Jpeg(card / "DCIM" / name);
  testimg::WriteFile((card / "DCIM" / "2.jpg").string(), testimg::Bytes(100, 0x5A));
  UseVolumes(card, "");
  std::string box;
  gui::OnNextModal([&](HWND dialog) {
    char text[256] = "";
    SendDlgItemMessageA(dialog, IDC_CARD_LIST, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::string(text), card.string() + " (5 Images)");  // no label: the mount point
    gui::OnNextModal([&](HWND window) {
      box = uitest::BoxText(window);
      gui::ClickControl(window, IDABORT);
    });
    gui::ClickControl(dialog, IDC_CARD_IMPORT_PICTURE);
  });
  CCardImportDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(m_app.GetSceneCount(), 1);
  EXPECT_NE(box.find((card / "DCIM" / "2.jpg").string()), std::string::npos) << box;
}

// The progress dialog's Cancel, as the user presses it.
void PressProgressCancel(HWND anyTopLevel) {
  for (HWND w = GetWindow(anyTopLevel, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (GetDlgItem(w, IDC_PROGRESS_BAR)) {
      SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDCANCEL)));
      return;
    }
  ADD_FAILURE() << "no progress dialog";
}

TEST_F(CardImport, IgnoreAfterCancelStopsTheImport) {
  const fs::path card = m_root / "card";
  for (const char* name : {"1.jpg", "3.jpg", "4.jpg"}) Jpeg(card / "DCIM" / name);
  testimg::WriteFile((card / "DCIM" / "2.jpg").string(), testimg::Bytes(100, 0x5A));
  UseVolumes(card, "CARD");
  int boxes = 0;
  gui::OnNextModal([&](HWND dialog) {
    gui::OnNextModal([&](HWND box) {
      ++boxes;
      // Cancel was pressed while the picture failed: Ignore must not take it back.
      PressProgressCancel(box);
      gui::ClickControl(box, IDIGNORE);
    });
    gui::ClickControl(dialog, IDC_CARD_IMPORT);
  });
  CCardImportDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(m_app.GetSceneCount(), 1);
}

TEST_F(CardImport, IgnoreWithoutCancelGoesOnWithTheNextPicture) {
  const fs::path card = m_root / "card";
  for (const char* name : {"1.jpg", "3.jpg"}) Jpeg(card / "DCIM" / name);
  testimg::WriteFile((card / "DCIM" / "2.jpg").string(), testimg::Bytes(100, 0x5A));
  UseVolumes(card, "CARD");
  gui::OnNextModal([&](HWND dialog) {
    gui::OnNextModal([&](HWND box) { gui::ClickControl(box, IDIGNORE); });
    gui::ClickControl(dialog, IDC_CARD_IMPORT);
  });
  CCardImportDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(m_app.GetSceneCount(), 2);
}

// The second of three card pictures is cut short while it is copied (the
// card pulled): its import is refused with a box naming it, Ignore goes on,
// the other two are inserted, and no copy of it is left behind.
std::string g_pulledPicture;

ssize_t PullTheCardDuringTheSecondPicture(int fd, void* buffer, size_t size) {
  struct stat opened, named;
  if (fstat(fd, &opened) == 0 && stat(g_pulledPicture.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
      named.st_size > 0) {
    EXPECT_EQ(truncate(g_pulledPicture.c_str(), named.st_size / 2), 0);
  }
  return read(fd, buffer, size);
}

// The names of the files in a folder.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST_F(CardImport, APictureCutShortIsRefusedAndTheOthersAreInserted) {
  const fs::path card = m_root / "card";
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) Jpeg(card / "DCIM" / name);
  g_pulledPicture = (card / "DCIM" / "2.jpg").string();
  UseVolumes(card, "CARD");
  std::string box;
  gui::OnNextModal([&](HWND dialog) {
    gui::OnNextModal([&](HWND window) {
      box = uitest::BoxText(window);
      gui::ClickControl(window, IDIGNORE);
    });
    gui::ClickControl(dialog, IDC_CARD_IMPORT);
  });
  char copies[MAX_PATH];
  m_app.GetResourceManager()->GetTempFolder(copies);
  const std::set<std::string> before = FilesIn(copies);
  VrSetCopyReadForTests(PullTheCardDuringTheSecondPicture);
  CCardImportDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  VrSetCopyReadForTests(nullptr);
  EXPECT_EQ(m_app.GetSceneCount(), 2);
  EXPECT_NE(box.find(g_pulledPicture), std::string::npos) << box;
  // Two copies more, of the first and the third picture.
  std::vector<std::string> added;
  for (const std::string& name : FilesIn(copies))
    if (!before.count(name)) added.push_back(name);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].front(), '1');
  EXPECT_EQ(added[1].front(), '3');
}

// Volumes whose card folder leads off the volume: a linked DCIM, and a
// folder whose name, taken as a path, climbs out of it. Neither lists the
// picture outside; the card's own pictures still are.
TEST_F(CardImport, NothingOutsideTheVolumeIsListedOrImported) {
  const fs::path outside = m_root / "outside";
  Jpeg(outside / "sub" / "out.JPG");
  Jpeg(m_root / "home" / "Pictures" / "mine.JPG");

  const fs::path linked = m_root / "media" / "linked";
  fs::create_directories(linked);
  fs::create_directory_symlink(m_root / "home", linked / "DCIM");

  const fs::path climbing = m_root / "media" / "climbing";
  Jpeg(climbing / "DCIM" / "x" / "own.JPG");
  fs::create_directories(climbing / "DCIM" / "x\\..\\..\\..\\..\\outside" / "sub");
  Jpeg(climbing / "DCIM" / "x\\..\\..\\..\\..\\outside" / "sub" / "in.JPG");  // on the card, unreachable by name
  Jpeg(climbing / "DCIM" / "x\\..\\..\\..\\..\\outside.JPG");
  Jpeg(m_root / "outside.JPG");  // where that name leads as a path
  // Links inside the card: to a picture outside, and to a folder of the card.
  fs::create_symlink(outside / "sub" / "out.JPG", climbing / "DCIM" / "x" / "link.JPG");
  fs::create_directory_symlink(climbing / "DCIM" / "x", climbing / "DCIM" / "again");

  EXPECT_EQ(FindCardFolder(linked.string()), "");
  const std::string card = FindCardFolder(climbing.string());
  ASSERT_EQ(card, (climbing / "DCIM").string());
  EXPECT_EQ(ListCardPictures(card), (std::vector<std::string>{(climbing / "DCIM" / "x" / "own.JPG").string()}));
  // Given the linked folder itself, the walk stays out of it too.
  EXPECT_TRUE(ListCardPictures((linked / "DCIM").string()).empty());

  m_volumes = {{linked.string(), "LINKED"}, {climbing.string(), "CLIMBING"}};
  VrSetRemovableVolumesForTest(&m_volumes);
  ImportTheOnlyCard("CLIMBING (1 Images)", 1);
}

// A card whose DCIM holds a picture beside entries named like pictures that
// are no files (FIFOs, a socket): only the picture is
// listed, and the card is offered as one picture.
TEST_F(CardImport, OnlyFilesAreListed) {
  const fs::path card = m_root / "media" / "card";
  Jpeg(card / "DCIM" / "a.JPG");
  ASSERT_EQ(mkfifo((card / "DCIM" / "fifo.JPG").c_str(), 0600), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (card / "DCIM" / "s.JPG").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(listener);
  fs::create_directories(card / "DCIM" / "sub");
  ASSERT_EQ(mkfifo((card / "DCIM" / "sub" / "deep.TIF").c_str(), 0600), 0);

  EXPECT_EQ(ListCardPictures((card / "DCIM").string()), (std::vector<std::string>{(card / "DCIM" / "a.JPG").string()}));
  UseVolumes(card, "CARD");
  ImportTheOnlyCard("CARD (1 Images)", 1);
}

}  // namespace
