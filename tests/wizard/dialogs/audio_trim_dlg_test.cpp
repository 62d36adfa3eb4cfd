// The Audio Trimming dialog on a real MP3 of 100 s: its strip as drawn,
// markers and cursor dragged with real mouse input, typed points, and the
// kept part played on the null sound device.
#include "wizard/dialogs/audio_trim_dlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "imaging/rgb.h"
#include "media/audio_track.h"
#include "platform/sound_decoder.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "support/sound_files.h"
#include "support/sound_sink.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/dialogs/sound_strip_commands.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr double kSourceSeconds = 100;
constexpr TUISTYLE kModuleStyle = 4;

ClTime S(double seconds) { return ClTime(seconds); }
// Undoes S by way of ticks. It serves the checks with a tolerance, since the length of an encoded
// MP3 is not exactly what went in.
double Seconds(ClTime t) { return static_cast<double>(t.GetTicks()) / ClTime::kTicksPerSecond; }

// Tones whose mix changes every few seconds: a shift of a few samples shows.
std::vector<int16_t> Melody(int frames) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / kRate;
    // The pitch climbs a semitone every 0.7 s and starts over after twelve. At 1.5 s the step is
    // 2, which gives 220 * 2^(2/12), about 247 Hz.
    const double note = 220.0 * std::pow(2.0, static_cast<int>(t / 0.7) % 12 / 12.0);
    const double v =
        0.35 * std::sin(2 * testsound::kPi * note * t) + 0.2 * std::sin(2 * testsound::kPi * 3.1 * note * t);
    // The two amplitudes add up to at most 0.55, so a sample stays within about 18022 and cannot
    // overflow 16 bits.
    s[f] = static_cast<int16_t>(std::lround(v * 32767));
  }
  return s;
}

// One MP3 is written for the whole suite and shared by its tests, so a test must not change or
// delete it. Each test has its own app object, whose soundtrack SetUp fills with that file as the
// only clip.
class AudioTrim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    Folder() = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("audio-trim-" + std::to_string(getpid()));
    fs::create_directories(Folder());
    ASSERT_TRUE(testsound::WriteMp3(Mp3(), Melody(static_cast<int>(kSourceSeconds * kRate)), 1, kRate));
  }
  static void TearDownTestSuite() { fs::remove_all(Folder()); }
  static fs::path& Folder() {
    static fs::path folder;
    return folder;
  }
  static std::string Mp3() { return (Folder() / "melody.mp3").string(); }

  void SetUp() override { m_app.GetSoundtrack()->AddClip(Mp3().c_str(), 0, nullptr, 0.0, false); }
  // A hook left behind by a test whose dialog never opened would otherwise fire in the next test.
  void TearDown() override { VrSetModalLoopHook(nullptr); }

  // Runs the dialog on `record`; `check` sees it in its loop and ends it.
  int Run(AudioTrimRecord* record, const std::function<void(CAudioTrimDlg&, HWND)>& check, WPARAM end) {
    CAudioTrimDlg dialog(record, 0);
    // Has to be set before DoModal, which does not return until the dialog ends. The hook runs
    // `check` inside the modal loop and then ends the dialog with the command `end`.
    gui::OnNextModalThen([&](HWND window) { check(dialog, window); }, end);
    return static_cast<int>(dialog.DoModal());
  }

  static void Type(HWND dialog, int id, ClTime t) {
    char text[64] = "";
    // Writes the time in the dialog's own step, so that reading the text back gives the same
    // ClTime and the tests can compare exactly.
    t.ToTimecode(text, sizeof text, ClTime(CAudioTrimDlg::kTimeStepTicks), 0);
    HWND edit = GetDlgItem(dialog, id);
    SetWindowTextA(edit, text);
    // Setting the text alone does not enter the value; the dialog takes it when the edit reports
    // losing the focus.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
  }
  static void Click(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static SIZE StripSize(HWND dialog) {
    RECT r{};
    // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
    GetClientRect(GetDlgItem(dialog, IDC_TRIM_STRIP), &r);
    return SIZE{r.right, r.bottom};
  }
  // A left-button drag through the points, as real input.
  static void Drag(HWND strip, const std::vector<POINT>& points) {
    // Needs at least one point. The whole drag is queued first and handled in order by the one
    // pump at the end, with the release at the last point.
    VrPostMouse(strip, VrMouse::Press, points[0].x, points[0].y, VK_LBUTTON);
    for (size_t i = 1; i < points.size(); ++i) VrPostMouse(strip, VrMouse::Move, points[i].x, points[i].y, VK_LBUTTON);
    VrPostMouse(strip, VrMouse::Release, points.back().x, points.back().y, VK_LBUTTON);
    VrPumpMessages();
  }

  CSlideshowApp m_app;
};

