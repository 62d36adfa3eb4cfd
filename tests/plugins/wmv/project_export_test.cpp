// A real show (photographs with dissolves and a motion, an MP3 soundtrack)
// exported through the export source and the plug-in's engine, then read
// back: the file's streams, a frame against the show model's own render,
// and the sound against the music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/scene_effect_base.h"
#include "media/audio_track.h"
#include "media/res_image_thumb.h"
#include "media/resource.h"
#include "platform/media_probe.h"
#include "playback/export_source.h"
#include "playback/project_export.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_presets.h"
#include "plugins/wmv/wmv_test_support.h"
#include "show/support/show_fixture.h"
#include "support/file_contents.h"
#include "support/sound_files.h"

using testshow::OwnedFrame;
using testshow::Seconds;

namespace {

constexpr int kPhotos = 4;
// Each photo's time alone; the dissolves come on top of it.
constexpr double kSceneSeconds = 2.0;
constexpr double kDissolveSeconds = 1.0;
constexpr double kShowSeconds = kPhotos * kSceneSeconds + (kPhotos - 1) * kDissolveSeconds;
constexpr int kMusicRate = 44100;
// The 4:3 constant-rate preset the build compiles: 640 x 480, 30 frames a second.
constexpr int kStandardConstantRate = 0;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFramesPerSecond = 30.0;
// The encoder's audio frame, in sample frames.
constexpr int kAudioFrame = 2048;

// A photograph: smooth light and colour that differ per photo, with a few
// hard-edged shapes, as the bytes of a real JPEG.
testimg::Bytes PhotoJpeg(int width, int height, int photo) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const bool shape = ((x / 90 + y / 70 + photo) % 5) == 0;
      row[x * 3 + 0] = static_cast<BYTE>(shape ? 30 : 60 + 150 * v * (photo % 2));
      row[x * 3 + 1] = static_cast<BYTE>(shape ? 220 : 40 + 160 * u);
      row[x * 3 + 2] = static_cast<BYTE>(shape ? 40 : 200 - 120 * v + 10 * photo);
    }
  }
  testimg::Bytes jpeg = testimg::Encode(bitmap, FIF_JPEG, 90);
  FreeImage_Unload(bitmap);
  return jpeg;
}

std::string WritePhoto(const std::string& path, int width, int height, int photo) {
  testimg::WriteFile(path, PhotoJpeg(width, height, photo));
  return path;
}

double Psnr(const std::vector<uint8_t>& decoded, const ClBitmap& expected) {
  double error = 0;
  for (int y = 0; y < expected.height; ++y) {
    const uint8_t* row = expected.pixels + static_cast<ptrdiff_t>(y) * expected.stride;
    for (int x = 0; x < expected.width * 4; ++x) {
      if (x % 4 == 3) continue;
      const double d = double(decoded[static_cast<size_t>(y) * expected.width * 4 + x]) - row[x];
      error += d * d;
    }
  }
  const double mse = error / (double(expected.width) * expected.height * 3.0);
  return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

// The best normalised correlation of one channel of the two sounds over a
// window, for lags within +-maxLag frames (the codec may shift the sound).
double BestCorrelation(const std::vector<int16_t>& a, int aChannels, const std::vector<int16_t>& b, int bChannels,
                       int start, int length, int maxLag) {
  double best = -1;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double ab = 0, aa = 0, bb = 0;
    for (int i = start; i < start + length; ++i) {
      const double x = a[static_cast<size_t>(i) * aChannels];
      const double y = b[static_cast<size_t>(i + lag) * bChannels];
      ab += x * y, aa += x * x, bb += y * y;
    }
    if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
  }
  return best;
}

// What an exported show's file must be: its streams, size, rate and length,
// its frame at `frameAt` against the project's own render, its sound the
// music's.
struct ExpectedVideo {
  int width, height;
  double framesPerSecond, seconds, frameAt;
};

