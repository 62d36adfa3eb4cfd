/*
 * Checks a plug-in list against real fixture libraries, and the export source that lends a show to
 * an exporter. Scanning or adding a file loads the library, keeps an entry if it is accepted and
 * unloads it again; an instance or interface reference then maps it for as long as it lives.
 * Plug-ins report their life events through the host's MessageBox, so the tests compare event
 * counts with what the process has mapped. The export tests put a fake project and a fake progress
 * display behind CExportSource, directly or through RunExport, which needs SetExportHost first.
 * Both fakes count openings and closings, so a step left unbalanced by a failure shows up.
 */
#include "playback/plugin_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/progress.h"
#include "core/sample_block.h"
#include "fixtures/test_plugin_events.h"
#include "imaging/frame.h"
#include "imaging/tpl/image.h"
#include "playback/export_source.h"
#include "support/loaded_modules.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture(const char* name) { return std::string(VR_TEST_FIXTURE_DIR) + "/" + name; }

// A plug-in list whose host counts what the plug-ins report and what the
// export run shows.
class TestPluginList : public ClPluginList {
 public:
  HWND GetWindow() override { return nullptr; }
  // The flags argument carries the plug-in's event code here, so nothing is shown; the events are
  // stored in the order they arrive and Count compares them with the PLUGIN_EVENT values.
  int MessageBox(unsigned flags, const char*) override {
    events.push_back(flags);
    return 1;
  }
  // Counts over the list's whole life, so a test that wants the effect of one step must compare
  // with an earlier count. Each comparison adds 0 or 1.
  int Count(unsigned event) const {
    int n = 0;
    for (unsigned e : events) n += e == event;
    return n;
  }
  std::vector<unsigned> events;
  int failures = 0;

 protected:
  // Counts the report where RunExport would otherwise tell the user, so a test can tell a reported
  // failure from a quiet one.
  void ReportExporterFailure() override { ++failures; }
};

class NameSink : public ClProgress {
 public:
  // A null text is stored as an empty name, since a std::string must not be built from a null
  // pointer.
  void SetText(const char* text) override { names.emplace_back(text ? text : ""); }
  void GetText(ClString& out) override { out = ""; }
  void OnUpdate() override {}
  std::vector<std::string> names;
};

// A folder of plug-in files made for one test and removed after it.
class PluginFolder {
 public:
  // The process id keeps test programs running side by side apart. Two of these alive in one
  // process would share the folder, and the second would wipe the first one's files.
  PluginFolder() : m_root(fs::temp_directory_path() / ("plugins_" + std::to_string(getpid()))) {
    // Clears what an earlier process with the same id may have left, so that a scan finds only
    // this test's files.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  ~PluginFolder() { fs::remove_all(m_root); }
  // The target name may hold a sub-folder, as in "sub/Nested.PLG"; its parent is made first
  // because copy_file creates no folders.
  void Copy(const char* fixture, const std::string& as) {
    fs::create_directories((m_root / as).parent_path());
    fs::copy_file(Fixture(fixture), m_root / as);
  }
  void Write(const std::string& as, const std::string& bytes) { std::ofstream(m_root / as) << bytes; }
  std::string GetPath() const { return m_root.string(); }

 private:
  fs::path m_root;
};

}  // namespace