TEST_F(AudioTrim, TheStripShowsTheRulerAndTheKeptPartInTheSkinsColour) {
  AudioTrimRecord record{S(20), S(80)};
  const int result = Run(
      &record,
      [&](CAudioTrimDlg& dialog, HWND window) {
        // A reference to the view's own times, so the values read later are those after each edit
        // or drag.
        const WaveformTimes& times = dialog.GetView().GetTimes();
        ASSERT_NEAR(Seconds(times.length), kSourceSeconds, 0.1);
        // The cursor is typed out of the way of the ruler's lines.
        Type(window, IDC_TRIM_CURSOR, S(45));
        EXPECT_EQ(times.cursor, S(45));
        HWND strip = GetDlgItem(window, IDC_TRIM_STRIP);
        const SIZE size = StripSize(window);
        // Taken after the cursor is typed, so the picture shows it at 45 s, between the ruler
        // lines at 30 and 60 s.
        gui::WindowShot shot(window, "audio_trim_strip");
        const COLORREF kept = TUIGetColor(20, kModuleStyle);
        ClRgb rule(GetRValue(kept), GetGValue(kept), GetBValue(kept), 0);
        // The ruler is the kept part's colour moved by 70, lighter on a dark skin and darker on a
        // light one, so that it shows on both.
        rule.Add(rule.GetLevel() < 129 ? 70 : -70);
        const COLORREF ruleColor = RGB(rule.bytes[0], rule.bytes[1], rule.bytes[2]);
        const int row = size.cy * 6 / 10;
        std::vector<int> ruler;
        for (double t : {0.0, 30.0, 60.0, 90.0}) {
          const int x = WaveformColumn(S(t), times.length, size.cx);
          ruler.push_back(x);
          EXPECT_EQ(shot.At(strip, x, row), ruleColor) << t << " s";
        }
        const int inX = WaveformColumn(times.in, times.length, size.cx);
        const int outX = WaveformColumn(times.out, times.length, size.cx);
        const int cursorX = WaveformColumn(times.cursor, times.length, size.cx);
        // Starts and stops one column inside the two markers. Every other column in the row must
        // be the plain colour, apart from the cursor's and the ruler's.
        for (int x = inX + 1; x < outX; ++x) {
          if (x == cursorX || std::find(ruler.begin(), ruler.end(), x) != ruler.end()) continue;
          ASSERT_EQ(shot.At(strip, x, row), kept) << x;
        }
        EXPECT_NE(shot.At(strip, inX / 2, row), kept);
        EXPECT_NE(shot.At(strip, (outX + size.cx) / 2, row), kept);
      },
      IDCANCEL);
  EXPECT_EQ(result, IDCANCEL);
  // Cancel must leave the record as it was given.
  EXPECT_EQ(record.in, S(20));
  EXPECT_EQ(record.out, S(80));
}

TEST_F(AudioTrim, AnInPointTakenPastTheOutPointLeavesNothingAndOkReturnsIt) {
  // Dragged with the mouse, or typed: either way the out point comes along.
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "dragged");
    AudioTrimRecord record{S(20), S(80)};
    ClTime expected;
    const int result = Run(
        &record,
        [&](CAudioTrimDlg& dialog, HWND window) {
          const WaveformTimes& times = dialog.GetView().GetTimes();
          const SIZE size = StripSize(window);
          if (typed) {
            expected = S(90);
            // 90 s lies past the out point at 80 s, so the out point must move up to 90 s with it.
            Type(window, IDC_TRIM_IN, expected);
          } else {
            const int inX = WaveformColumn(times.in, times.length, size.cx);
            const int outX = WaveformColumn(times.out, times.length, size.cx);
            const int y = size.cy - 5;
            // Near the bottom of the strip a drag takes the in point; the cursor drags in the next
            // test run along the top. The press is 10 columns off the marker, yet the point ends
            // at the time under the pointer, without that 10 added.
            Drag(GetDlgItem(window, IDC_TRIM_STRIP), {{inX + 10, y}, {outX, y}, {outX + 30, y}});
            expected = WaveformTimeAt(outX + 30, size.cx, times.length);
          }
          EXPECT_EQ(times.in, expected);
          EXPECT_EQ(times.out, expected);
          // In and out are equal, so the kept part has a length of zero, not a negative one.
          EXPECT_EQ(dialog.GetView().PrivateTrack()->GetClipLength(0), S(0));
        },
        IDOK);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(record.in, expected);
    EXPECT_EQ(record.out, expected);
    // The show's own clip is the caller's to change.
    EXPECT_EQ(m_app.GetSoundtrack()->GetClipInPt(0), S(0));
  }
}

