// The storyboard of the Import Images page on one processor, offscreen, at
// 1280 x 720 over 200 scenes: the 20 photos of ../shared/bench/make_corpus.sh
// ten times, each copy under its own name (hard links), so that every scene
// has a picture of its own as in a real show.
//
// Times are the process's processor time with its picture readers' (what
// one processor takes on an idle machine) except first_thumbnail_ms, which
// is real time.
//
// BM_StoryboardImport drops the 200 files on the empty, shown storyboard and
// counts until every scene is in and its thumbnail painted (import_ms); in
// the same run FreeImage alone decodes the same files, with the JPEG
// loader's reduced decoding, and scales each to 200 pixels on its longer side
// (freeimage_ms). import_ratio is their ratio (goal 1.25 or less);
// first_thumbnail_ms is the time from the drop to the first thumbnail painted
// (goal 500 ms or less); import_paints counts the storyboard's paints while
// the pictures came in.
//
// BM_StoryboardRepaint, BM_StoryboardWheel and BM_StoryboardClick time, over
// the 200 scenes with their thumbnails made, a full repaint, one wheel notch
// (the scroll and the uncovered strip) and a click that moves the selection,
// each from the request to the last message it left; *_of_limit is the time
// over its limit (8, 2 and 1 ms).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/standard_show.h"
#include "bench/wizard/bench_app.h"
#include "imaging/bitmap.h"
#include "imaging/free_image.h"
#include "imaging/isolated_load.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "shell/app/slideshow_app.h"
#include "show/scene.h"
#include "wizard/storyboard/scene_storyboard.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 20;
constexpr int kCopies = 10;
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kThumbnailSide = 200;
constexpr int kWheelNotch = 120;
constexpr double kRepaintLimitMs = 8.0, kWheelLimitMs = 2.0, kClickLimitMs = 1.0;
constexpr auto kThumbnailWait = std::chrono::seconds(120);

using Clock = std::chrono::steady_clock;

// The process's processor time, with its picture readers' (the pictures
// are decoded there): on one processor what an idle machine takes in real
// time, untouched by other work on a shared one.
double ProcessMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6 +
         static_cast<double>(IsolatedLoadCounts().readerMilliseconds);
}

std::string CorpusFolder() { return standardshow::CorpusFolder(VR_SOURCE_DIR); }

fs::path FilesFolder() { return fs::temp_directory_path() / ("vr_storyboard_bench_" + std::to_string(getpid())); }

// The 200 files, made once: hard links (copies where links cannot be made).
const std::vector<std::string>& ShowFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> made;
    const fs::path folder = FilesFolder();
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int copy = 0; copy < kCopies; ++copy) {
      for (int i = 0; i < kPhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%02d.jpg", i + 1);
        char copyName[48];
        std::snprintf(copyName, sizeof copyName, "c%02d_photo%02d.jpg", copy, i + 1);
        const fs::path from = fs::path(CorpusFolder()) / name, to = folder / copyName;
        std::error_code failed;
        fs::create_hard_link(from, to, failed);
        if (failed) fs::copy_file(from, to, fs::copy_options::overwrite_existing, failed);
        made.push_back(to.string());
      }
    }
    return made;
  }();
  return files;
}

// The files read once, so that neither side pays for the disk.
void WarmFiles() {
  std::vector<char> buffer(1 << 20);
  for (int i = 0; i < kPhotos; ++i) {
    std::ifstream file(ShowFiles()[static_cast<size_t>(i)], std::ios::binary);
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
    }
  }
}

// FreeImage alone: each file decoded at a reduced size and scaled to 200
// pixels on its longer side.
double FreeImageMilliseconds() {
  constexpr int kSizeHintShift = 16;
  const double start = ProcessMilliseconds();
  for (const std::string& path : ShowFiles()) {
    FIBITMAP* picture = FreeImage_Load(FIF_JPEG, path.c_str(), JPEG_ACCURATE | (kThumbnailSide << kSizeHintShift));
    if (!picture) continue;
    FIBITMAP* thumbnail = FreeImage_MakeThumbnail(picture, kThumbnailSide, FALSE);
    benchmark::DoNotOptimize(thumbnail);
    if (thumbnail) FreeImage_Unload(thumbnail);
    FreeImage_Unload(picture);
  }
  return ProcessMilliseconds() - start;
}

bool HasThumbnail(int index) {
  if (index < 0 || index >= BenchApp().GetSceneCount()) return false;
  ClScene* scene = BenchApp().GetScene(index);
  if (!scene) return false;
  const ClBitmap* thumbnail = scene->GetImageInfo();
  const bool made = thumbnail && thumbnail->HasPixels();
  scene->Release();
  return made;
}