TEST(PluginList, ScanKeepsAcceptedFilesInWalkOrderAndLeavesNoneLoaded) {
  PluginFolder folder;
  folder.Copy("TestPlugin.PLG", "Good.PLG");
  folder.Copy("TestPlugin.PLG", "sub/Nested.PLG");
  folder.Copy("OldVersion.PLG", "Old.PLG");
  folder.Copy("KindZero.PLG", "Zero.PLG");
  // This file matches the scan's pattern but cannot be loaded as a library, whereas notes.txt does
  // not match the pattern at all.
  folder.Write("Random.PLG", "not a shared object at all");
  folder.Write("notes.txt", "ignored");

  TestPluginList list;
  NameSink sink;
  // The scan succeeds as a whole although three of the five matching files are refused.
  ASSERT_EQ(list.ScanFolder(folder.GetPath().c_str(), "*.PLG", 0, &sink), 1);
  ASSERT_EQ(list.GetCount(), 2u);
  // Sub-folders are walked before the folder's own files.
  EXPECT_NE(std::string(list.GetEntry(0)->GetPlugin()->GetPath()).find("Nested.PLG"), std::string::npos);
  EXPECT_NE(std::string(list.GetEntry(1)->GetPlugin()->GetPath()).find("Good.PLG"), std::string::npos);
  EXPECT_STREQ(list.GetEntry(0)->GetDisplayName(), "Test format");
  EXPECT_STREQ(list.GetEntry(0)->GetName(), "TestFormat");
  EXPECT_EQ(list.GetEntry(0)->GetKind(), PLG_KIND_EXPORTER);
  // Only accepted files reach the sink; the rejected ones add nothing.
  EXPECT_EQ(sink.names, (std::vector<std::string>{"Nested.PLG", "Good.PLG"}));
  // Rejected files are checked too: a library opened only to be refused must also be closed.
  for (const char* name : {"Good.PLG", "Nested.PLG", "Old.PLG", "Zero.PLG", "Random.PLG"})
    EXPECT_FALSE(vrtest::IsMapped(name)) << name;
  // PLGInit ran once per file at the scan and the module was released as often.
  EXPECT_EQ(list.Count(PLUGIN_EVENT_INIT), list.Count(PLUGIN_EVENT_RELEASED));

  // The search begins after the given index, so -1 starts at entry 0, and kind 0 accepts the
  // exporter found there.
  EXPECT_EQ(list.NextOfKind(0, -1), 0);
  // Entry 1 is the last one, so nothing follows it.
  EXPECT_EQ(list.NextOfKind(PLG_KIND_EXPORTER, 1), -1);
  // The second argument is a position among the entries of that kind, counted from 0. With two
  // exporters, 1 finds entry 1 and 2 finds nothing.
  EXPECT_EQ(list.IndexOfKind(PLG_KIND_EXPORTER, 1), 1);
  EXPECT_EQ(list.IndexOfKind(PLG_KIND_EXPORTER, 2), -1);
  EXPECT_EQ(list.IndexOfKind(2, 0), -1);
  EXPECT_EQ(list.AddFile(Fixture("KindZero.PLG").c_str(), 0), 0);
  EXPECT_EQ(list.AddFile(Fixture("TestPlugin.PLG").c_str(), 2), 0);  // refused by the kind filter
  EXPECT_EQ(list.ScanFolder(nullptr, "*.PLG", 0, nullptr), 0);
  // Only indexes 0 and 1 exist here; an index past the end is refused and removes nothing.
  EXPECT_EQ(list.RemoveAt(5), 0);
  EXPECT_EQ(list.RemoveAt(0), 1);
  EXPECT_EQ(list.GetCount(), 1u);
}

TEST(PluginList, InstancesAndInterfacesHoldTheLibraryOnlyWhileTheyLive) {
  TestPluginList list;
  ASSERT_EQ(list.AddFile(Fixture("TestPlugin.PLG").c_str(), 0), 1);
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_FALSE(vrtest::IsMapped("TestPlugin.PLG"));
  // AddFile has already run PLGInit, so the count is taken here to single out the run caused by
  // CreateInstance.
  const int inits = list.Count(PLUGIN_EVENT_INIT);

  ClPluginInstance* instance = list.CreateInstance(0);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(list.CreateInstance(1), nullptr);
  EXPECT_TRUE(vrtest::IsMapped("TestPlugin.PLG"));
  EXPECT_EQ(list.Count(PLUGIN_EVENT_INIT), inits + 1);  // a later use runs PLGInit again
  EXPECT_STREQ(instance->GetExporter()->GetName(), "TestExporter");
  // This ends the instance, so the pointer must not be used afterwards. The exporter has to go
  // before the library is unmapped, because its code lives there.
  instance->Release();
  EXPECT_EQ(list.Count(PLUGIN_EVENT_EXPORTER_GONE), 1);
  EXPECT_FALSE(vrtest::IsMapped("TestPlugin.PLG"));

  // An interface the plug-in does not offer gives an empty reference, not an error.
  EXPECT_TRUE(list.GetEntry(0)->GetInterface(PLG_INTERFACE_BITMAP).IsEmpty());
  {
    // The reference alone keeps the library mapped; leaving the block drops it, which destroys the
    // exporter and unmaps the file.
    ClPluginInterfaceRef exporter = list.GetEntry(0)->GetInterface(PLG_INTERFACE_EXPORTER);
    ASSERT_FALSE(exporter.IsEmpty());
    EXPECT_TRUE(vrtest::IsMapped("TestPlugin.PLG"));
  }
  EXPECT_FALSE(vrtest::IsMapped("TestPlugin.PLG"));
  // One exporter went with the instance above and one with this reference.
  EXPECT_EQ(list.Count(PLUGIN_EVENT_EXPORTER_GONE), 2);
}