TEST_F(AudioTrim, ACursorDraggedNearTheInPointLandsOnItWithoutAScrub) {
  SoundModeScope nullDevice("null");
  SoundSink sink;
  AudioTrimRecord record{S(20), S(80)};
  Run(
      &record,
      [&](CAudioTrimDlg& dialog, HWND window) {
        const WaveformTimes& times = dialog.GetView().GetTimes();
        const SIZE size = StripSize(window);
        HWND strip = GetDlgItem(window, IDC_TRIM_STRIP);
        const int inX = WaveformColumn(times.in, times.length, size.cx);
        // Ends one column right of the in point. The cursor must take the in point's exact time,
        // not the time of that column.
        Drag(strip, {{inX + 2, 5}, {inX + 4, 5}, {inX - 3, 5}, {inX + 1, 5}});
        EXPECT_EQ(times.cursor, times.in);
        // Sound would arrive a little later, so the silence is judged only after messages have run
        // for a while.
        vrtest::PumpQuietSpell(std::chrono::milliseconds(400));
        EXPECT_EQ(sink.GetSize(), 0u);
        // Away from both points the cursor follows the pointer and is heard.
        Drag(strip, {{inX + 60, 5}, {inX + 70, 5}, {inX + 80, 5}});
        EXPECT_EQ(times.cursor, WaveformTimeAt(inX + 80, size.cx, times.length));
        EXPECT_TRUE(vrtest::PumpUntil([&] { return sink.GetSize() > 0; }));
      },
      IDCANCEL);
}

// Pearson's correlation of two equally long runs.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  // Subtracting the means and dividing by the spread cancels offset and loudness, so only the
  // shape of the sound counts. Both runs must be of equal length and not empty; a constant run
  // gives 0 / 0, which fails any comparison.
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(a.size());
  mb /= static_cast<double>(b.size());
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return ab / std::sqrt(aa * bb);
}

TEST_F(AudioTrim, PlayKeptPartSoundsTheFileFromTheInPointAndStopsAtTheOutPoint) {
  SoundModeScope nullDevice("null");
  SoundSink sink;
  const double in = 20, out = 26;
  AudioTrimRecord record{S(in), S(out)};
  Run(
      &record,
      [&](CAudioTrimDlg& dialog, HWND window) {
        // The kept part is 6 s long and plays in real time. Playing swaps which buttons are
        // enabled, and reaching the out point swaps them back without a click on Stop.
        Click(window, IDC_TRIM_PLAY_KEPT);
        EXPECT_TRUE(dialog.GetView().IsPlaying());
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_TRIM_PLAY_KEPT)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_TRIM_STOP)));
        // The player's end is noticed through messages, so the wait has to pump them.
        EXPECT_TRUE(vrtest::PumpUntil([&] { return !dialog.GetView().IsPlaying(); }));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_TRIM_PLAY)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_TRIM_STOP)));
        EXPECT_EQ(dialog.GetView().GetTimes().cursor, S(out));
      },
      IDOK);
  // The sink holds 16-bit stereo at the file's rate; the left channel is the file.
  const std::vector<uint8_t> bytes = sink.GetBytes();
  std::vector<double> played;
  // Four bytes make one stereo frame and the first two are the left sample, low byte first: 0x34,
  // 0x12 is 0x1234. The bound i + 3 leaves out an incomplete last frame.
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) played.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  int64_t last = -1;
  // Finds the last frame that is more than near silence, so quiet padding after the out point does
  // not count as played. Divided by the rate, it must come to about 6 s.
  for (size_t i = 0; i < played.size(); ++i)
    if (std::abs(played[i]) > 2) last = static_cast<int64_t>(i);
  EXPECT_NEAR(static_cast<double>(last) / kRate, out - in, 0.1);

  auto decoder = VrSoundDecoder::Open(Mp3().c_str());
  ASSERT_TRUE(decoder);
  // The in point as a frame: 20 * 22050 = 441000.
  ASSERT_TRUE(decoder->SeekToFrame(static_cast<int64_t>(in * kRate)));
  const size_t compared = static_cast<size_t>(2.5 * kRate);  // before the clip's fade-out
  std::vector<int16_t> decoded(compared);
  // The size is in bytes, two for each mono sample.
  ASSERT_EQ(decoder->Decode(decoded.data(), decoded.size() * 2), VrSoundDecodeResult::Ok);
  // Must hold before the range below is taken, which would otherwise run past the end of `played`.
  ASSERT_GE(played.size(), compared);
  const std::vector<double> reference(decoded.begin(), decoded.end());
  EXPECT_GE(Correlation(std::vector<double>(played.begin(), played.begin() + compared), reference), 0.99);
  EXPECT_EQ(record.in, S(in));
  EXPECT_EQ(record.out, S(out));
}