// The storyboard, noting its paints and when it first painted a thumbnail.
class BenchStoryboard : public CSceneStoryboard {
 public:
  void DrawItem(CDC* dc, int x, int y, int index, int flags) override {
    CSceneStoryboard::DrawItem(dc, x, y, index, flags);
    if (m_firstThumbnail == Clock::time_point{} && HasThumbnail(index)) m_firstThumbnail = Clock::now();
  }
  void Draw(CDC* dc, const RECT* update) override {
    ++m_paints;
    CSceneStoryboard::Draw(dc, update);
  }
  Clock::time_point m_firstThumbnail{};
  int m_paints = 0;
};

// A shown storyboard with a 1280 x 720 client area over the project.
class ShownStoryboard {
 public:
  ShownStoryboard() {
    m_host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + 40, kHeight + 40, nullptr, nullptr,
                             nullptr, nullptr);
    m_parent.Attach(m_host);
    m_made = m_board.Create(0, WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, &m_parent, 0);
    if (!m_made) return;
    RECT client{};
    GetClientRect(m_board.m_hWnd, &client);
    // The client edge takes its share: the window grows by it.
    MoveWindow(m_board.m_hWnd, 0, 0, 2 * kWidth - client.right, 2 * kHeight - client.bottom, TRUE);
    m_board.Refresh();
    // The wheel turns the window with the focus.
    SetFocus(m_board.m_hWnd);
    VrPumpMessages();
  }
  ~ShownStoryboard() {
    if (m_board.m_hWnd) m_board.DestroyWindow();
    m_parent.Detach();
    if (m_host) DestroyWindow(m_host);
  }
  ShownStoryboard(const ShownStoryboard&) = delete;
  ShownStoryboard& operator=(const ShownStoryboard&) = delete;

  bool Made() const { return m_made; }
  BenchStoryboard& Board() { return m_board; }
  // The middle of item i's picture.
  POINT ItemPoint(int index) {
    RECT item{};
    m_board.GetItemRect(index, &item);
    return POINT{item.left + 20, item.top + 20};
  }

 private:
  HWND m_host = nullptr;
  CWnd m_parent;
  BenchStoryboard m_board;
  bool m_made = false;
};

// Pumps until every scene has its thumbnail; false after the wait.
bool WaitForThumbnails() {
  const auto until = Clock::now() + kThumbnailWait;
  for (;;) {
    bool all = true;
    for (int i = 0; i < BenchApp().GetSceneCount() && all; ++i) all = HasThumbnail(i);
    if (all) return true;
    if (Clock::now() > until) return false;
    VrPumpMessages();
    usleep(1000);
  }
}

// The project bound to its style, emptied.
void StartEmptyProject() {
  CSlideshowApp& app = BenchApp();
  app.ClProject::Clear();
  app.SetStyle(&app.GetStyleHolder());
}

// The 200 scenes inserted as the storyboard's drop inserts them.
bool MakeShow() {
  StartEmptyProject();
  CSlideshowApp& app = BenchApp();
  int index = 0;
  for (const std::string& path : ShowFiles()) app.GetStyleHolder().InsertImageFile(path.c_str(), index++, nullptr);
  return app.GetSceneCount() == kPhotos * kCopies && WaitForThumbnails();
}

bool Prepare(benchmark::State& state) {
  if (!standardshow::HaveCorpus(CorpusFolder())) {
    state.SkipWithError("no corpus: run ../shared/bench/make_corpus.sh (or set VR_BENCH_CORPUS)");
    return false;
  }
  WarmFiles();
  return true;
}

// The thread, and the threads it starts meanwhile, on the first processor;
// the application's own threads are made before, and the next benchmarks
// start from the processors the thread had.
class OneProcessor {
 public:
  OneProcessor() {
    BenchApp();
    sched_getaffinity(0, sizeof m_saved, &m_saved);
    standardshow::PinToCores(1);
  }
  ~OneProcessor() { sched_setaffinity(0, sizeof m_saved, &m_saved); }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  cpu_set_t m_saved{};
};