namespace {

// A show of a fixed length that records what the export does to it.
class FakeProject : public ClExportProject {
 public:
  ClTime GetDuration() override { return ClTime(duration); }
  int GetAspectRatioIndex() override { return aspect; }
  void GetFilePath(ClString& path) override { path = filePath.c_str(); }
  void BeginChangeBatch() override { ++batchesOpened; }
  void EndChangeBatch() override { ++batchesClosed; }
  void BeginExportMode(int width, int height) override {
    ++exportModes;
    modeWidth = width;
    modeHeight = height;
  }
  void EndExportMode() override { ++exportModeEnds; }
  bool ServeFrameRequest(ClFieldFrame& frame) override {
    // Counted before the failure switch is looked at, so failed requests are included.
    ++frames;
    if (failFrames) return false;
    return TPLFillImage(&frame.GetImage(), 0xFF3366CCu, TPL_COLOR_RGBA) == TPL_OK;
  }
  bool HasSoundtrack() override { return true; }
  // Only records how it was called; the block's samples are left as they were.
  void MixBlock(ClSampleBlock& block, int flags) override {
    mixFlags = flags;
    mixPosition = block.GetPosition();
  }
  int GetSceneCount() override { return static_cast<int>(scenes.size()); }
  // Scenes start five seconds apart and last six, at 27000000 ticks a second, so neighbours
  // overlap by one second: scene 1 starts at 135000000.
  ClTime GetSceneStart(int scene) override { return ClTime(int64_t{scene} * 27000000 * 5); }
  ClTime GetSceneDuration(int) override { return ClTime(int64_t{27000000} * 6); }
  bool GetSceneImagePath(int scene, ClString& path) override {
    // The index is used unchecked, so a scene past the end has to be refused before the call gets
    // here.
    path = scenes[scene].c_str();
    return !scenes[scene].empty();
  }
  bool IsStyleTitlePage(int scene) override { return scene == 0; }
  // The picture handed out borrows the pixels member, so it is valid only until the next call,
  // which refills that buffer, or until the project goes. CloseScenePicture therefore has nothing
  // to free.
  bool OpenScenePicture(int, int width, TPLImage* picture) override {
    // A 4:3 picture of one colour at the asked width, or one of the set
    // height whose rows each have a colour of their own.
    const int height = pictureHeight ? pictureHeight : width * 3 / 4;
    pixels.assign(static_cast<size_t>(width) * height, 0xFF00FF00u);  // B,G,R,A: green
    if (pictureHeight)
      for (int y = 0; y < height; ++y)
        std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(y) * width, width, RowColour(y));
    return TPLInitImage(picture, width, height, TPL_FORMAT_BGRA, width * 4, pixels.data()) == TPL_OK;
  }
  // Only green varies: row 0 has 40, row 10 has 120. It fits its byte up to row 26 (248); a
  // further row would spill into red.
  static uint32_t RowColour(int y) { return 0xFF000000u | static_cast<uint32_t>(40 + 8 * y) << 8; }
  void CloseScenePicture(int) override {}
  bool ReadSceneOriginalBytes(int, PLGBuffer* buffer) override { return buffer->Allocate(3, "abc"); }

  int64_t duration = int64_t{27000000} * 10;
  int aspect = 0;
  std::string filePath = "C:\\Shows\\Summer trip.vxp";
  std::vector<std::string> scenes = {"", "D:\\Pictures\\beach.jpg"};
  std::vector<uint32_t> pixels;
  // Zero means a 4:3 picture in plain green; any other value sets the height and switches to the
  // coloured rows.
  int pictureHeight = 0;
  bool failFrames = false;
  int batchesOpened = 0, batchesClosed = 0, exportModes = 0, exportModeEnds = 0, frames = 0;
  int modeWidth = 0, modeHeight = 0, mixFlags = 0;
  // Starts at -1, which no mixed block in these tests has as its position, so an untouched value
  // can be told apart.
  int64_t mixPosition = -1;
};

