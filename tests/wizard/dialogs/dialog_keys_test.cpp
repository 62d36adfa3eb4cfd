// Keys in the wizard's dialogs, typed as real input while each runs modal:
// Escape ends a dialog as its Cancel does, Enter presses its default button
// (OK).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "show/enhance_settings.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"
#include "show/title_font.h"
#include "support/gui_harness.h"
#include "wizard/dialogs/effects_dlg.h"
#include "wizard/dialogs/font_dlg.h"
#include "wizard/dialogs/image_editor/image_editor_dlg.h"
#include "wizard/support/red_eye_photo.h"

namespace {

// What a dialog that never reacts to the key ends with, after the deadline.
constexpr int kIgnored = 999;
constexpr UINT_PTR kDeadlineTimer = 0x4B45;
constexpr UINT kDeadlineMs = 30000;

void CALLBACK EndIgnored(HWND window, UINT, UINT_PTR, DWORD) {
  ::KillTimer(window, kDeadlineTimer);
  if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window))) dialog->EndDialog(kIgnored);
}

// Runs a dialog modal and types the key once it shows; its result.
INT_PTR TypeInto(CDialog& dialog, int key, const char* text) {
  gui::OnNextModal([key, text](HWND window) {
    ::SetTimer(window, kDeadlineTimer, kDeadlineMs, &EndIgnored);
    VrPostKey(key, text);
  });
  const INT_PTR result = dialog.DoModal();
  VrSetModalLoopHook(nullptr);
  return result;
}

class DialogKeys : public testshow::ShowTest {
 protected:
  void SetUp() override {
    testshow::ShowTest::SetUp();
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    RegisterEffectClasses();
    AddSolid(m_project, testshow::Seconds(5), 200, 120, 40);
    m_scene = Scene(m_project, 0);
    m_photo = redeye::Photo();
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    m_photo.Free();
    testshow::ShowTest::TearDown();
  }

  ClProject m_project;
  ClScene* m_scene = nullptr;
  ClBitmap m_photo;
  ClEnhanceSettings m_settings;
};

TEST_F(DialogKeys, EscapeCancelsAndEnterPressesOk) {
  const std::string effects = std::string(VR_BIN_DIR) + "/Presets/Effects.PBF";
  struct Entry {
    const char* name;
    std::function<std::unique_ptr<CDialog>()> make;
  };
  const Entry dialogs[] = {
      {"Font", [] { return std::make_unique<CFontDlg>(nullptr, ClTitleFont(), "Keys"); }},
      {"Effects", [&] { return std::make_unique<CEffectsDlg>(m_scene, effects.c_str(), nullptr); }},
      {"Image Editor", [&] { return std::make_unique<CImageEditorDlg>(&m_photo, &m_settings, nullptr); }},
  };
  struct Key {
    int key;
    const char* text;
    INT_PTR result;
  };
  for (const Entry& entry : dialogs) {
    for (const Key& key : {Key{VK_ESCAPE, "\x1b", IDCANCEL}, Key{VK_RETURN, "\r", IDOK}}) {
      SCOPED_TRACE(std::string(entry.name) + (key.key == VK_ESCAPE ? " Escape" : " Enter"));
      std::unique_ptr<CDialog> dialog = entry.make();
      EXPECT_EQ(TypeInto(*dialog, key.key, key.text), key.result);
    }
  }
}

}  // namespace
