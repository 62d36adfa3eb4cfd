// The second step: the project's main title and its AutoStyle. While the
// page shows, the wizard's preview plays a short sample of the highlighted
// style, loaded on a worker shortly after the highlight settles; leaving the
// page applies the chosen style to the project and writes the title into the
// style's title page.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/exception.h"
#include "platform/serving_waits.h"
#include "wizard/pages/style_list_box.h"
#include "wizard/pages/wizard_page.h"

class CMainWizardDlg;
class ClStyle;

class CProjectSettingsPage : public CWizardPage {
 public:
  static constexpr UINT kHelpId = 11;
  // "jpgp" in memory order.
  static constexpr UINT_PTR kSampleTimer = 0x7067706A;
  static constexpr UINT kSampleDelayMs = 100;
  // The sample worker has loaded its style (or failed).
  static constexpr UINT WM_STYLE_SAMPLE_LOADED = WM_APP + 0x120;
  static constexpr const char kSettingsSection[] = "Settings";
  static constexpr const char kLastStyleKey[] = "LastStyle";

  CProjectSettingsPage();
  ~CProjectSettingsPage() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  // Applies the style and the title; leaving is always allowed.
  BOOL OnKillActive() override;
  // Open loads another project: the leave that follows applies nothing.
  void OnProjectOpening() override { m_skipApply = TRUE; }
  void OnBinderChanged(UINT controlId, BOOL tracking) override;

  // Ends the sample (waiting for a worker that still loads) and returns the
  // preview to the project.
  void StopStylePreview();
  void ApplyStyleOnLeave();

  CStyleListBox& GetStyleList() { return m_styles; }
  // The samples shown so far and the style file of the last one.
  int GetSamplesShown() const { return m_samplesShown; }
  const std::string& GetLastSamplePath() const { return m_lastSamplePath; }

 protected:
  LRESULT OnTimerMessage(WPARAM id, LPARAM);
  LRESULT OnSampleLoaded(WPARAM, LPARAM);

  DECLARE_MESSAGE_MAP()

 private:
  // What a worker hands back to the user-interface thread.
  struct LoadedSample {
    ClStyle* style = nullptr;
    unsigned request = 0;
    std::string path;
    std::unique_ptr<ClException> error;
  };

  CMainWizardDlg* GetWizard() const;
  void ArmSampleTimer();
  void StartSampleLoad();
  void LoadSample(std::string path, unsigned request);
  void DropLoadedSample();

  CStyleListBox m_styles;
  VrThread m_sampleThread;
  std::atomic<bool> m_sampleLoading{false};
  std::atomic<bool> m_stop{false};
  // Each highlight asks for a new sample; only the newest is shown.
  unsigned m_sampleRequest = 0;
  VrMutex m_lock;
  LoadedSample m_loaded;  // under m_lock
  int m_skipApply = FALSE;
  int m_samplesShown = 0;
  std::string m_lastSamplePath;
  BOOL m_modifiedByOthers = FALSE;
};