class RecordingProgress : public ClProgress {
 public:
  void SetText(const char*) override {}
  void GetText(ClString& out) override { out = ""; }
  void OnUpdate() override { values.push_back(GetCurrent()); }
  std::vector<double> values;
};

class FakeProgressHost : public ClExportProgressHost {
 public:
  ClProgress* Open() override {
    // A second Open before Close throws, so an export that forgets to close its display makes the
    // next one fail. A refused Open is not counted in opens.
    if (open) throw ClErrBusy();
    open = true;
    ++opens;
    return &progress;
  }
  void Close() override { open = false; }
  RecordingProgress progress;
  bool open = false;
  int opens = 0;
};

// Describes a 2 by 2 frame with rows of 8 bytes over the caller's memory, so pixels must hold four
// values and outlive the request.
PLGVideoRequest FrameRequest(uint32_t* pixels, int64_t time) {
  PLGVideoRequest request{};
  request.image = {TPL_FORMAT_BGRA, 2, 2, 8, 32, reinterpret_cast<uint8_t*>(pixels)};
  request.fieldKind = PLG_FIELD_FRAME;
  request.scale = 1.0;
  request.time = request.secondTime = time;
  return request;
}

}  // namespace

TEST(ExportSource, RendersFramesReportsProgressAndTurnsCancelIntoAFailedFrame) {
  FakeProject project;
  RecordingProgress progress;
  progress.Start(nullptr);
  uint32_t pixels[4] = {};
  {
    // The source opens a change batch when it is made and closes it when destroyed; the inner
    // block ends its life before the closing counts are checked.
    CExportSource source(project, &progress);
    EXPECT_EQ(project.batchesOpened, 1);
    EXPECT_EQ(source.GetDuration(), project.duration);
    EXPECT_DOUBLE_EQ(source.GetAspectRatio(), 1.333333333);
    EXPECT_DOUBLE_EQ(source.ProgressAt(project.duration / 2), 50.0);
    // In the second of two passes, half way through the show is 50 for the finished pass plus half
    // of the other 50, so 75.
    source.SetPasses(2, 2);
    EXPECT_DOUBLE_EQ(source.ProgressAt(project.duration / 2), 75.0);
    source.SetPasses(1, 1);

    PLGVideoRequest request = FrameRequest(pixels, project.duration / 2);
    EXPECT_EQ(source.GetVideoFrame(&request), 1);
    EXPECT_EQ(pixels[0], 0xFFCC6633u);  // R,G,B,A colour as B,G,R,A bytes
    EXPECT_EQ(project.exportModes, 1);
    EXPECT_EQ(project.modeWidth, 2);
    // The progress model holds a fraction from 0 to 1, whereas ProgressAt answers in percent: 50
    // there is 0.5 here.
    EXPECT_NEAR(progress.GetCurrent(), 0.5, 1e-9);
    EXPECT_EQ(source.GetVideoFrame(&request), 1);
    EXPECT_EQ(project.exportModes, 1);  // entered once, at the first frame

    project.failFrames = true;
    EXPECT_EQ(source.GetVideoFrame(&request), 0);  // a failed frame is a failure
    project.failFrames = false;
    progress.SetCancelled(true);
    // Remembers the count so that a request refused for cancelling can be told from one that was
    // rendered and then failed; both return 0.
    const int rendered = project.frames;
    EXPECT_EQ(source.GetVideoFrame(&request), 0);
    EXPECT_EQ(project.frames, rendered);  // cancelled before rendering
  }
  EXPECT_EQ(project.exportModeEnds, 1);
  EXPECT_EQ(project.batchesClosed, 1);
}

