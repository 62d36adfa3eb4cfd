#include "wizard/dialogs/record_dlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/string.h"
#include "core/ui_test_util.h"
#include "media/capture_settings.h"
#include "media/riff_wave_file.h"
#include "media/voice_recorder.h"
#include "platform/clock.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "show/scene.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "wizard/dialogs/record_meter_geometry.h"
#include "wizard/support/private_hives.h"
#include "wizard/support/voice_wave.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT kDoneDelayMs = 400;
// How long a test waits for a speaking microphone to be heard.
constexpr UINT kHearingPollMs = 10;
constexpr int kHearingPolls = static_cast<int>(vrtest::kPatience.count() / kHearingPollMs);
// How late a tick of the recording's timer may come on a loaded machine.
constexpr double kTickLateness = 1.0;
// Whether the remembered microphone speaks (set with it).
bool g_speaking = false;
constexpr double kVoiceSeconds = 20;

double Seconds(ClTime time) { return static_cast<double>(time.GetTicks()) / ClTime::kTicksPerSecond; }

std::string Text(UINT id) { return ClString(id).GetText(); }

struct Outcome {
  INT_PTR result = 0;
  double seconds = -1;
  std::vector<std::string> boxes;
  // How long the dialog was open: no recording outlasts it.
  double wall = 0;
};

class RecordDlg : public PrivateHivesTest {
 protected:
  RecordDlg() : PrivateHivesTest("record") {}

  void SetUp() override {
    PrivateHivesTest::SetUp();
    m_voice = (m_root / "voice.wav").string();
    ASSERT_TRUE(testvoice::WriteWave(m_voice, kVoiceSeconds));
    m_output = (m_root / "recorded.wav").string();
  }
  void TearDown() override {
    VrSetMillisecondClockOffset(0);
    VrRemoveFakeCaptureSources();
    m_app.RemoveAllScenes();
    PrivateHivesTest::TearDown();
  }

  // A microphone that speaks (the voice) or one that hears nothing,
  // remembered as the capture device.
  void UseMicrophone(bool speaking) {
    g_speaking = speaking;
    if (speaking)
      VrAddFakeCaptureSource({VR_FAKE_WAVE_FILE, "Headset", 0, 0, m_voice.c_str()});
    else
      VrAddFakeCaptureSource({VR_FAKE_SILENCE, "Quiet room", 0, 0, nullptr});
    SaveCaptureDevice(ClVoiceRecorder().GetDeviceGuid(1));
  }
  void UseTone(double amplitude) {
    g_speaking = amplitude > 0;
    VrAddFakeCaptureSource({VR_FAKE_TONE, "Tone box", 440, amplitude, nullptr});
    SaveCaptureDevice(ClVoiceRecorder().GetDeviceGuid(1));
  }

  // Scenes of these lengths, each overlapping the next by `overlap`; the
  // scene `current` is selected.
  void MakeScenes(const std::vector<double>& lengths, double overlap, int current) {
    const std::string photo = std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg";
    for (size_t i = 0; i < lengths.size(); ++i)
      m_app.InsertScene(photo.c_str(), ClTime(lengths[i]), static_cast<int>(i), nullptr);
    for (size_t i = 0; i < lengths.size(); ++i) {
      ClScene* scene = m_app.GetScene(static_cast<int>(i));
      scene->SetOverlapLength(ClTime(overlap));
      scene->Release();
    }
    m_app.LayoutScenes();
    m_app.SelectScene(current, 0);
  }

