// A project whose photos or music moved opens through the application's own
// host: the user is asked for each missing file (or once for all of them),
// a file found teaches the project where its folder went, and a file the
// user goes on without stays linked and missing until it is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/path_aliases.h"
#include "core/sample_block.h"
#include "core/store/store_file.h"
#include "core/store/xml_store.h"
#include "core/ui_test_util.h"
#include "effects/scene_effect_base.h"
#include "imaging/support/image_files.h"
#include "media/audio_scene.h"
#include "media/audio_track.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "platform/win/win.h"
#include "shell/app/missing_file_prompt.h"
#include "shell/app/slideshow_app.h"
#include "show/scene.h"
#include "show/scene_part.h"
#include "show/support/show_fixture.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "support/sound_files.h"
#include "support/unknown_entry.h"
#include "titles/register_titles.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhotoWidth = 160, kPhotoHeight = 120;
constexpr int kMusicRate = 22050;
constexpr int kMusicSeconds = 4;
constexpr int kDarkBelow = 450;  // red + green + blue of text ink

class MissingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    m_root = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("missing-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    setenv("VR_REGISTRY_USER", (m_root / "user.reg").c_str(), 1);
    DefinePathAliases();
    RegisterTitleClasses();
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    VrSetFileDialogHook(nullptr);
    unsetenv("VR_REGISTRY_USER");
    fs::remove_all(m_root);
  }

  std::string Photo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    testimg::WriteFile(path.string(), testimg::MakeJpeg(kPhotoWidth, kPhotoHeight));
    return path.string();
  }
  // Answers every question with the button and keeps its text; any other
  // box (an error) is kept apart and closed.
  void AnswerBoxes(int button) {
    VrSetModalLoopHook([this, button](HWND box) {
      if (!GetDlgItem(box, button)) {
        m_otherBoxes.push_back(uitest::BoxText(box));
        EndDialog(box, IDOK);
        return;
      }
      m_boxes.push_back(uitest::BoxText(box));
      uitest::ClickItem(box, button);
    });
  }
  bool Asked(const std::string& path) const {
    for (const std::string& text : m_boxes)
      if (text.find("\n" + path + "\n") != std::string::npos) return true;
    return false;
  }

  fs::path m_root;
  std::vector<std::string> m_boxes;
  std::vector<std::string> m_otherBoxes;
};

// The links of a project file: each resource entry's file name.
std::map<std::string, std::string> Links(const std::string& project) {
  std::map<std::string, std::string> links;
  CTAFStoreFile file;
  if (!file.Open(project.c_str(), 1, nullptr)) return links;
  CTAFNodeRef resources(file.GetRoot()->OpenKey("Resources"));
  char name[kStoreNameBufferSize];
  for (DWORD i = 0; resources && resources->GetChildName(i, name, sizeof name); ++i) {
    CTAFNodeRef entry(resources->OpenKey(name));
    char link[MAX_PATH * 2] = "";
    for (const char* value : {"ResImgName", "AudioName"})
      if (entry->ValueExists(value)) entry->GetString(value, link, sizeof link, "");
    links[name] = link;
  }
  file.Close();
  return links;
}

// Every value below a node, by its path from the node, as its stored bytes.
void CollectValues(CTAFStoreNode* node, const std::string& prefix, std::map<std::string, std::vector<uint8_t>>& out) {
  char name[kStoreNameBufferSize];
  for (DWORD i = 0; node->GetValueName(i, name, sizeof name); ++i) {
    const int size = node->GetValueSize(name);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)));
    if (size > 0) node->GetValue(node->GetValueType(name), name, bytes.data(), static_cast<DWORD>(size), nullptr);
    out[prefix + name] = bytes;
  }
  for (DWORD i = 0; node->GetChildName(i, name, sizeof name); ++i) {
    CTAFNodeRef child(node->OpenKey(name));
    if (child) CollectValues(child.get(), prefix + name + "/", out);
  }
}