TEST(ExportSource, ZeroLengthShowsReportNoProgress) {
  FakeProject project;
  project.duration = 0;
  project.aspect = 1;
  CExportSource source(project, nullptr);
  // With a length of zero there is nothing to divide by, so the answer is 0 whatever the time.
  EXPECT_DOUBLE_EQ(source.ProgressAt(27000000), 0.0);
  EXPECT_DOUBLE_EQ(source.GetAspectRatio(), 1.7777777778);
  uint32_t pixels[4] = {};
  PLGVideoRequest request = FrameRequest(pixels, 0);
  // Neither the missing progress model nor the zero length stops a frame from being rendered.
  EXPECT_EQ(source.GetVideoFrame(&request), 1);
}

TEST(ExportSource, MixesOnlySixteenBitPcmWhoseBlockSizeMatches) {
  FakeProject project;
  CExportSource source(project, nullptr);
  int16_t buffer[64] = {};
  // A block holds one sample for each channel, so two channels of 16 bits need 2 * 16 / 8 = 4
  // bytes. The fourth case claims 2 and is refused although its other values are fine.
  const struct {
    ClSampleFormat format;
    int result;
  } cases[] = {
      {ClSampleFormat::Pcm(2, 44100, 16), 1}, {ClSampleFormat::Pcm(2, 44100, 8), 0},
      {ClSampleFormat::Pcm(1, 44100, 32), 0}, {{24, 1, 2, 44100, 2, 16}, 0},  // block size of one channel for two
      {{24, 3, 2, 44100, 4, 16}, 0},                                          // not integer PCM
  };
  for (const auto& c : cases) {
    PLGAudioRequest request{c.format, 16, buffer, 44100};
    EXPECT_EQ(source.GetAudio(&request), c.result) << c.format.bitsPerSample;
  }
  EXPECT_EQ(project.mixFlags, 3);
  // Only MixBlock writes this, so the accepted request reached the project with its position
  // unchanged.
  EXPECT_EQ(project.mixPosition, 44100);
  // A null request is answered with a failure and not read.
  EXPECT_EQ(source.GetAudio(nullptr), 0);
}

TEST(ExportSource, NamesTheProjectAndItsScenes) {
  FakeProject project;
  CExportSource source(project, nullptr);
  PLGString name;
  EXPECT_EQ(source.GetProjectName(&name), 1);
  // The folder and the extension are both dropped, and backslashes count as separators on this
  // platform too.
  EXPECT_STREQ(name.GetText(), "Summer trip");
  // The source gives out project information but is not itself an exporter, so that request gets
  // null.
  EXPECT_EQ(source.GetInterface(PLG_INTERFACE_EXPORTER), nullptr);
  auto* info = static_cast<PLGProjectInfo*>(source.GetInterface(PLG_INTERFACE_PROJECT_INFO));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetSceneCount(), 2);
  EXPECT_EQ(info->GetSceneStart(1), int64_t{27000000} * 5);
  PLGString title;
  EXPECT_EQ(info->GetSceneTitle(1, &title), 1);
  EXPECT_STREQ(title.GetText(), "beach");
  EXPECT_EQ(info->GetSceneFileName(1, &title), 1);
  EXPECT_STREQ(title.GetText(), "beach.jpg");
  PLGString untouched;
  // Filled beforehand to show that a scene index past the end leaves the caller's string alone as
  // well as returning 0.
  untouched.Assign("kept");
  EXPECT_EQ(info->GetSceneTitle(2, &untouched), 0);
  EXPECT_STREQ(untouched.GetText(), "kept");
  PLGBuffer bytes;
  EXPECT_EQ(info->GetSceneOriginalImage(0, &bytes), 0);  // the style's own title page
  EXPECT_EQ(info->GetSceneOriginalImage(1, &bytes), 1);
  EXPECT_EQ(bytes.GetSize(), 3u);
  EXPECT_EQ(info->Reserved(1, 2, 3), 0);

  // A 4:3 picture in a 16:9 target with a bar colour: bars left and right.
  constexpr int kWidth = 32, kHeight = 18;
  std::vector<uint32_t> target(kWidth * kHeight, 0);
  TPLImage image{TPL_FORMAT_BGRA, kWidth, kHeight, kWidth * 4, 32, reinterpret_cast<uint8_t*>(target.data())};
  const uint32_t red = 0xFF0000FFu;  // R,G,B,A
  ASSERT_EQ(info->RenderSceneImage(1, &image, &red), 1);
  const uint32_t barPixel = 0xFFFF0000u, picturePixel = 0xFF00FF00u;  // as B,G,R,A bytes
  for (int y : {0, kHeight / 2, kHeight - 1}) {
    EXPECT_EQ(target[y * kWidth + 0], barPixel) << y;
    EXPECT_EQ(target[y * kWidth + kWidth - 1], barPixel) << y;
    EXPECT_EQ(target[y * kWidth + kWidth / 2], picturePixel) << y;
  }
  EXPECT_EQ(info->RenderSceneImage(5, &image, &red), 0);
  info->Release();
}