  // Runs the dialog: `start` sees it as its loop starts; the boxes it asks
  // get the answers in turn (a Retry presses Done again a moment later).
  Outcome Record(const std::function<void(HWND)>& start, std::vector<int> answers) {
    Outcome outcome;
    CRecordDlg dialog(m_output.c_str(), &outcome.seconds);
    gui::OnNextModal([&](HWND window) {
      AnswerBoxes(window, answers, 0, outcome.boxes);
      start(window);
    });
    const auto opened = std::chrono::steady_clock::now();
    outcome.result = dialog.DoModal();
    outcome.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    VrSetModalLoopHook(nullptr);
    return outcome;
  }
  static void AnswerBoxes(HWND dialog, const std::vector<int>& answers, size_t next, std::vector<std::string>& boxes) {
    if (next >= answers.size()) {
      // A box no answer was meant for is noted and closed.
      gui::OnNextModal([&boxes](HWND box) {
        boxes.push_back(uitest::BoxText(box));
        EndDialog(box, IDCANCEL);
      });
      return;
    }
    gui::OnNextModal([dialog, &answers, next, &boxes](HWND box) {
      boxes.push_back(uitest::BoxText(box));
      AnswerBoxes(dialog, answers, next + 1, boxes);
      if (answers[next] == IDRETRY) PressDoneLater(dialog);
      gui::ClickControl(box, answers[next]);
    });
  }
  static void PressDoneLater(HWND dialog) {
    gui::AfterDelay(kDoneDelayMs, [dialog] {
      WhenHeard(dialog, [dialog] { PostMessageA(dialog, WM_COMMAND, IDC_RECORD_DONE, 0); });
    });
  }
  // Runs `then` once a speaking microphone's sound has reached the dialog
  // (at once for a silent one): a loaded machine may start the capture
  // late, and Done before any sound would rightly ask the quiet question.
  static void WhenHeard(HWND dialog, std::function<void()> then, int pollsLeft = kHearingPolls) {
    auto* recording = dynamic_cast<CRecordDlg*>(CWnd::FromHandlePermanent(dialog));
    if (!g_speaking || !recording || recording->HasHeardSound() || pollsLeft == 0) {
      then();
      return;
    }
    gui::AfterDelay(kHearingPollMs, [dialog, then, pollsLeft] { WhenHeard(dialog, then, pollsLeft - 1); });
  }
  // The clock jumps ahead as if the recording had run that long.
  static void Advance(double seconds) { VrSetMillisecondClockOffset(static_cast<DWORD>(seconds * 1000)); }

  // The recorded file: 22,050 Hz mono 16-bit, the fed voice from its start.
  void ExpectFedVoice() {
    ClRiffWaveFile file;
    ASSERT_EQ(file.Open(m_output.c_str(), nullptr, WAVE_FILE_READ), S_OK);
    const WAVEFORMATEX* format = file.GetFormat();
    EXPECT_EQ(format->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format->nChannels, 1);
    EXPECT_EQ(format->nSamplesPerSec, 22050u);
    EXPECT_EQ(format->wBitsPerSample, 16);
    std::vector<int16_t> recorded(file.GetDataSize() / 2);
    ASSERT_FALSE(recorded.empty());
    UINT read = 0;
    ASSERT_EQ(file.Read(file.GetDataSize(), reinterpret_cast<BYTE*>(recorded.data()), &read), S_OK);
    const std::vector<int16_t> fed = testvoice::Samples(kVoiceSeconds);
    ASSERT_LE(recorded.size(), fed.size());
    for (size_t n = 0; n < recorded.size(); ++n) ASSERT_EQ(recorded[n], fed[n]) << "sample " << n;
  }

  CSlideshowApp m_app;
  std::string m_voice;
  std::string m_output;
};

// The longest recording is the scene plus 10 s, at most 60 s; reaching it
// stops as Done, and a recording longer than the scene asks whether to keep it.
TEST_F(RecordDlg, StopsByItselfAtTheLimitAsDone) {
  struct Case {
    double length;
    double limit;
    bool longer;
  };
  for (const Case& c : {Case{55, 60, true}, Case{20, 30, true}, Case{70, 60, false}}) {
    SCOPED_TRACE(c.length);
    UseMicrophone(true);
    MakeScenes({c.length}, 0, 0);
    const Outcome outcome = Record([&](HWND dialog) { WhenHeard(dialog, [&c] { Advance(c.limit - 0.6); }); }, {IDYES});
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_GE(outcome.seconds, c.limit);
    EXPECT_LT(outcome.seconds, c.limit + kTickLateness);
    EXPECT_EQ(outcome.boxes,
              c.longer ? std::vector<std::string>{Text(IDS_RECORDED_LONGER)} : std::vector<std::string>{});
    ExpectFedVoice();
    TearDown();
    SetUp();
  }
}

// Done after 25 s on a 20-s scene between two 1-s overlaps: the 313
// question; the answer decides the length. The project's position is at
// the scene's start while recording and past its overlap afterwards.
TEST_F(RecordDlg, ALongerRecordingAsksAndNoKeepsTheSceneLength) {
  struct Case {
    std::vector<int> answers;
    INT_PTR result;
    double low, high;
    bool timed;  // high grows by the time the dialog was open
  };
  for (const Case& c : {Case{{IDNO}, IDOK, 20.0, 20.0, false}, Case{{IDYES}, IDOK, 22.5, 23.0, true},
                        Case{{IDRETRY}, IDOK, -2.0, -2.0, true}}) {
    SCOPED_TRACE(c.answers[0]);
    UseMicrophone(true);
    MakeScenes({5, 20, 5}, 1.0, 1);
    ClScene* scene = m_app.GetScene(1);
    const double start = Seconds(scene->GetStart());
    scene->Release();
    const Outcome outcome = Record(
        [this, start](HWND dialog) {
          EXPECT_DOUBLE_EQ(Seconds(m_app.GetPosition()), start);
          Advance(25);
          PressDoneLater(dialog);
        },
        c.answers);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.boxes, std::vector<std::string>{Text(IDS_RECORDED_LONGER)});
    EXPECT_GE(outcome.seconds, c.low);
    EXPECT_LE(outcome.seconds, c.high + (c.timed ? outcome.wall : 0.0));
    EXPECT_DOUBLE_EQ(Seconds(m_app.GetPosition()), start + 1.0);
    EXPECT_TRUE(fs::exists(m_output));
    TearDown();
    SetUp();
  }
}

