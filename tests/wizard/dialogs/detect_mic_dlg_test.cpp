#include "wizard/dialogs/detect_mic_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/registry_access.h"
#include "core/string.h"
#include "core/ui_test_util.h"
#include "media/capture_settings.h"
#include "media/voice_recorder.h"
#include "platform/clock.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "support/driven_clock.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "wizard/support/private_hives.h"
#include "wizard/support/voice_wave.h"

namespace {

std::string Text(UINT id) { return ClString(id).GetText(); }

// The furthest listening tick the progress bar was moved to since the count
// was last cleared.
int g_mostTicks = 0;
WNDPROC g_progressProc = nullptr;
LRESULT CALLBACK CountTicks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PBM_SETPOS) g_mostTicks = std::max(g_mostTicks, static_cast<int>(wParam));
  return CallWindowProcA(g_progressProc, window, message, wParam, lParam);
}

// The capture devices, in order: true for one that hears the user.
using Devices = std::vector<bool>;

struct Box {
  std::string text;
  DWORD after;  // milliseconds of the clock since the listening (re)started
  int ticks;    // the listening's ticks before the box
};

struct Detection {
  INT_PTR result = 0;
  GUID guid{};
  double level = -1;
  std::vector<Box> boxes;
  std::string status;
};

// The listening as the dialog's timer gives it, on the clock the test
// drives: each tick moves the clock a timer period on, lets the devices
// capture that much and their recorders take it, then fires the timer.
// Returns once the dialog has decided and is not asked to listen again.
void Listen(HWND dialog) {
  auto* detection = dynamic_cast<CDetectMicDlg*>(CWnd::FromHandlePermanent(dialog));
  ASSERT_NE(detection, nullptr);
  VrHoldWindowTimers(dialog, true);
  auto upToDate = [detection] { return detection->HasTakenAllCaptured() != FALSE; };
  while (detection->IsRunning()) {
    const bool ticked = vrtest::PumpUntil(upToDate) && vrtest::DrivenClock::Advance(CDetectMicDlg::kListenTimerMs) &&
                        vrtest::PumpUntil(upToDate) && VrFireWindowTimer(dialog, CDetectMicDlg::kListenTimer);
    if (!ticked) {
      ADD_FAILURE() << "a listening tick could not be given";
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
  }
}

class DetectMic : public PrivateHivesTest {
 protected:
  DetectMic() : PrivateHivesTest("detect-mic") {}

  void SetUp() override {
    PrivateHivesTest::SetUp();
    m_clock = std::make_unique<vrtest::DrivenClock>();
    m_voice = (m_root / "voice.wav").string();
    ASSERT_TRUE(testvoice::WriteWave(m_voice, 10));
  }
  void TearDown() override {
    VrRemoveFakeCaptureSources();
    m_names.clear();
    m_clock.reset();
    PrivateHivesTest::TearDown();
  }

  void AddDevices(const Devices& devices) {
    int silent = 0, speaking = 0;
    for (bool hears : devices) {
      m_names.push_back(hears ? "Headset " + std::to_string(++speaking) : "Quiet room " + std::to_string(++silent));
      if (hears)
        VrAddFakeCaptureSource({VR_FAKE_WAVE_FILE, m_names.back().c_str(), 0, 0, m_voice.c_str()});
      else
        VrAddFakeCaptureSource({VR_FAKE_SILENCE, m_names.back().c_str(), 0, 0, nullptr});
    }
  }

  // Answers the preface, notes the dialog's status text, listens, and
  // answers each box in turn, timing it from the start of the listening it
  // ends.
  void Answer(int preface, std::vector<int> answers, Detection& detection) {
    m_answers = std::move(answers);
    gui::OnNextModal([this, preface, &detection](HWND box) {
      detection.boxes.push_back({uitest::BoxText(box), 0, 0});
      if (preface == IDOK)
        gui::OnNextModal([this, &detection](HWND dialog) {
          detection.status = uitest::WindowText(GetDlgItem(dialog, IDC_DETECT_STATUS));
          g_progressProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
              GetDlgItem(dialog, IDC_DETECT_PROGRESS), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountTicks)));
          AnswerBoxes(0, detection);
          Listen(dialog);
        });
      gui::ClickControl(box, preface);
    });
  }
  void AnswerBoxes(size_t next, Detection& detection) {
    m_listening = timeGetTime();
    g_mostTicks = 0;
    gui::OnNextModal([this, next, &detection](HWND box) {
      detection.boxes.push_back({uitest::BoxText(box), timeGetTime() - m_listening, g_mostTicks});
      const int answer = next < m_answers.size() ? m_answers[next] : IDCANCEL;
      if (answer == IDRETRY) AnswerBoxes(next + 1, detection);
      gui::ClickControl(box, answer);
    });
  }

  Detection Detect(const Devices& devices, int preface, std::vector<int> answers) {
    AddDevices(devices);
    Detection detection;
    Answer(preface, std::move(answers), detection);
    CDetectMicDlg dialog(&detection.guid, &detection.level);
    detection.result = dialog.DoModal();
    VrSetModalLoopHook(nullptr);
    return detection;
  }

  std::unique_ptr<vrtest::DrivenClock> m_clock;
  std::string m_voice;
  std::vector<std::string> m_names;
  std::vector<int> m_answers;
  DWORD m_listening = 0;
};