// The stored values of the resource entry that links the file.
std::map<std::string, std::vector<uint8_t>> EntryOf(const std::string& project, const std::string& link) {
  std::map<std::string, std::vector<uint8_t>> values;
  for (const auto& [entry, linked] : Links(project)) {
    if (std::string(ExpandPath(linked.c_str()).GetText()) != link) continue;
    CTAFStoreFile file;
    if (!file.Open(project.c_str(), 1, nullptr)) break;
    CTAFNodeRef node(file.GetRoot()->OpenKey(("Resources\\" + entry).c_str()));
    if (node) CollectValues(node.get(), "", values);
    file.Close();
  }
  return values;
}

void AddTitle(ClScene* scene, const char* text) {
  CTAFXmlStore* preset = new CTAFXmlStore(1);
  ASSERT_TRUE(preset->Open((std::string(VR_BIN_DIR) + "/Presets/Titles/GlowBlock.xml").c_str(), 0, nullptr));
  scene->SetTitle(preset);
  preset->Release();
  scene->SetTitleText(text);
}

std::string TitleOf(ClProject& project, int index) {
  ClScene* scene = project.GetScene(index);
  const char* title = scene->GetTitleText();
  std::string text = title ? title : "";
  scene->Release();
  return text;
}

std::string PictureNameOf(ClProject& project, int index) {
  ClScene* scene = project.GetScene(index);
  char name[MAX_PATH] = "";
  scene->GetImageName(name);
  scene->Release();
  return name;
}

// The show played as the preview plays it: a draft frame in the middle of
// each scene that never waits for its picture (a load is started in the
// background instead), each background load left to end; then the failures
// are told as the main window's idle turn tells them. Returns how many
// failures were taken.
int PlayAndTellFailures(CSlideshowApp& app) {
  ClResourceManager* store = app.GetResourceManager();
  store->SetBackgroundLoading(true);
  for (int i = 0; i < app.GetSceneCount(); ++i) {
    ClScene* scene = app.GetScene(i);
    const ClTime middle(scene->GetStart().GetTicks() + scene->GetDuration().GetTicks() / 2);
    scene->Release();
    testshow::OwnedFrame frame(64, 48, middle);
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    request.draft = 1;
    request.requester = 1;
    EXPECT_NO_THROW(app.RenderFrame(&request)) << i;
    EXPECT_TRUE(vrtest::PumpUntil([store] { return !store->IsBusy(); })) << i;
  }
  store->SetBackgroundLoading(false);
  return store->ReportLoadErrors(nullptr);
}

bool Decodes(ClProject& project, int index) {
  ClScene* scene = project.GetScene(index);
  ClBitmap picture;
  try {
    scene->LoadImageCopy(picture);
  } catch (const ClException&) {
  }
  scene->Release();
  const bool whole = picture.HasPixels() && picture.width == kPhotoWidth && picture.height == kPhotoHeight;
  picture.Free();
  return whole;
}

}  // namespace