// A microphone that hears nothing: the 315 question after Done. Cancel
// ends the dialog once, with Cancel, and drops the file; Yes reconfigures
// (here declined at its first question), keeping the remembered device.
TEST_F(RecordDlg, ASilentRecordingOffersToReconfigure) {
  struct Case {
    std::vector<int> answers;
    INT_PTR result;
    size_t quietBoxes;
    bool kept;
  };
  for (const Case& c : {Case{{IDNO}, IDOK, 1, true}, Case{{IDCANCEL}, IDCANCEL, 1, false},
                        Case{{IDRETRY, IDNO}, IDOK, 2, true}, Case{{IDYES, IDCANCEL}, IDCANCEL, 1, false}}) {
    SCOPED_TRACE(c.answers[0]);
    UseMicrophone(false);
    const GUID remembered = LoadCaptureDevice();
    MakeScenes({20}, 0, 0);
    const Outcome outcome = Record([](HWND dialog) { PressDoneLater(dialog); }, c.answers);
    EXPECT_EQ(outcome.result, c.result);
    ASSERT_EQ(outcome.boxes.size(), c.answers.size()) << ::testing::PrintToString(outcome.boxes);
    for (size_t i = 0; i < c.quietBoxes; ++i) EXPECT_EQ(outcome.boxes[i], Text(IDS_RECORDING_QUIET));
    if (c.answers[0] == IDYES) {
      EXPECT_EQ(outcome.boxes[1], Text(IDS_MIC_CONFIGURE));
    }
    EXPECT_EQ(fs::exists(m_output), c.kept);
    EXPECT_EQ(LoadCaptureDevice(), remembered);
    if (c.result == IDOK) {
      EXPECT_LE(outcome.seconds, outcome.wall);
    }
    TearDown();
    SetUp();
  }
}

// A tone of 0.3, 0.6 and 0.9 of full scale recorded 11 s into a 20-s scene
// between two 2-s overlaps (34 s across the bar): the level meter's zones
// up to the level and its peak mark; the span bar's zones after the
// position, the recorded part before it inside the 2-pixel edges.
TEST_F(RecordDlg, TheMetersShowTheirColourZones) {
  for (double amplitude : {0.3, 0.6, 0.9}) {
    SCOPED_TRACE(amplitude);
    UseTone(amplitude);
    MakeScenes({5, 20, 5}, 2.0, 1);
    const Outcome outcome = Record(
        [amplitude](HWND dialog) {
          Advance(11);
          WhenHeard(dialog, [dialog, amplitude] {
            const std::string name = "record_meters_" + std::to_string(static_cast<int>(amplitude * 10));
            gui::WindowShot shot(dialog, name.c_str());
            HWND meter = GetDlgItem(dialog, IDC_RECORD_LEVEL);
            RECT r{};
            GetClientRect(meter, &r);
            const int w = r.right, mid = r.bottom / 2;
            auto at = [&](double x) { return shot.At(meter, static_cast<int>(x * w), mid); };
            EXPECT_EQ(at(0.25), kMeterGreen);
            EXPECT_EQ(at(0.55), amplitude > 0.55 ? kMeterYellow : kMeterBlack);
            EXPECT_EQ(at(0.8), amplitude > 0.8 ? kMeterRed : kMeterBlack);
            EXPECT_EQ(at(0.98), kMeterBlack);
            EXPECT_EQ(shot.At(meter, static_cast<int>(amplitude * w) - 1, mid), kMeterWhite);

            HWND span = GetDlgItem(dialog, IDC_RECORD_SPAN);
            GetClientRect(span, &r);
            const int sw = r.right, sh = r.bottom;
            auto x = [sw](double seconds) { return static_cast<int>(seconds / 34 * sw); };
            const COLORREF face = shot.At(span, x(1), sh / 2);
            for (COLORREF zone : {kMeterYellow, kMeterGreen, kMeterRed}) EXPECT_NE(face, zone);
            EXPECT_EQ(shot.At(span, x(6), sh / 2), face);
            EXPECT_EQ(shot.At(span, x(1), 0), kMeterYellow);
            EXPECT_EQ(shot.At(span, x(6), sh - 1), kMeterGreen);
            EXPECT_EQ(shot.At(span, x(18), sh / 2), kMeterGreen);
            EXPECT_EQ(shot.At(span, x(23), sh / 2), kMeterYellow);
            EXPECT_EQ(shot.At(span, x(30), sh / 2), kMeterRed);
            PostMessageA(dialog, WM_COMMAND, IDC_RECORD_DONE, 0);
          });
        },
        {});
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_TRUE(outcome.boxes.empty());
    TearDown();
    SetUp();
  }
}