void ExpectExportOf(ClProject& project, const std::vector<int16_t>& music, const std::string& path,
                    const ExpectedVideo& expected) {
  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(path.c_str(), &info));
  EXPECT_EQ(info.videoCodec, "wmv2");
  EXPECT_EQ(info.audioCodec, "wmav2");
  EXPECT_EQ(info.width, expected.width);
  EXPECT_EQ(info.height, expected.height);
  EXPECT_NEAR(info.framesPerSecond, expected.framesPerSecond, 0.01);
  EXPECT_NEAR(info.durationSeconds, expected.seconds, 0.2);

  std::vector<std::vector<uint8_t>> pictures;
  ASSERT_TRUE(VrDecodeVideoPictures(path.c_str(), {expected.frameAt}, &pictures));
  OwnedFrame direct(expected.width, expected.height, Seconds(expected.frameAt));
  project.BeginExportMode(expected.width, expected.height);
  ASSERT_EQ(project.ServeFrameRequest(&direct.Frame()), 1);
  project.EndExportMode();
  EXPECT_GE(Psnr(pictures[0], direct.Picture()), 35.0);

  std::vector<int16_t> sound;
  int channels = 0, rate = 0;
  ASSERT_TRUE(VrDecodeAudio(path.c_str(), &sound, &channels, &rate));
  ASSERT_EQ(rate, kMusicRate);
  EXPECT_NEAR(static_cast<int>(sound.size() / channels), expected.seconds * rate, kAudioFrame);
  // Before the show's end fade, the left channel is the music's.
  EXPECT_GT(BestCorrelation(sound, channels, music, 2, rate, 2 * rate, 1024), 0.9);
}

class ProjectExport : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    m_module.SetHost(&m_host);
    ASSERT_TRUE(
        WmvLoadPresets((std::string(VR_BIN_DIR) + "/Plugins/WMProfiles/wmprofile.wpp").c_str(), "43", m_presets));
    for (int i = 0; i < kPhotos; ++i) {
      const std::string photo = WritePhoto(Path("photo" + std::to_string(i) + ".jpg"), 800, 600, i);
      m_project.InsertScene(photo.c_str(), Seconds(kSceneSeconds), i, nullptr);
    }
    for (int i = 0; i + 1 < kPhotos; ++i) Scene(m_project, i)->SetOverlapLength(Seconds(kDissolveSeconds));
    // A slow zoom into the second photo's upper left.
    ClScene* moving = Scene(m_project, 1);
    moving->ResetMotion();
    ClSceneKeyframe closer;
    closer.time = 1.0;
    closer.scale = 1.5;
    closer.position = ClVector2{0.35, 0.4};
    moving->AddKeyframe(closer);

    m_music = testsound::Music(kMusicRate, static_cast<int>((kShowSeconds + 1) * kMusicRate));
    const std::string mp3 = Path("music.mp3");
    ASSERT_TRUE(testsound::WriteMp3(mp3, m_music, 2, kMusicRate));
    m_project.GetSoundtrack()->AddClip(mp3.c_str(), 0, nullptr, 0, false);
    m_project.UpdateTiming(0);
  }
  void TearDown() override {
    WmvFreePresets(m_presets);
    ShowTest::TearDown();
  }

  // Exports the show with the preset into the test's folder.
  int Export(WmvPreset* preset, const std::string& path) {
    ClProjectExport adapter(m_project);
    CExportSource source(adapter, nullptr);
    return wmvtest::RunExportTo(m_exporter, source, preset, path);
  }

  wmvtest::RecordingHost m_host;
  wmvtest::TestModule m_module;
  CWmvExporter m_exporter;
  WmvPreset* m_presets[kWmvMaxPresets] = {};
  ClProject m_project;
  std::vector<int16_t> m_music;
};

}  // namespace

