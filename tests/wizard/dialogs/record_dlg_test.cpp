#include "wizard/dialogs/record_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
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
#include "support/driven_clock.h"
#include "support/gui_harness.h"
#include "wizard/dialogs/record_meter_geometry.h"
#include "wizard/support/private_hives.h"
#include "wizard/support/recording_ticks.h"
#include "wizard/support/voice_wave.h"

namespace fs = std::filesystem;

namespace {

using testrecord::kTickMs;
using testrecord::PressDone;
using testrecord::Recording;
using testrecord::RunTo;
using testrecord::Tick;
using testrecord::TickUntilHeard;

constexpr double kVoiceSeconds = 20;
// Whether the remembered microphone speaks (set with it).
bool g_speaking = false;

double Seconds(ClTime time) { return static_cast<double>(time.GetTicks()) / ClTime::kTicksPerSecond; }

std::string Text(UINT id) { return ClString(id).GetText(); }

struct Outcome {
  INT_PTR result = 0;
  double seconds = -1;
  std::vector<std::string> boxes;
};

class RecordDlg : public PrivateHivesTest {
 protected:
  RecordDlg() : PrivateHivesTest("record") {}

  void SetUp() override {
    PrivateHivesTest::SetUp();
    m_clock = std::make_unique<vrtest::DrivenClock>();
    m_voice = (m_root / "voice.wav").string();
    ASSERT_TRUE(testvoice::WriteWave(m_voice, kVoiceSeconds));
    m_output = (m_root / "recorded.wav").string();
  }
  void TearDown() override {
    VrSetMillisecondClockOffset(0);
    VrRemoveFakeCaptureSources();
    m_app.RemoveAllScenes();
    m_clock.reset();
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

  // Runs the dialog on the clock the test drives, its timer held: `start`
  // sees it as its loop starts and drives it; the boxes it asks get the
  // answers in turn.
  Outcome Record(const std::function<void(HWND)>& start, std::vector<int> answers) {
    Outcome outcome;
    CRecordDlg dialog(m_output.c_str(), &outcome.seconds);
    gui::OnNextModal([&](HWND window) {
      VrHoldWindowTimers(window, true);
      AnswerBoxes(answers, 0, outcome.boxes);
      start(window);
    });
    outcome.result = dialog.DoModal();
    VrSetModalLoopHook(nullptr);
    return outcome;
  }
  static void AnswerBoxes(const std::vector<int>& answers, size_t next, std::vector<std::string>& boxes) {
    if (next >= answers.size()) {
      // A box no answer was meant for is noted and closed.
      gui::OnNextModal([&boxes](HWND box) {
        boxes.push_back(uitest::BoxText(box));
        EndDialog(box, IDCANCEL);
      });
      return;
    }
    gui::OnNextModal([&answers, next, &boxes](HWND box) {
      boxes.push_back(uitest::BoxText(box));
      AnswerBoxes(answers, next + 1, boxes);
      gui::ClickControl(box, answers[next]);
    });
  }
  // Ticks until a speaking microphone has been heard, once for a silent one:
  // Done before any sound would rightly ask the quiet question.
  static bool Hear(HWND dialog) { return g_speaking ? TickUntilHeard(dialog) : Tick(dialog, kTickMs); }
  // Records until heard, then Done, as often as the answers start again.
  static void HearThenDone(HWND dialog) {
    while (IsWindow(dialog) && Recording(dialog)->IsRecording()) {
      if (!Hear(dialog)) return;
      PressDone(dialog);
    }
  }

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
  std::unique_ptr<vrtest::DrivenClock> m_clock;
  std::string m_voice;
  std::string m_output;
};

// The longest recording is the scene plus 10 s, at most 60 s; reaching it
// stops as Done (a tick short of it does not), and a recording longer than
// the scene asks whether to keep it.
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
    bool recordingBefore = false;
    const Outcome outcome = Record(
        [&c, &recordingBefore](HWND dialog) {
          if (!Hear(dialog) || !RunTo(dialog, c.limit - 0.01)) return;
          recordingBefore = Recording(dialog)->IsRecording() != FALSE;
          Tick(dialog, 10);
        },
        {IDYES});
    EXPECT_TRUE(recordingBefore);
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_NEAR(outcome.seconds, c.limit, 1e-9);
    EXPECT_EQ(outcome.boxes,
              c.longer ? std::vector<std::string>{Text(IDS_RECORDED_LONGER)} : std::vector<std::string>{});
    ExpectFedVoice();
    TearDown();
    SetUp();
  }
}