// The millisecond clock wraps around 200 ms into the recording: the
// elapsed time goes on from where it was.
TEST_F(RecordDlg, TheElapsedTimeSurvivesTheClockWrapping) {
  UseMicrophone(true);
  MakeScenes({20}, 0, 0);
  VrSetMillisecondClockOffset(0u - timeGetTime() - 200u);
  const Outcome outcome = Record([](HWND dialog) { PressDoneLater(dialog); }, {});
  EXPECT_EQ(outcome.result, IDOK);
  EXPECT_TRUE(outcome.boxes.empty());
  // Done came 400 ms after the start, less the device's opening.
  EXPECT_GT(outcome.seconds, 0.0);
  EXPECT_LE(outcome.seconds, outcome.wall);
}

// Typed keys: Enter presses Done (the template's default button), Escape
// cancels.
TEST_F(RecordDlg, EnterIsDoneAndEscapeCancels) {
  UseMicrophone(true);
  MakeScenes({20}, 0, 0);
  struct Key {
    int key;
    const char* text;
    INT_PTR result;
  };
  for (const Key& key : {Key{VK_RETURN, "\r", IDOK}, Key{VK_ESCAPE, "\x1b", IDCANCEL}}) {
    SCOPED_TRACE(key.key);
    const Outcome outcome = Record([&](HWND dialog) { WhenHeard(dialog, [&] { VrPostKey(key.key, key.text); }); }, {});
    EXPECT_EQ(outcome.result, key.result);
    EXPECT_TRUE(outcome.boxes.empty());
    if (key.result == IDOK) {
      EXPECT_GT(outcome.seconds, 0.0);
      ExpectFedVoice();
    }
  }
}

// Without any capture device the detection still runs and says that it
// found none; given up, nothing records.
TEST_F(RecordDlg, WithoutADeviceTheDetectionSaysNoneWasFound) {
  MakeScenes({20}, 0, 0);
  for (bool remembered : {false, true}) {
    SCOPED_TRACE(remembered);
    if (remembered) SaveCaptureDevice(GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
    std::vector<std::string> boxes;
    bool detecting = false;
    gui::OnNextModal([&](HWND preface) {
      boxes.push_back(uitest::BoxText(preface));
      gui::OnNextModal([&](HWND detection) {
        detecting = GetDlgItem(detection, IDC_DETECT_STATUS) != nullptr;
        gui::OnNextModal([&](HWND none) {
          boxes.push_back(uitest::BoxText(none));
          gui::ClickControl(none, IDCANCEL);
        });
      });
      gui::ClickControl(preface, IDOK);
    });
    double seconds = -1;
    CRecordDlg dialog(m_output.c_str(), &seconds);
    VrSetModalLoopHook(nullptr);
    EXPECT_TRUE(detecting);
    EXPECT_EQ(boxes, (std::vector<std::string>{Text(IDS_MIC_CONFIGURE), Text(IDS_MIC_NONE)}));
    bool shown = false;
    VrSetModalLoopHook([&](HWND window) {
      shown = true;
      EndDialog(window, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), -1);
    VrSetModalLoopHook(nullptr);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(fs::exists(m_output));
  }
}

// A remembered device that is gone: the detection is offered; declined,
// nothing records (not even the default device).
TEST_F(RecordDlg, AGoneDeviceLeadsToDetection) {
  MakeScenes({20}, 0, 0);
  VrAddFakeCaptureSource({VR_FAKE_WAVE_FILE, "Headset", 0, 0, m_voice.c_str()});
  SaveCaptureDevice(GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
  std::string asked;
  gui::OnNextModal([&](HWND box) {
    asked = uitest::BoxText(box);
    gui::ClickControl(box, IDCANCEL);
  });
  double seconds = -1;
  CRecordDlg dialog(m_output.c_str(), &seconds);
  VrSetModalLoopHook(nullptr);
  EXPECT_EQ(asked, Text(IDS_MIC_CONFIGURE));
  EXPECT_EQ(dialog.DoModal(), -1);
}

}  // namespace