// Two photos and a music file; one photo and the music are deleted. Going
// on without them, one by one or all at once, opens the whole project: its
// scenes, titles and timing are kept, the missing photo's scene renders and
// the sound plays silence for its length. Saved again, the links are those
// of the first save, and with the photo put back it draws.
TEST_F(MissingFiles, AMovedPhotoAndMusicOpenTheProjectWhole) {
  const std::string kept = Photo(m_root / "photos" / "kept.jpg");
  const std::string moved = Photo(m_root / "photos" / "moved.jpg");
  const std::string music = (m_root / "music.wav").string();
  testsound::WriteWav(music, testsound::Music(kMusicRate, kMusicRate * kMusicSeconds), 2, kMusicRate);
  const std::string project = (m_root / "show.vxp").string();
  CSlideshowApp app;
  app.InsertScene(kept.c_str(), testshow::Seconds(3), 0, nullptr);
  app.InsertScene(moved.c_str(), testshow::Seconds(4), 1, nullptr);
  {
    ClScene* scene = app.GetScene(0);
    AddTitle(scene, "Arrival");
    scene->Release();
    scene = app.GetScene(1);
    AddTitle(scene, "Departure");
    scene->Release();
  }
  app.GetSoundtrack()->AddClip(music.c_str(), 0, nullptr, -1.0, false);
  const ClTime duration = app.GetDuration();
  const ClTime musicLength = app.GetSoundtrack()->GetClipLength(0);
  ASSERT_GT(musicLength, testshow::Seconds(kMusicSeconds - 1));
  app.SaveFile(project.c_str(), nullptr);
  const auto links = Links(project);
  ASSERT_GE(links.size(), 3u);
  fs::remove(moved);
  fs::remove(music);

  const struct {
    int button;
    size_t boxes;
  } answers[] = {{CMissingFilePrompt::kSkipButton, 2}, {CMissingFilePrompt::kSkipAllButton, 1}};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.button);
    m_boxes.clear();
    AnswerBoxes(answer.button);
    app.LoadFile(project.c_str(), nullptr);
    ASSERT_EQ(m_boxes.size(), answer.boxes);
    EXPECT_TRUE(Asked(music) || Asked(moved)) << m_boxes[0];
    EXPECT_TRUE(answer.boxes == 1 || (Asked(music) && Asked(moved)));
    ASSERT_EQ(app.GetSceneCount(), 2);
    EXPECT_EQ(TitleOf(app, 0), "Arrival");
    EXPECT_EQ(TitleOf(app, 1), "Departure");
    EXPECT_EQ(PictureNameOf(app, 1), moved);
    EXPECT_EQ(app.GetDuration(), duration);
    ASSERT_EQ(app.GetSoundtrack()->GetClipCount(), 1);
    EXPECT_EQ(app.GetSoundtrack()->GetClipLength(0), musicLength);
  }
  // The scene whose photo is there renders; the music is silent.
  {
    testshow::OwnedFrame frame(64, 48, testshow::Seconds(1.5));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    EXPECT_NO_THROW(app.RenderFrame(&request));
  }
  ClSampleBlock block(kMusicRate, ClSampleFormat::Pcm(2, kMusicRate, 16), kMusicRate);
  ASSERT_NE(block.GetData(), nullptr);
  std::memset(block.GetData(), 0x55, static_cast<size_t>(kMusicRate) * 4);
  app.GetSoundtrack()->GetClip(0)->ReadSamples(block, true, true, false, true);
  const std::vector<uint8_t> silence(static_cast<size_t>(kMusicRate) * 4, 0);
  EXPECT_EQ(std::memcmp(block.GetData(), silence.data(), silence.size()), 0);

  const std::string again = (m_root / "again.vxp").string();
  app.SaveFile(again.c_str(), nullptr);
  EXPECT_EQ(Links(again), links);

  // The photo is back: the project saved without it shows it again.
  Photo(moved);
  m_boxes.clear();
  AnswerBoxes(CMissingFilePrompt::kSkipButton);
  app.LoadFile(again.c_str(), nullptr);
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(Asked(music));
  ASSERT_EQ(app.GetSceneCount(), 2);
  EXPECT_TRUE(Decodes(app, 1));
  EXPECT_EQ(app.GetSoundtrack()->GetClipLength(0), musicLength);
  EXPECT_TRUE(m_otherBoxes.empty()) << m_otherBoxes[0];
}