void BM_StoryboardImport(benchmark::State& state) {
  if (!Prepare(state)) return;
  OneProcessor pinned;
  double freeImage = 0, import = 0, firstThumbnail = 0;
  int paints = 0;
  for (auto _ : state) {
    freeImage = FreeImageMilliseconds();
    StartEmptyProject();
    ShownStoryboard shown;
    if (!shown.Made()) {
      state.SkipWithError("the storyboard was not made");
      return;
    }
    BenchStoryboard& board = shown.Board();
    board.m_paints = 0;
    const auto start = Clock::now();
    const double processStart = ProcessMilliseconds();
    const POINT at = shown.ItemPoint(0);
    if (!VrPostDrop(board.m_hWnd, at.x, at.y, ShowFiles())) {
      state.SkipWithError("the drop was not taken");
      return;
    }
    VrPumpMessages();
    if (BenchApp().GetSceneCount() != kPhotos * kCopies || !WaitForThumbnails()) {
      state.SkipWithError("the drop did not insert every picture");
      return;
    }
    UpdateWindow(board.m_hWnd);
    VrPumpMessages();
    import = ProcessMilliseconds() - processStart;
    paints = board.m_paints;
    firstThumbnail = board.m_firstThumbnail == Clock::time_point{}
                         ? std::chrono::duration<double, std::milli>(Clock::now() - start).count()
                         : std::chrono::duration<double, std::milli>(board.m_firstThumbnail - start).count();
  }
  state.counters["freeimage_ms"] = freeImage;
  state.counters["import_ms"] = import;
  state.counters["import_ratio"] = freeImage > 0 ? import / freeImage : 0;
  state.counters["first_thumbnail_ms"] = firstThumbnail;
  state.counters["import_paints"] = paints;
  BenchApp().ClProject::Clear();
  BenchApp().ReleaseStyle();
}
BENCHMARK(BM_StoryboardImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times `step` (given the round) over the shown storyboard of the 200 scenes.
template <typename Step>
void TimeStoryboard(benchmark::State& state, double limitMs, const char* name, Step step) {
  if (!Prepare(state)) return;
  OneProcessor pinned;
  if (!MakeShow()) {
    state.SkipWithError("the scenes or their thumbnails were not made");
    return;
  }
  {
    ShownStoryboard shown;
    if (!shown.Made()) {
      state.SkipWithError("the storyboard was not made");
      return;
    }
    double total = 0;
    int round = 0;
    for (auto _ : state) {
      const double start = ProcessMilliseconds();
      if (!step(shown, round++)) {
        state.SkipWithError("the step changed nothing");
        break;
      }
      total += ProcessMilliseconds() - start;
    }
    const double each = round > 0 ? total / round : 0;
    state.counters[std::string(name) + "_ms"] = each;
    state.counters[std::string(name) + "_of_limit"] = each / limitMs;
  }
  BenchApp().ClProject::Clear();
  BenchApp().ReleaseStyle();
}

void BM_StoryboardRepaint(benchmark::State& state) {
  TimeStoryboard(state, kRepaintLimitMs, "repaint", [](ShownStoryboard& shown, int) {
    const int before = shown.Board().m_paints;
    RedrawWindow(shown.Board().m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    VrPumpMessages();
    return shown.Board().m_paints > before;
  });
}
BENCHMARK(BM_StoryboardRepaint)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoryboardWheel(benchmark::State& state) {
  TimeStoryboard(state, kWheelLimitMs, "wheel", [](ShownStoryboard& shown, int round) {
    // Down one notch, then up again.
    const int before = shown.Board().m_paints;
    VrPostWheel(shown.Board().m_hWnd, kWidth / 2, kHeight / 2, round % 2 ? kWheelNotch : -kWheelNotch);
    VrPumpMessages();
    return shown.Board().m_paints > before;
  });
}
BENCHMARK(BM_StoryboardWheel)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoryboardClick(benchmark::State& state) {
  TimeStoryboard(state, kClickLimitMs, "click", [](ShownStoryboard& shown, int round) {
    // Items 1 and 2 in turn: the selection moves with every click.
    const int item = 1 + round % 2;
    const POINT at = shown.ItemPoint(item);
    HWND board = shown.Board().m_hWnd;
    VrPostMouse(board, VrMouse::Press, at.x, at.y, VK_LBUTTON);
    VrPostMouse(board, VrMouse::Release, at.x, at.y, VK_LBUTTON);
    VrPumpMessages();
    return shown.Board().IsSelected(item) != 0;
  });
}
BENCHMARK(BM_StoryboardClick)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The linked files go with the process.
struct RemoveFilesAtExit {
  ~RemoveFilesAtExit() {
    std::error_code ignored;
    fs::remove_all(FilesFolder(), ignored);
  }
} g_removeFiles;

}  // namespace