// A picture wider than the target's frame, with a bar colour: bars above
// and below, the picture's rows centred between them (the odd row below),
// at full width; without a bar colour it fills the target.
TEST(ExportSource, APictureWiderThanItsFrameIsLetterboxed) {
  FakeProject project;
  CExportSource source(project, nullptr);
  auto* info = static_cast<PLGProjectInfo*>(source.GetInterface(PLG_INTERFACE_PROJECT_INFO));
  ASSERT_NE(info, nullptr);
  constexpr int kWidth = 32, kHeight = 18;
  const uint32_t red = 0xFF0000FFu;       // R,G,B,A
  const uint32_t barPixel = 0xFFFF0000u;  // as B,G,R,A bytes
  // The spare rows are halved, rounding down, to find the first picture row. A height of 11 leaves
  // 7: 3 above, the picture in rows 3 to 13, and 4 below. A height of 17 leaves 1, which goes
  // below, so the picture starts at row 0.
  struct Case {
    int pictureHeight;  // at the target's width of 32
    bool bars;
    int firstRow;  // the first row of the picture in the target
  } cases[] = {{11, true, 3}, {16, true, 1}, {17, true, 0}, {2, true, 8}, {11, false, 0}};
  // Takes out the one channel that differs between rows of the picture.
  auto green = [](uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); };
  for (const Case& c : cases) {
    // Must be set before RenderSceneImage, because the project reads it when it is asked for the
    // scene's picture.
    project.pictureHeight = c.pictureHeight;
    // Starts with every pixel zero, alpha included, so a probed pixel that is never written
    // matches neither a bar nor a row.
    std::vector<uint32_t> target(kWidth * kHeight, 0);
    TPLImage image{TPL_FORMAT_BGRA, kWidth, kHeight, kWidth * 4, 32, reinterpret_cast<uint8_t*>(target.data())};
    ASSERT_EQ(info->RenderSceneImage(1, &image, c.bars ? &red : nullptr), 1) << c.pictureHeight;
    for (int y = 0; y < kHeight; ++y) {
      const int row = y - c.firstRow;
      const uint32_t expected = row >= 0 && row < c.pictureHeight ? FakeProject::RowColour(row) : barPixel;
      for (int x : {0, kWidth / 2, kWidth - 1}) {
        const uint32_t pixel = target[y * kWidth + x];
        if (c.bars) {
          EXPECT_EQ(pixel, expected) << "height " << c.pictureHeight << " at " << x << ", " << y;
        } else {
          // Scaled to the whole target: no bar of any colour (black
          // neither), every pixel as a row of the picture.
          EXPECT_EQ(pixel & 0xFFFF00FFu, 0xFF000000u) << "at " << x << ", " << y;
          // The darkest row has green 40, so this rules out black, which the mask above would let
          // through.
          EXPECT_GE(green(pixel), green(FakeProject::RowColour(0))) << "at " << x << ", " << y;
        }
      }
    }
    if (!c.bars) {
      // The picture's first row at the top, its last at the bottom.
      EXPECT_LE(green(target[kWidth / 2]), green(FakeProject::RowColour(1)));
      // One row of leeway is allowed for blending while scaling: for a height of 11 the bottom
      // must reach the green of row 9, which is 112.
      EXPECT_GE(green(target[(kHeight - 1) * kWidth + kWidth / 2]), green(FakeProject::RowColour(c.pictureHeight - 2)));
    }
  }
  info->Release();
}