// A project whose photo moved and one of whose entries is of no kind the
// program knows: the photo is asked for, the open is refused, and the
// project that was open stays whole, with its file.
TEST_F(MissingFiles, ARefusedOpenAfterAQuestionKeepsTheProjectThatWasOpen) {
  CSlideshowApp app;
  const std::string moved = Photo(m_root / "photos" / "moved.jpg");
  app.InsertScene(moved.c_str(), testshow::Seconds(3), 0, nullptr);
  const std::string refused = (m_root / "refused.vxp").string();
  app.SaveFile(refused.c_str(), nullptr);
  ASSERT_TRUE(vrtest::AddEntryOfNoKnownKind(refused));
  fs::remove(moved);

  const std::string kept = Photo(m_root / "photos" / "kept.jpg");
  app.Clear();
  app.InsertScene(kept.c_str(), testshow::Seconds(3), 0, nullptr);
  app.InsertScene(kept.c_str(), testshow::Seconds(4), 1, nullptr);
  {
    ClScene* scene = app.GetScene(1);
    AddTitle(scene, "Kept");
    scene->Release();
  }
  const std::string open = (m_root / "open.vxp").string();
  app.SaveFile(open.c_str(), nullptr);
  const ClTime duration = app.GetDuration();

  AnswerBoxes(CMissingFilePrompt::kSkipButton);
  try {
    app.OpenProject(refused.c_str(), nullptr);
    ADD_FAILURE() << "the file was taken";
  } catch (const ClErrProjectOpen& error) {
    EXPECT_NE(std::string(error.GetText()).find(refused), std::string::npos) << error.GetText();
  }
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(Asked(moved)) << m_boxes[0];
  ASSERT_EQ(app.GetSceneCount(), 2);
  EXPECT_EQ(TitleOf(app, 1), "Kept");
  EXPECT_EQ(app.GetDuration(), duration);
  EXPECT_TRUE(Decodes(app, 0));
  char path[MAX_PATH] = "";
  app.GetFilePath(path);
  EXPECT_EQ(std::string(path), open);
  EXPECT_TRUE(m_otherBoxes.empty()) << m_otherBoxes[0];
}

// A folder of three photos renamed: the first is asked for and found with
// the picture Open dialog, the other two follow without a question.
TEST_F(MissingFiles, AMovedFolderOfPhotosAsksOnce) {
  CSlideshowApp app;
  for (int i = 0; i < 3; ++i) {
    const std::string photo = Photo(m_root / "trip" / ("photo" + std::to_string(i) + ".jpg"));
    app.InsertScene(photo.c_str(), testshow::Seconds(3), i, nullptr);
  }
  const std::string project = (m_root / "trip.vxp").string();
  app.SaveFile(project.c_str(), nullptr);
  fs::rename(m_root / "trip", m_root / "trip, sorted");

  std::string asked;
  AnswerBoxes(CMissingFilePrompt::kFindButton);
  std::vector<std::string> filters;
  VrSetFileDialogHook([&](const VrFileDialogRequest& request, int*) {
    filters.push_back(request.filters.empty() ? "" : request.filters[0].first);
    for (int i = 0; i < 3; ++i) {
      const std::string name = "photo" + std::to_string(i) + ".jpg";
      if (m_boxes.back().find(name) != std::string::npos)
        return std::vector<std::string>{(m_root / "trip, sorted" / name).string()};
    }
    return std::vector<std::string>{};
  });
  app.LoadFile(project.c_str(), nullptr);
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(filters, std::vector<std::string>{"Image Files"});
  ASSERT_EQ(app.GetSceneCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PictureNameOf(app, i), (m_root / "trip, sorted" / ("photo" + std::to_string(i) + ".jpg")).string());
    EXPECT_TRUE(Decodes(app, i)) << i;
  }
}