// Done after 25 s on a 20-s scene between two 1-s overlaps: the 313
// question; the answer decides the length (Retry records again, Done once
// heard: 0.2 s less the overlaps). The project's position is at the scene's
// start while recording and past its overlap afterwards.
TEST_F(RecordDlg, ALongerRecordingAsksAndNoKeepsTheSceneLength) {
  struct Case {
    std::vector<int> answers;
    double seconds;
  };
  for (const Case& c : {Case{{IDNO}, 20.0}, Case{{IDYES}, 23.0}, Case{{IDRETRY}, -1.8}}) {
    SCOPED_TRACE(c.answers[0]);
    UseMicrophone(true);
    MakeScenes({5, 20, 5}, 1.0, 1);
    ClScene* scene = m_app.GetScene(1);
    const double start = Seconds(scene->GetStart());
    scene->Release();
    const Outcome outcome = Record(
        [this, start](HWND dialog) {
          EXPECT_DOUBLE_EQ(Seconds(m_app.GetPosition()), start);
          if (!Hear(dialog) || !RunTo(dialog, 25)) return;
          PressDone(dialog);
          HearThenDone(dialog);
        },
        c.answers);
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_EQ(outcome.boxes, std::vector<std::string>{Text(IDS_RECORDED_LONGER)});
    EXPECT_NEAR(outcome.seconds, c.seconds, 1e-9);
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
    const Outcome outcome = Record([](HWND dialog) { HearThenDone(dialog); }, c.answers);
    EXPECT_EQ(outcome.result, c.result);
    ASSERT_EQ(outcome.boxes.size(), c.answers.size()) << ::testing::PrintToString(outcome.boxes);
    for (size_t i = 0; i < c.quietBoxes; ++i) EXPECT_EQ(outcome.boxes[i], Text(IDS_RECORDING_QUIET));
    if (c.answers[0] == IDYES) {
      EXPECT_EQ(outcome.boxes[1], Text(IDS_MIC_CONFIGURE));
    }
    EXPECT_EQ(fs::exists(m_output), c.kept);
    EXPECT_EQ(LoadCaptureDevice(), remembered);
    if (c.result == IDOK) {
      EXPECT_NEAR(outcome.seconds, kTickMs / 1000.0, 1e-9);  // Done at the first tick
    }
    TearDown();
    SetUp();
  }
}

// A take started again by Retry after a heard one is judged by its own
// sound: the microphone fallen silent meanwhile asks the quiet question.
TEST_F(RecordDlg, ARetriedTakeIsJudgedQuietByItsOwnSound) {
  UseMicrophone(true);
  MakeScenes({20}, 0, 0);
  const Outcome outcome = Record(
      [](HWND dialog) {
        if (!Hear(dialog) || !RunTo(dialog, 25)) return;
        // The same device (by its name), silent from the next take on.
        VrRemoveFakeCaptureSources();
        VrAddFakeCaptureSource({VR_FAKE_SILENCE, "Headset", 0, 0, nullptr});
        g_speaking = false;
        PressDone(dialog);
        HearThenDone(dialog);
      },
      {IDRETRY, IDNO});
  EXPECT_EQ(outcome.result, IDOK);
  EXPECT_EQ(outcome.boxes, (std::vector<std::string>{Text(IDS_RECORDED_LONGER), Text(IDS_RECORDING_QUIET)}));
  EXPECT_NEAR(outcome.seconds, kTickMs / 1000.0, 1e-9);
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
          if (!Hear(dialog) || !RunTo(dialog, 11)) return;
          {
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
          }
          PressDone(dialog);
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
  const Outcome outcome = Record(
      [](HWND dialog) {
        for (int tick = 0; tick < 4; ++tick)
          if (!Tick(dialog, kTickMs)) return;
        PressDone(dialog);
      },
      {});
  EXPECT_EQ(outcome.result, IDOK);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_NEAR(outcome.seconds, 0.4, 1e-9);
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
    const Outcome outcome = Record(
        [&](HWND dialog) {
          if (Hear(dialog)) VrPostKey(key.key, key.text);
        },
        {});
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