TEST_F(ProjectExport, AShowOfPhotosAndMusicBecomesAVideoFileOfItsFramesAndSound) {
  ASSERT_NEAR(m_project.GetDuration().GetTicks(), Seconds(kShowSeconds).GetTicks(), 1);
  const std::string path = Path("show.wmv");
  const int exported = Export(m_presets[kStandardConstantRate], path);
  for (const auto& box : m_host.boxes) ADD_FAILURE() << box.text;
  ASSERT_EQ(exported, 1);
  EXPECT_TRUE(m_host.boxes.empty());

  // In the middle of the first dissolve, whose incoming photo moves.
  ExpectExportOf(m_project, m_music, path, {kWidth, kHeight, kFramesPerSecond, kShowSeconds, 75 / kFramesPerSecond});
}

TEST_F(ProjectExport, TheProjectInformationDescribesTheShowsScenesAndTheirPictures) {
  ClProjectExport adapter(m_project);
  CExportSource source(adapter, nullptr);
  auto* info = static_cast<PLGProjectInfo*>(source.GetInterface(PLG_INTERFACE_PROJECT_INFO));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetSceneCount(), kPhotos);
  EXPECT_EQ(info->GetDuration(), Seconds(kShowSeconds).GetTicks());
  // The second photo comes in with the first dissolve and leaves with the second.
  EXPECT_EQ(info->GetSceneStart(1), Seconds(kSceneSeconds).GetTicks());
  EXPECT_EQ(info->GetSceneDuration(1), Seconds(kSceneSeconds + 2 * kDissolveSeconds).GetTicks());

  PLGString title, fileName;
  ASSERT_EQ(info->GetSceneTitle(2, &title), 1);
  EXPECT_STREQ(title.GetText(), "photo2");
  ASSERT_EQ(info->GetSceneFileName(2, &fileName), 1);
  EXPECT_STREQ(fileName.GetText(), "photo2.jpg");
  EXPECT_EQ(info->GetSceneTitle(kPhotos, &title), 0);

  PLGBuffer original;
  ASSERT_EQ(info->GetSceneOriginalImage(3, &original), 1);
  const testimg::Bytes file = vrtest::ReadFileBytes(Path("photo3.jpg"));
  ASSERT_EQ(original.GetSize(), file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), static_cast<const uint8_t*>(original.GetData())));

  // A 4:3 photo in a 16:9 picture with bars: 120 of 160 columns, centred.
  ClBitmap target(160, 90, TPL_FORMAT_BGRA);
  const uint32_t bar = 0x80808080;
  ASSERT_EQ(info->RenderSceneImage(0, &target, &bar), 1);
  auto at = [&target](int x, int y) { return target.pixels + static_cast<ptrdiff_t>(y) * target.stride + x * 4; };
  for (int x : {0, 19, 140, 159}) EXPECT_EQ(at(x, 45)[1], 0x80) << x;
  ClBitmap full;
  Scene(m_project, 0)->LoadImageCopy(full);
  // The middle of the picture is the photo's middle.
  const uint8_t* photo = full.pixels + static_cast<ptrdiff_t>(full.height / 2) * full.stride + full.width / 2 * 4;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(at(80, 45)[c], photo[c], 40) << c;
  full.Free();
  target.Free();
  info->Release();
}

TEST_F(ProjectExport, APhotoThatIsGoneIsAMissingPictureAndTheShowStillExports) {
  // The third photo's file is gone (a moved photo the user went on without):
  // its scene keeps its place and shows the background, the others their photos.
  ASSERT_EQ(std::remove(Path("photo2.jpg").c_str()), 0);
  const std::string path = Path("gap.wmv");
  ASSERT_EQ(Export(m_presets[kStandardConstantRate], path), 1);
  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(path.c_str(), &info));
  EXPECT_NEAR(info.durationSeconds, kShowSeconds, 0.2);

  // The middle of the third photo's time alone, and of the first's.
  const double gapAt = 2 * (kSceneSeconds + kDissolveSeconds) + kSceneSeconds / 2;
  const double firstAt = kSceneSeconds / 2;
  std::vector<std::vector<uint8_t>> pictures;
  ASSERT_TRUE(VrDecodeVideoPictures(path.c_str(), {firstAt, gapAt}, &pictures));
  ASSERT_EQ(pictures.size(), 2u);
  auto brightest = [](const std::vector<uint8_t>& picture) {
    int most = 0;
    for (size_t i = 0; i < picture.size(); ++i)
      if (i % 4 != 3) most = std::max(most, int(picture[i]));
    return most;
  };
  EXPECT_GT(brightest(pictures[0]), 150);
  EXPECT_LT(brightest(pictures[1]), 40);  // the black background, within the codec's error
}