TEST_F(DetectMic, OneSpeakingDeviceIsTakenAfterListening) {
  const Detection detection = Detect({false, true, false}, IDOK, {IDOK});
  EXPECT_EQ(detection.result, IDOK);
  EXPECT_EQ(detection.status, Text(IDS_DETECTING_MICROPHONE));
  ASSERT_EQ(detection.boxes.size(), 2u);
  EXPECT_EQ(detection.boxes[0].text, Text(IDS_MIC_CONFIGURE));
  EXPECT_EQ(detection.boxes[1].text, Text(IDS_MIC_DETECTED));
  EXPECT_EQ(detection.guid, ClVoiceRecorder().GetDeviceGuid(2));
  EXPECT_GT(detection.level, 0.1);
  EXPECT_LT(detection.level, 0.6);
}

// Nobody speaking: 312 after the whole listening (22 ticks of 100 ms); two
// speaking: 311 as soon as both are heard, at the second tick (the
// recorders take sound in eighths of a second, so the first tick has none
// yet). Retry listens again.
TEST_F(DetectMic, NoneOrSeveralHeardAsksAgain) {
  struct Case {
    Devices devices;
    UINT text;
    int ticks;  // the progress bar's last position
  };
  for (const Case& c : {Case{{false, false}, IDS_MIC_NONE, CDetectMicDlg::kListenTicks + 1},
                        Case{{true, false, true}, IDS_MIC_SEVERAL, 1}}) {
    SCOPED_TRACE(c.text);
    const Detection detection = Detect(c.devices, IDOK, {IDRETRY, IDCANCEL});
    EXPECT_EQ(detection.result, IDCANCEL);
    EXPECT_EQ(detection.guid, GUID{});
    EXPECT_EQ(detection.level, 0.0);
    ASSERT_EQ(detection.boxes.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
      EXPECT_EQ(detection.boxes[i].text, Text(c.text));
      EXPECT_EQ(detection.boxes[i].ticks, c.ticks);
      EXPECT_EQ(detection.boxes[i].after, static_cast<DWORD>(c.ticks + 1) * CDetectMicDlg::kListenTimerMs);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(DetectMic, DecliningThePrefaceShowsNothingMore) {
  const Detection detection = Detect({true}, IDCANCEL, {});
  EXPECT_EQ(detection.result, -1);
  ASSERT_EQ(detection.boxes.size(), 1u);
  EXPECT_EQ(detection.boxes[0].text, Text(IDS_MIC_CONFIGURE));
}

// The status in its bold font of 25-pixel lines, whole inside its box; the
// progress bar under it; Cancel at the bottom right with the template's
// margins, clear of the bar.
TEST_F(DetectMic, TheStatusShowsWholeAndCancelKeepsItsMargins) {
  constexpr int kStatusLine = 25;  // the status font's cell height
  constexpr int kMargin = 7;       // dialog units around the controls
  AddDevices({false});
  gui::OnNextModal([&](HWND box) {
    gui::OnNextModal([&](HWND dialog) {
      VrHoldWindowTimers(dialog, true);
      HWND status = GetDlgItem(dialog, IDC_DETECT_STATUS);
      const RECT statusBox = gui::ChildRect(status), bar = gui::ChildRect(GetDlgItem(dialog, IDC_DETECT_PROGRESS));
      const RECT cancel = gui::ChildRect(GetDlgItem(dialog, IDCANCEL));
      RECT client{}, margin{kMargin, kMargin, kMargin, kMargin};
      GetClientRect(dialog, &client);
      MapDialogRect(dialog, &margin);
      gui::WindowShot shot(dialog, "detect_mic_dialog");
      // The text's lines: runs of rows with dark pixels.
      RECT inside{};
      GetClientRect(status, &inside);
      std::vector<std::pair<int, int>> lines;
      bool inLine = false;
      for (int y = 0; y < inside.bottom; ++y) {
        bool dark = false;
        for (int x = 0; x < inside.right && !dark; ++x) {
          const COLORREF p = shot.At(status, x, y);
          dark = GetRValue(p) + GetGValue(p) + GetBValue(p) < 300;
        }
        if (dark && !inLine) lines.emplace_back(y, y + 1);
        if (dark) lines.back().second = y + 1;
        inLine = dark;
      }
      ASSERT_GE(lines.size(), 2u);
      for (const auto& [top, bottom] : lines) EXPECT_LE(bottom - top, kStatusLine) << top;
      EXPECT_NEAR(lines[1].first - lines[0].first, kStatusLine, 1);
      EXPECT_GT(lines[0].second - lines[0].first, kStatusLine / 2);  // the large bold font, not the dialog's
      // The whole message fits its box: no line is cut off below.
      char text[256] = "";
      GetWindowTextA(status, text, sizeof text);
      HDC dc = GetDC(status);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(status, WM_GETFONT, 0, 0)));
      RECT needed = inside;
      DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(status, dc);
      EXPECT_LE(needed.bottom, inside.bottom) << text;
      EXPECT_LE(statusBox.bottom, bar.top);
      // Cancel: the margins to the right and bottom edges (dialog units
      // rounded apart), below the bar with room between them.
      EXPECT_NEAR(client.right - cancel.right, margin.right, 1);
      EXPECT_NEAR(client.bottom - cancel.bottom, margin.bottom, 1);
      EXPECT_GE(cancel.top - bar.bottom, margin.top / 2);
      EXPECT_NEAR(statusBox.left, margin.left, 1);
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    gui::ClickControl(box, IDOK);
  });
  GUID guid{};
  double level = 0;
  CDetectMicDlg dialog(&guid, &level);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  VrSetModalLoopHook(nullptr);
}

// Reconfiguring remembers the found device as its GUID's text; a declined
// preface or a detection given up keeps the device remembered before.
TEST_F(DetectMic, ReconfiguringRemembersOnlyAFoundDevice) {
  struct Case {
    Devices devices;
    int preface;
    std::vector<int> answers;
    bool found;
  };
  const GUID before{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  for (const Case& c : {Case{{false, true}, IDOK, {IDOK}, true}, Case{{true}, IDCANCEL, {}, false},
                        Case{{false}, IDOK, {IDCANCEL}, false}}) {
    SCOPED_TRACE(c.found);
    SaveCaptureDevice(before);
    AddDevices(c.devices);
    Detection detection;
    Answer(c.preface, c.answers, detection);
    ReconfigureMicrophone();
    VrSetModalLoopHook(nullptr);
    char stored[64] = "";
    RegReadUser(REG_SZ, "GUI\\KernelKey", "CaptureDevice", stored, sizeof stored, "");
    char expected[64] = "";
    VrGuidToText(c.found ? ClVoiceRecorder().GetDeviceGuid(2) : before, expected);
    EXPECT_STREQ(stored, expected);
    EXPECT_EQ(stored[0], '{');
    TearDown();
    SetUp();
  }
}

}  // namespace