TEST_F(AudioTrim, EscapeStopsPlaybackAndLeavesTheRecord) {
  SoundModeScope nullDevice("null");
  SoundSink sink;
  AudioTrimRecord record{S(20), S(80)};
  CAudioTrimDlg dialog(&record, 0);
  // Unlike the helper used elsewhere, this hook does not end the dialog; the posted Escape has to
  // do it. The dialog object is kept here so that its view can be asked after the loop has ended.
  gui::OnNextModal([&](HWND window) {
    Click(window, IDC_TRIM_PLAY);
    EXPECT_TRUE(vrtest::PumpUntil([&] { return sink.GetSize() > 0; }));
    VrPostKey(VK_ESCAPE);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(dialog.GetView().IsPlaying());
  const size_t heard = sink.GetSize();
  // Time in which a playback still running would add to the sink.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(sink.GetSize(), heard);
  EXPECT_EQ(record.in, S(20));
  EXPECT_EQ(record.out, S(80));
}

TEST_F(AudioTrim, TheTrimCommandSetsTheShowsClipOnOkOnly) {
  ClAudioTrack* track = m_app.GetSoundtrack();
  // Cancel goes first, so its check and the OK pass both start from the untouched clip.
  for (WPARAM end : {IDCANCEL, IDOK}) {
    gui::OnNextModalThen(
        [](HWND window) {
          Type(window, IDC_TRIM_OUT, S(70));
          Type(window, IDC_TRIM_IN, S(10));
        },
        end);
    RunTrimCommand();
    EXPECT_EQ(track->GetClipInPt(0), end == IDOK ? S(10) : S(0));
    // An uncut clip ends at the file's length, which is only roughly 100 s.
    EXPECT_NEAR(Seconds(track->GetClipOutPt(0)), end == IDOK ? 70 : kSourceSeconds, 0.1);
  }
}

// The report handler captures nothing, so it counts here; the test sets it to zero before use.
int g_copyReports = 0;

TEST_F(AudioTrim, AClipWhoseCopyFailsIsToldOnceAndTheStripStillSetsThePoints) {
  // The show's clip is of a file that goes while the dialog is open.
  const fs::path gone = Folder() / "gone.mp3";
  // A copy, because the test deletes it and the other tests still need the shared file.
  fs::copy_file(Mp3(), gone, fs::copy_options::overwrite_existing);
  ClAudioTrack* track = m_app.GetSoundtrack();
  track->RemoveAll();
  track->AddClip(gone.c_str(), 0, nullptr, 0.0, false);
  g_copyReports = 0;
  ClException::SetReportHandler([](HWND, const ClException&) { ++g_copyReports; });
  AudioTrimRecord record{S(20), S(80)};
  const int result = Run(
      &record,
      [&](CAudioTrimDlg& dialog, HWND window) {
        // The dialog is already open with the clip's length known, but the view has not yet made
        // its private copy, which now fails.
        fs::remove(gone);
        // Three tries over both play buttons must give one report in all, so the failure is
        // remembered and not told again.
        for (int id : {IDC_TRIM_PLAY, IDC_TRIM_PLAY_KEPT, IDC_TRIM_PLAY}) {
          Click(window, id);
          EXPECT_FALSE(dialog.GetView().IsPlaying());
        }
        EXPECT_EQ(dialog.GetView().PrivateTrack(), nullptr);
        EXPECT_EQ(g_copyReports, 1);
        Type(window, IDC_TRIM_IN, S(10));
        EXPECT_EQ(dialog.GetView().GetTimes().in, S(10));
      },
      IDOK);
  // Handlers are shared by the whole process and would outlive this test.
  ClException::SetReportHandler(nullptr);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(record.in, S(10));
  EXPECT_EQ(record.out, S(80));
}

// The constructor itself throws, so no window or modal loop is ever started and the record stays
// unused.
TEST_F(AudioTrim, WithoutAClipTheDialogCannotBeMade) {
  m_app.GetSoundtrack()->RemoveAll();
  AudioTrimRecord record{};
  EXPECT_THROW(CAudioTrimDlg(&record, 0), ClErrProgram);
}

}  // namespace