TEST_F(ProjectExport, PicturesLoadBeforeTheirScenesAndGoOnceNoLaterSceneShowsThem) {
  // The second photo again at the end: scenes begin at 0, 2, 5, 8 and 11 s.
  m_project.InsertScene(Path("photo1.jpg").c_str(), Seconds(kSceneSeconds), kPhotos, nullptr);
  m_project.UpdateTiming(0);
  auto loaded = [this](int scene) { return Scene(m_project, scene)->GetImage()->GetLoadState() == RESOURCE_LOADED; };
  ClProjectExport adapter(m_project);
  adapter.PrefetchScenes(Seconds(1), Seconds(5));
  EXPECT_FALSE(loaded(0));
  EXPECT_TRUE(loaded(1));
  EXPECT_FALSE(loaded(2));
  adapter.PrefetchScenes(Seconds(5), Seconds(9));
  EXPECT_TRUE(loaded(2));
  EXPECT_TRUE(loaded(3));
  // Past the third scene: its photo goes, the second's stays for the last.
  adapter.ReleaseScenesBefore(Seconds(9));
  EXPECT_TRUE(loaded(1));
  EXPECT_FALSE(loaded(2));
  EXPECT_TRUE(loaded(3));
  adapter.ReleaseScenesBefore(m_project.GetDuration());
  EXPECT_FALSE(loaded(1));
  EXPECT_FALSE(loaded(3));
}

namespace {

// The standard show in small: photos shown 5 s each with 1-s dissolves,
// every second one with a Ken Burns motion, a portrait photo and one stored
// sideways with its Exif orientation, music under it, exported 16:9.
constexpr double kStandardSceneSeconds = 5.0;
constexpr double kStandardDissolveSeconds = 1.0;
constexpr int kStandardPhotos = 3;
constexpr double kStandardShowSeconds =
    kStandardPhotos * kStandardSceneSeconds + (kStandardPhotos - 1) * kStandardDissolveSeconds;
constexpr int kSmallWidth = 320;
constexpr int kSmallHeight = 180;
constexpr double kSmallFramesPerSecond = 10.0;
constexpr int kExifTurnedRight = 6;
const char16_t kSmallProfile[] =
    u"profile Small widescreen\n"
    u"video codec=wmv2 width=320 height=180 fps=10 bitrate=1000000 buffer=5000 keyframe=5000\n"
    u"audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n";

// The show's export source as the exporter sees it, checking every frame
// it answers against the show model's own render of the same request.
class CheckedSource : public PLGExportSource {
 public:
  CheckedSource(CExportSource& source, ClProject& project) : m_source(source), m_project(project) {}

  int GetAudio(PLGAudioRequest* request) override { return m_source.GetAudio(request); }
  int GetVideoFrame(PLGVideoRequest* request) override {
    const int served = m_source.GetVideoFrame(request);
    if (!served) return served;
    const TPLImage& image = request->image;
    OwnedFrame plain(image.width, image.height, ClTime(request->time));
    plain.Frame().SetSecondTime(ClTime(request->secondTime));
    if (m_project.ServeFrameRequest(&plain.Frame()) != 1) return 0;
    const ClBitmap& expected = plain.Picture();
    bool same = true;
    for (int y = 0; y < image.height && same; ++y)
      same = std::memcmp(image.pixels + static_cast<ptrdiff_t>(y) * image.stride,
                         expected.pixels + static_cast<ptrdiff_t>(y) * expected.stride,
                         static_cast<size_t>(image.width) * 4) == 0;
    ++frames;
    differing += same ? 0 : 1;
    return served;
  }
  int GetProjectName(PLGString* name) override { return m_source.GetProjectName(name); }
  int64_t GetDuration() override { return m_source.GetDuration(); }
  double GetAspectRatio() override { return m_source.GetAspectRatio(); }
  void SetPasses(int passIndex, int passCount) override { m_source.SetPasses(passIndex, passCount); }
  PLGInterface* GetInterface(int id) override { return m_source.GetInterface(id); }