// The question names the file in full on its own line, offers its three
// answers, and a cancelled Open dialog asks again; a sound is looked for
// among sound files.
TEST_F(MissingFiles, TheQuestionShowsTheFilesName) {
  const std::string path = "/media/stick/Holiday 2026/beach at sunset.jpg";
  CSlideshowApp app;
  CMissingFilePrompt prompt;
  RECT label{};
  int nameRight = 0, nameLeft = 0, nameExtent = 0, titleExtent = 0;
  std::vector<std::string> buttons;
  int boxes = 0;
  VrSetModalLoopHook([&](HWND box) {
    ++boxes;
    if (boxes == 1) {
      for (int id :
           {CMissingFilePrompt::kFindButton, CMissingFilePrompt::kSkipButton, CMissingFilePrompt::kSkipAllButton})
        buttons.push_back(uitest::WindowText(GetDlgItem(box, id)));
      HWND text = nullptr;
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (uitest::WindowText(child).find(path) != std::string::npos) text = child;
      ASSERT_NE(text, nullptr);
      GetClientRect(text, &label);
      HDC dc = GetDC(text);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(text, WM_GETFONT, 0, 0)));
      TEXTMETRICA metrics{};
      GetTextMetricsA(dc, &metrics);
      SIZE size{};
      GetTextExtentPoint32A(dc, path.c_str(), static_cast<int>(path.size()), &size);
      nameExtent = size.cx;
      GetTextExtentPoint32A(dc, "The picture file", 16, &size);
      titleExtent = size.cx;
      SelectObject(dc, old);
      ReleaseDC(text, dc);
      // The dark pixels of the second line, where the name stands.
      gui::WindowShot shot(box, "missing_file_question");
      nameLeft = label.right;
      for (int y = metrics.tmHeight; y < 2 * metrics.tmHeight && y < label.bottom; ++y)
        for (int x = 0; x < label.right; ++x) {
          const COLORREF pixel = shot.At(text, x, y);
          if (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < kDarkBelow) {
            nameLeft = std::min(nameLeft, x);
            nameRight = std::max(nameRight, x + 1);
          }
        }
    }
    uitest::ClickItem(box, boxes < 3 ? CMissingFilePrompt::kFindButton : CMissingFilePrompt::kSkipButton);
  });
  std::vector<std::string> filters;
  VrSetFileDialogHook([&](const VrFileDialogRequest& request, int*) {
    filters.push_back(request.filters.empty() ? "" : request.filters[0].first);
    return std::vector<std::string>{};  // cancelled
  });
  char replacement[MAX_PATH] = "";
  EXPECT_EQ(prompt.Ask(nullptr, CMissingFilePrompt::Kind::Picture, path.c_str(), replacement,
                       [&](char* chosen) { return app.BrowseImageFiles(chosen, 0, nullptr) != 0; }),
            0);
  EXPECT_EQ(boxes, 3);
  EXPECT_EQ(buttons, (std::vector<std::string>{"&Find...", "&Skip", "Skip &All"}));
  // The name's line is as wide as the name, which is wider than the line
  // above it: the whole name is drawn.
  ASSERT_GT(nameExtent, titleExtent);
  EXPECT_NEAR(nameLeft, label.left, 2);
  EXPECT_NEAR(nameRight - nameLeft, nameExtent, 3);
  EXPECT_EQ(filters, (std::vector<std::string>{"Image Files", "Image Files"}));

  // The host's question for a sound: found among sound files.
  const std::string found = (m_root / "found.mp3").string();
  filters.clear();
  AnswerBoxes(CMissingFilePrompt::kFindButton);
  VrSetFileDialogHook([&](const VrFileDialogRequest& request, int*) {
    filters.push_back(request.filters.empty() ? "" : request.filters[0].first);
    return std::vector<std::string>{found};
  });
  char sound[MAX_PATH] = "/media/stick/music.mp3";
  EXPECT_EQ(app.LocateAudioFile(sound, replacement), 1);
  EXPECT_STREQ(replacement, found.c_str());
  EXPECT_EQ(filters, std::vector<std::string>{"Sound Files"});
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(Asked("/media/stick/music.mp3"));
}

