// A trackbar bound to a double, with an optional buddy edit showing the
// number and a spin whose arrows step it. The value lies on a grid of steps
// from the minimum; a logarithmic slider spaces its positions by
// ln(distance + 1).
#pragma once

#include <vector>

#include "core/framework/dlg_binder.h"

class ClSliderBinder : public ClCtrlBinder {
 public:
  // Raises ClErrProgram for a step not above 0.
  void Init(double minimum, double maximum, double step);
  void SetRange(double minimum, double maximum, double step);
  void BindEdit(int editId, int fieldWidth, int precision);
  void BindSpin(int spinId) { m_spinId = spinId; }
  void AddTick(double value);
  void SetValue(double value);
  double GetValue() const { return m_value; }

  void SetReversed(bool reversed) { m_reversed = reversed; }
  void SetLogarithmic(bool logarithmic) { m_logarithmic = logarithmic; }
  void SetNotifyWhileTracking(bool notify) { m_notifyTracking = notify; }
  void SetSkinOption(LPARAM option) { m_skinOption = option; }

  void Enable(BOOL enable) override;
  BOOL Attach(HWND dialog, LPARAM lParam) override;
  int OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) override;
  int OnNotify(HWND dialog, NMHDR* header) override;
  virtual void OnScroll(HWND dialog, WPARAM code);
  void Load(const void* record) override;
  void Store(void* record) override;

  // Held to the range and put on the step grid; false when it was outside.
  bool Clamp(double* value) const;

 private:
  int PositionOf(double value) const;
  bool ShowsTicks() const;
  void SetTicks();
  void ShowValue();
  void Commit();

  double m_value = 0;
  double m_min = 0;
  double m_max = 0;
  double m_step = 1;
  bool m_reversed = false;
  bool m_logarithmic = false;
  std::vector<double> m_ticks;
  LPARAM m_skinOption = 0;
  HWND m_edit = nullptr;
  int m_editId = -1;
  int m_fieldWidth = 0;
  int m_precision = 0;
  int m_spinId = -1;
  HWND m_spin = nullptr;
  bool m_notifyTracking = false;
};
