// The "Audio Trimming" dialog: sets the in and out points of the show's
// current soundtrack clip on a strip of its whole source, with playback from
// the cursor or of the kept part alone. It plays a private copy of the clip
// and returns the two times in the caller's record; the show's soundtrack
// is left as it is.
#pragma once

#include "core/time.h"
#include "shell/framework/time_binder.h"
#include "wizard/binder_dialog.h"
#include "wizard/dialogs/waveform_view.h"

// The caller's record: the clip's in and out points (out 0: its source's end).
struct AudioTrimRecord {
  ClTime in;
  ClTime out;
};

class CCmdUI;

class CAudioTrimDlg : public CGradientDialog {
 public:
  // A hundredth of a second: the fields' step and timecode frame.
  static constexpr int64_t kTimeStepTicks = 270000;

  // captionId 0 keeps the template's caption. ClErrProgram when the show's
  // soundtrack has no clip.
  CAudioTrimDlg(AudioTrimRecord* record, UINT captionId);
  ~CAudioTrimDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // A typed or spun time: the cursor, in or out point takes it.
  void OnChanged(UINT controlId, BOOL tracking) override;

  const CWaveformView& GetView() const { return m_view; }
  CWaveformView& GetView() { return m_view; }

 protected:
  void OnSetIn();
  void OnSetOut();
  void OnPlay();
  void OnPlayKeptPart();
  void OnStop();
  void OnUpdatePlay(CCmdUI* state);
  void OnUpdateStop(CCmdUI* state);
  void UpdateButtons();
  void PutPicturesOnButtons();

  DECLARE_MESSAGE_MAP()

 private:
  CWaveformView m_view;
  UINT m_captionId;
  AudioTrimRecord* m_record;
  int m_clip = 0;
  ClTimeBinder m_cursor;
  ClTimeBinder m_in;
  ClTimeBinder m_out;
};
