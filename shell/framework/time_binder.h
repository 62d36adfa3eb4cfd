// A time edit bound to a ClTime, with an optional spin (one step per click)
// and slider (range 0 to 100000 over the binder's range). The text is a
// timecode whose frame duration is the step.
#pragma once

#include "core/framework/dlg_binder.h"
#include "core/time.h"

class ClTimeBinder : public ClCtrlBinder {
 public:
  static constexpr int kSliderRange = 100000;

  // Raises ClErrProgram for a step not above 0.
  void Init(ClTime step, ClTime minimum, ClTime maximum);
  void BindSpin(int spinId) { m_spinId = spinId; }
  void BindSlider(int sliderId, bool reversed);
  void SetTimecodeOption(int option) { m_timecodeOption = option; }
  void SetValue(ClTime time);
  ClTime GetValue() const { return m_time; }
  ClTime GetMinimum() const { return m_min; }
  ClTime GetMaximum() const { return m_max; }

  void Enable(BOOL enable) override;
  BOOL Attach(HWND dialog, LPARAM lParam) override;
  int OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) override;
  int OnNotify(HWND dialog, NMHDR* header) override;
  virtual void OnScroll(HWND dialog, WPARAM code);
  void Load(const void* record) override;
  void Store(void* record) override;

 private:
  ClTime ParseText() const;
  void ShowText();
  void ShowSlider();
  void Commit();

  ClTime m_time;
  int m_timecodeOption = 0;
  ClTime m_step = ClTime(ClTime::kDefaultFrameDuration);
  ClTime m_min;
  ClTime m_max;
  int m_spinId = -1;
  HWND m_spin = nullptr;
  int m_sliderId = -1;
  HWND m_slider = nullptr;
  bool m_reversed = false;
};