// Photos and music moved to another folder and found with Find...: the
// project differs from its file (the wizard offers to save it), a save
// keeps the new links and the next open asks nothing.
TEST_F(MissingFiles, FilesFoundElsewhereChangeTheProjectAndTheNextOpenAsksNothing) {
  const std::string photo = Photo(m_root / "photos" / "beach.jpg");
  const std::string music = (m_root / "music.wav").string();
  testsound::WriteWav(music, testsound::Music(kMusicRate, kMusicRate * kMusicSeconds), 2, kMusicRate);
  const std::string project = (m_root / "show.vxp").string();
  CSlideshowApp app;
  app.InsertScene(photo.c_str(), testshow::Seconds(3), 0, nullptr);
  app.GetSoundtrack()->AddClip(music.c_str(), 0, nullptr, -1.0, false);
  app.SaveFile(project.c_str(), nullptr);
  app.LoadFile(project.c_str(), nullptr);
  EXPECT_FALSE(app.GetResourceManager()->RelinkedAtLoad()) << "nothing was missing";

  fs::create_directories(m_root / "sorted");
  const std::string foundPhoto = (m_root / "sorted" / "beach.jpg").string();
  const std::string foundMusic = (m_root / "sorted" / "music.wav").string();
  fs::rename(photo, foundPhoto);
  fs::rename(music, foundMusic);
  AnswerBoxes(CMissingFilePrompt::kFindButton);
  VrSetFileDialogHook([&](const VrFileDialogRequest&, int*) {
    const bool picture = m_boxes.back().find("beach.jpg") != std::string::npos;
    return std::vector<std::string>{picture ? foundPhoto : foundMusic};
  });
  app.LoadFile(project.c_str(), nullptr);
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_TRUE(app.GetResourceManager()->RelinkedAtLoad());
  EXPECT_EQ(PictureNameOf(app, 0), foundPhoto);
  EXPECT_TRUE(Decodes(app, 0));

  app.SaveFile(project.c_str(), nullptr);
  std::vector<std::string> links;
  for (const auto& [entry, link] : Links(project)) links.push_back(ExpandPath(link.c_str()).GetText());
  EXPECT_NE(std::find(links.begin(), links.end(), foundPhoto), links.end());
  EXPECT_NE(std::find(links.begin(), links.end(), foundMusic), links.end());
  m_boxes.clear();
  app.LoadFile(project.c_str(), nullptr);
  EXPECT_TRUE(m_boxes.empty()) << m_boxes[0];
  EXPECT_FALSE(app.GetResourceManager()->RelinkedAtLoad());
  EXPECT_TRUE(Decodes(app, 0));
  EXPECT_EQ(app.GetSoundtrack()->GetClipCount(), 1);
  EXPECT_TRUE(m_otherBoxes.empty()) << m_otherBoxes[0];
}