  int frames = 0;
  int differing = 0;

 private:
  CExportSource& m_source;
  ClProject& m_project;
};

class StandardShowExport : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    RegisterEffectClasses();
    m_module.SetHost(&m_host);
    m_project.SetAspectRatio(1);
    const std::string landscape = WritePhoto(Path("landscape.jpg"), 480, 360, 0);
    // Stored on its side; its orientation turns it back to 480 x 360.
    const std::string sideways = Path("sideways.jpg");
    testimg::WriteFile(sideways, testimg::InsertAfterApp0(PhotoJpeg(360, 480, 1),
                                                          testimg::ExifSegment(testimg::OrientationTiff(
                                                              false, static_cast<uint16_t>(kExifTurnedRight)))));
    const std::string portrait = WritePhoto(Path("portrait.jpg"), 270, 360, 2);
    const std::string photos[kStandardPhotos] = {landscape, sideways, portrait};
    for (int i = 0; i < kStandardPhotos; ++i) {
      m_project.InsertScene(photos[i].c_str(), Seconds(kStandardSceneSeconds), i, nullptr);
      ClScene* scene = Scene(m_project, i);
      scene->SetOverlapLength(Seconds(kStandardDissolveSeconds));
      if (i % 2) {
        scene->ResetMotion();
        ClSceneKeyframe end;
        end.time = 1.0;
        end.position = ClVector2{0.6, 0.55};
        end.scale = 1.4;
        scene->AddKeyframe(end);
      }
    }
    m_music = testsound::Music(kMusicRate, static_cast<int>((kStandardShowSeconds + 1) * kMusicRate));
    const std::string mp3 = Path("music.mp3");
    ASSERT_TRUE(testsound::WriteMp3(mp3, m_music, 2, kMusicRate));
    m_project.GetSoundtrack()->AddClip(mp3.c_str(), 0, nullptr, 0, false);
    m_project.UpdateTiming(0);
    std::memcpy(m_preset.GetProfileData(), kSmallProfile, sizeof kSmallProfile);
  }

  wmvtest::RecordingHost m_host;
  wmvtest::TestModule m_module;
  CWmvExporter m_exporter;
  WmvPreset m_preset;
  ClProject m_project;
  std::vector<int16_t> m_music;
};

}  // namespace

TEST_F(StandardShowExport, BecomesAVideoFileWhoseFramesAreTheShowsOwnWhateverWasDrawnAhead) {
  ASSERT_NEAR(m_project.GetDuration().GetTicks(), Seconds(kStandardShowSeconds).GetTicks(), 1);
  const std::string path = Path("standard.wmv");
  int exported = 0;
  int64_t servedAhead = 0;
  int frames = 0, differing = 0;
  {
    ClProjectExport adapter(m_project);
    CExportSource source(adapter, nullptr);
    CheckedSource checked(source, m_project);
    exported = wmvtest::RunExportTo(m_exporter, checked, &m_preset, path);
    servedAhead = source.GetFramesServedAhead();
    frames = checked.frames;
    differing = checked.differing;
  }
  for (const auto& box : m_host.boxes) ADD_FAILURE() << box.text;
  ASSERT_EQ(exported, 1);
  EXPECT_EQ(frames, static_cast<int>(kStandardShowSeconds * kSmallFramesPerSecond));
  EXPECT_EQ(differing, 0);
  // Many frames were drawn by the workers while the encoder worked (most,
  // on a machine with cores to spare).
  EXPECT_GT(servedAhead, frames / 4);

  // At 12 s the portrait has just come in, between bars.
  ExpectExportOf(m_project, m_music, path,
                 {kSmallWidth, kSmallHeight, kSmallFramesPerSecond, kStandardShowSeconds, 12.0});
}