TEST(PluginList, RunExportLendsASourceAndReleasesTheInstanceWhateverTheExporterDoes) {
  TestPluginList list;
  FakeProject project;
  FakeProgressHost progress;
  list.SetExportHost(&project, &progress);
  ASSERT_EQ(list.AddFile(Fixture("TestPlugin.PLG").c_str(), 0), 1);
  ASSERT_EQ(list.AddFile(Fixture("ExportThrows.PLG").c_str(), 0), 1);

  // A negative index is turned down before the progress display is opened.
  EXPECT_EQ(list.RunExport(-1), 0);
  EXPECT_EQ(progress.opens, 0);

  EXPECT_EQ(list.RunExport(0), 1);
  EXPECT_EQ(progress.opens, 1);
  EXPECT_FALSE(progress.open);
  EXPECT_EQ(project.exportModes, 1);
  EXPECT_EQ(project.exportModeEnds, 1);
  // Compares the two counts with each other, so it holds however many batches the export opened,
  // as long as each was closed.
  EXPECT_EQ(project.batchesOpened, project.batchesClosed);
  EXPECT_EQ(list.Count(PLUGIN_EVENT_EXPORTER_GONE), 1);
  EXPECT_FALSE(vrtest::IsMapped("TestPlugin.PLG"));

  // The result is still 1 when the exporter throws; the failure shows only in the report. The
  // exception must not keep the exporter or its library alive.
  EXPECT_EQ(list.RunExport(1), 1);
  EXPECT_EQ(list.failures, 1);  // message 306
  EXPECT_EQ(list.Count(PLUGIN_EVENT_EXPORTER_GONE), 2);
  EXPECT_FALSE(vrtest::IsMapped("ExportThrows.PLG"));

  EXPECT_EQ(list.RunExport(7), 1);  // no instance: nothing runs, quietly

  // Being busy is the caller's concern, so this error passes through RunExport, unlike an
  // exporter's own exception, which becomes a report.
  progress.open = true;  // the application is busy
  EXPECT_THROW(list.RunExport(0), ClErrBusy);
}

// A progress model that cannot start (as a display that fails to show).
class FailingStartProgress : public RecordingProgress {
 public:
  bool Start(const char*) override { throw ClErrOutOfMemory(); }
};

TEST(PluginList, AnExportThatFailsBeforeItRunsLeavesTheApplicationIdle) {
  TestPluginList list;
  FakeProject project;
  FakeProgressHost progress;
  list.SetExportHost(&project, &progress);
  ASSERT_EQ(list.AddFile(Fixture("TestPlugin.PLG").c_str(), 0), 1);
  ASSERT_EQ(list.AddFile(Fixture("CreateThrows.PLG").c_str(), 0), 1);

  // The plug-in throws while making its exporter: reported as its failure,
  // the display closed, the library unmapped, and the next export runs.
  EXPECT_EQ(list.RunExport(1), 1);
  EXPECT_EQ(list.failures, 1);
  EXPECT_FALSE(progress.open);
  EXPECT_FALSE(progress.progress.IsActive());
  EXPECT_FALSE(vrtest::IsMapped("CreateThrows.PLG"));
  // No frame was asked for, since the failure came before there was an exporter to run.
  EXPECT_EQ(project.exportModes, 0);
  // This also proves the display was closed, as Open would otherwise throw ClErrBusy.
  EXPECT_EQ(list.RunExport(0), 1);
  EXPECT_EQ(project.exportModes, 1);
  EXPECT_FALSE(progress.open);

  // The display's model refuses to start: the error reaches the caller and
  // the display is closed all the same.
  class FailingStartHost : public FakeProgressHost {
   public:
    // Runs the base Open for its open flag and count, but hands out the model whose Start throws.
    // The failure thus comes after the display is open, when there is already something to close.
    ClProgress* Open() override {
      FakeProgressHost::Open();
      return &failing;
    }
    FailingStartProgress failing;
  } failingHost;
  list.SetExportHost(&project, &failingHost);
  EXPECT_THROW(list.RunExport(0), ClErrOutOfMemory);
  EXPECT_FALSE(failingHost.open);
  // Still 1 from the good export above: the failed start never reached a frame.
  EXPECT_EQ(project.exportModes, 1);
  EXPECT_FALSE(vrtest::IsMapped("TestPlugin.PLG"));
  // Goes back to the working display to show that the same list can still export after the error.
  list.SetExportHost(&project, &progress);
  EXPECT_EQ(list.RunExport(0), 1);
  EXPECT_EQ(project.exportModes, 2);
}