// Find... on a file that is no picture, then Skip: the photo is given up
// as the project file held it, and a save writes its entry back as it was
// loaded (link, the file's time, stored thumbnail), not the wrong file's.
TEST_F(MissingFiles, AWrongFileThenSkipKeepsWhatTheProjectFileHeld) {
  const std::string kept = Photo(m_root / "photos" / "kept.jpg");
  const std::string moved = Photo(m_root / "photos" / "moved.jpg");
  const std::string project = (m_root / "show.vxp").string();
  CSlideshowApp app;
  app.InsertScene(kept.c_str(), testshow::Seconds(3), 0, nullptr);
  app.InsertScene(moved.c_str(), testshow::Seconds(3), 1, nullptr);
  app.SaveFile(project.c_str(), nullptr);
  const auto entry = EntryOf(project, moved);
  ASSERT_TRUE(std::any_of(entry.begin(), entry.end(),
                          [](const auto& value) { return value.first.starts_with("ResImgThmb/"); }));
  // The wrong file's time differs from the photo's, so that a save that
  // took the wrong file's would show.
  const std::string wrong = (m_root / "notes.jpg").string();
  testimg::WriteFile(wrong, testimg::Bytes(4000, 'x'));
  fs::last_write_time(wrong, fs::last_write_time(moved) + std::chrono::hours(1));
  fs::remove(moved);

  int questions = 0;
  VrSetModalLoopHook([&](HWND box) {
    if (!GetDlgItem(box, CMissingFilePrompt::kFindButton)) {
      m_otherBoxes.push_back(uitest::BoxText(box));
      EndDialog(box, IDOK);
      return;
    }
    ++questions;
    uitest::ClickItem(box, questions == 1 ? CMissingFilePrompt::kFindButton : CMissingFilePrompt::kSkipButton);
  });
  VrSetFileDialogHook([&](const VrFileDialogRequest&, int*) { return std::vector<std::string>{wrong}; });
  app.LoadFile(project.c_str(), nullptr);
  EXPECT_EQ(questions, 2) << "asked again after the wrong file";
  EXPECT_FALSE(app.GetResourceManager()->RelinkedAtLoad());
  ASSERT_EQ(app.GetSceneCount(), 2);
  EXPECT_EQ(PictureNameOf(app, 1), moved);
  for (int i = 0; i < 2; ++i) {
    ClScene* scene = app.GetScene(i);
    EXPECT_EQ(scene->GetImage()->IsGivenUp(), i == 1) << i;
    EXPECT_TRUE(scene->GetImage()->GetThumbnail().HasPixels()) << i;
    scene->Release();
  }

  const std::string again = (m_root / "again.vxp").string();
  app.SaveFile(again.c_str(), nullptr);
  EXPECT_EQ(EntryOf(again, moved), entry);
}

// Esc and the question's close box go on without the file, as Skip does:
// each missing photo is asked for, and the project opens whole.
TEST_F(MissingFiles, EscapeAndTheCloseBoxSkipTheFile) {
  CSlideshowApp app;
  std::vector<std::string> photos;
  for (int i = 0; i < 2; ++i) {
    photos.push_back(Photo(m_root / "photos" / ("photo" + std::to_string(i) + ".jpg")));
    app.InsertScene(photos.back().c_str(), testshow::Seconds(3), i, nullptr);
  }
  const std::string project = (m_root / "show.vxp").string();
  app.SaveFile(project.c_str(), nullptr);
  for (const std::string& photo : photos) fs::remove(photo);

  enum class Dismissal { Escape, CloseBox };
  for (const Dismissal dismissal : {Dismissal::Escape, Dismissal::CloseBox}) {
    SCOPED_TRACE(static_cast<int>(dismissal));
    m_boxes.clear();
    VrSetModalLoopHook([this, dismissal](HWND box) {
      m_boxes.push_back(uitest::BoxText(box));
      if (dismissal == Dismissal::Escape)
        VrPostKey(VK_ESCAPE, "\x1b");
      else
        PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
      // A question that stays is ended, so the test reports it.
      gui::AfterDelay(static_cast<UINT>(vrtest::kPatience.count()), [box] {
        if (IsWindow(box)) EndDialog(box, CMissingFilePrompt::kFindButton);
      });
    });
    app.LoadFile(project.c_str(), nullptr);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(Asked(photos[0]));
    EXPECT_TRUE(Asked(photos[1]));
    ASSERT_EQ(app.GetSceneCount(), 2);
    EXPECT_EQ(PictureNameOf(app, 1), photos[1]);
  }
}

// Every photo of six gone and Skip All answered: one question, and the show
// plays without a box for any of them. Put back and the project opened
// again, they draw.
TEST_F(MissingFiles, SixPhotosGoneAskOnceAndPlayWithoutABox) {
  constexpr int kPhotos = 6;
  CSlideshowApp app;
  std::vector<std::string> photos;
  for (int i = 0; i < kPhotos; ++i) {
    photos.push_back(Photo(m_root / "photos" / ("photo" + std::to_string(i) + ".jpg")));
    app.InsertScene(photos.back().c_str(), testshow::Seconds(2), i, nullptr);
  }
  const std::string project = (m_root / "six.vxp").string();
  app.SaveFile(project.c_str(), nullptr);
  for (const std::string& photo : photos) fs::remove(photo);

  AnswerBoxes(CMissingFilePrompt::kSkipAllButton);
  app.LoadFile(project.c_str(), nullptr);
  EXPECT_EQ(m_boxes.size(), 1u);
  ASSERT_EQ(app.GetSceneCount(), kPhotos);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Known not to read, a given-up picture is not loaded in the background
    // again: nothing is queued, and the frames draw the background.
    EXPECT_EQ(PlayAndTellFailures(app), 0);
    EXPECT_TRUE(m_otherBoxes.empty()) << m_otherBoxes.size() << ": " << m_otherBoxes[0];
    // Trimmed, as the store trims pictures nothing holds: the next pass
    // asks for each of them again.
    for (int i = 0; i < kPhotos; ++i) {
      ClScene* scene = app.GetScene(i);
      scene->GetImage()->UnloadIfIdle();
      scene->Release();
    }
  }
  // Back in place, the next open draws them without a question.
  for (const std::string& photo : photos) Photo(photo);
  m_boxes.clear();
  app.LoadFile(project.c_str(), nullptr);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(PlayAndTellFailures(app), 0);
  for (int i = 0; i < kPhotos; ++i) EXPECT_TRUE(Decodes(app, i)) << i;
}

// Snow, clouds and a shimmering light take their scene's picture as the
// project loads: a photo the user went without raises no box there either.
TEST_F(MissingFiles, EffectsOverAPhotoTheUserWentWithoutRaiseNoBox) {
  RegisterEffectClasses();
  const struct {
    const char* preset;
    int typeId;
  } effects[] = {{"LightSnow.xml", 1004}, {"CloudDrift.xml", 1003}, {"ShimmeringLight.xml", 1002}};
  CSlideshowApp app;
  app.Initialize(0);  // the temporary folder the effects keep their masks in
  std::vector<std::string> photos;
  for (const auto& effect : effects) {
    const int i = static_cast<int>(photos.size());
    photos.push_back(Photo(m_root / "photos" / ("photo" + std::to_string(i) + ".jpg")));
    app.InsertScene(photos.back().c_str(), testshow::Seconds(3), i, nullptr);
    CTAFPresetFile preset((std::string(VR_BIN_DIR) + "/Presets/Effects/" + effect.preset).c_str());
    ASSERT_TRUE(preset.GetRoot()) << effect.preset;
    ClScene* scene = app.GetScene(i);
    scene->SetEffect(preset.GetRoot());
    ASSERT_NE(scene->GetEffect(), nullptr) << effect.preset;
    scene->Release();
  }
  const std::string project = (m_root / "weather.vxp").string();
  app.SaveFile(project.c_str(), nullptr);
  for (const std::string& photo : photos) fs::remove(photo);

  AnswerBoxes(CMissingFilePrompt::kSkipButton);
  app.LoadFile(project.c_str(), nullptr);
  EXPECT_EQ(m_boxes.size(), photos.size());
  EXPECT_TRUE(m_otherBoxes.empty()) << m_otherBoxes.size() << ": " << m_otherBoxes[0];
  ASSERT_EQ(app.GetSceneCount(), static_cast<int>(photos.size()));
  for (int i = 0; i < app.GetSceneCount(); ++i) {
    ClScene* scene = app.GetScene(i);
    ClSceneEffect* effect = scene->GetEffect();
    EXPECT_EQ(effect ? effect->GetTypeId() : -1, effects[i].typeId) << i;
    scene->Release();
  }
  EXPECT_EQ(PlayAndTellFailures(app), 0);
  EXPECT_TRUE(m_otherBoxes.empty()) << m_otherBoxes.size() << ": " << m_otherBoxes[0];
}
