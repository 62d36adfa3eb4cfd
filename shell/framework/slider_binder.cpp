/*
 * Keeps one double, m_value, in step with a trackbar, an edit and a spin. OnMessage sorts the
 * dialog's messages: scrolling works the value out from the bar, while typed numbers and spin
 * clicks go through SetValue, which clamps the value and shows it. Init resets the flags and the
 * control ids, so the Set and Bind calls must follow it; Attach then finds the controls and
 * applies the range and the value to them.
 */
#include "shell/framework/slider_binder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/exception.h"

namespace {

constexpr double kLogScale = 10000;  // positions per unit of ln(distance + 1)
constexpr int kEditChars = 20;       // read of a typed number
constexpr UINT kSkinOptionMessage = WM_USER + 100;
constexpr int kOkId = IDOK;

// "%*.*f" in the classic locale, whatever the program's locale is.
std::string FormatNumber(double value, int width, int precision) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
  std::string text(digits, result.ptr);
  // 2.5 with width 6 and precision 1 becomes three spaces and "2.5"; a longer number is not cut.
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// atof in the classic locale: the leading number, 0 when there is none.
double ParseNumber(const std::string& text) {
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos) return 0;
  // std::from_chars accepts a minus sign but no plus, so a plus is stepped over first.
  if (text[at] == '+') ++at;
  double value = 0;
  const auto result = std::from_chars(text.data() + at, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0;
}

}  // namespace

void ClSliderBinder::Init(double minimum, double maximum, double step) {
  // Written as a negation so that a NaN step is refused too.
  if (!(step > 0)) throw ClErrProgram();
  m_min = minimum;
  m_max = maximum;
  m_step = step;
  // Starts outside the range, so that SetValue does not take a first value of `minimum` for
  // unchanged and skip showing it.
  m_value = minimum - 1;
  m_reversed = m_logarithmic = m_notifyTracking = false;
  m_skinOption = 0;
  m_edit = m_spin = nullptr;
  m_editId = m_spinId = -1;
  if (!m_window) return;
  ::SendMessageA(m_window, TBM_SETRANGEMIN, FALSE, 0);
  ::SendMessageA(m_window, TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>((maximum - minimum) * (1 / step)));
  if (ShowsTicks() && minimum < 0 && maximum > 0)
    ::SendMessageA(m_window, TBM_SETTIC, 0, static_cast<LPARAM>(-minimum * (1 / step) + 0.5));
}

bool ClSliderBinder::ShowsTicks() const { return m_window && !(::GetWindowLongA(m_window, GWL_STYLE) & TBS_NOTICKS); }

// With 0 to 10 by 0.5, the value 2.5 is position 5, or 15 when reversed (7.5 / 0.5). Logarithmic,
// a distance of 9 is ln(10) * 10000, rounded to 23026. Adding 0.5 before the cast rounds to the
// nearest position.
int ClSliderBinder::PositionOf(double value) const {
  const double d = m_reversed ? m_max - value : value - m_min;
  const double position = m_logarithmic ? std::log(d + 1) * kLogScale : d / m_step;
  return static_cast<int>(position + 0.5);
}

void ClSliderBinder::SetTicks() {
  if (!ShowsTicks()) return;
  ::SendMessageA(m_window, TBM_CLEARTICS, FALSE, 0);
  // Ticks added by AddTick replace the automatic one at zero, which needs a range that spans zero.
  if (!m_ticks.empty()) {
    for (double tick : m_ticks) ::SendMessageA(m_window, TBM_SETTIC, 0, PositionOf(tick));
  } else if (m_min < 0 && m_max > 0) {
    ::SendMessageA(m_window, TBM_SETTIC, 0, PositionOf(0));
  }
  ::InvalidateRect(m_window, nullptr, FALSE);
}

void ClSliderBinder::SetRange(double minimum, double maximum, double step) {
  if (!(step > 0)) throw ClErrProgram();
  m_min = minimum;
  m_max = maximum;
  m_step = step;
  if (m_window) {
    ::SendMessageA(m_window, TBM_SETRANGEMIN, FALSE, 0);
    // Uses the same formula as PositionOf, so that the maximum falls on the bar's last position.
    const LPARAM top = m_logarithmic ? static_cast<LPARAM>(std::log(maximum - minimum + 1) * kLogScale + 0.5)
                                     : static_cast<LPARAM>((maximum - minimum) / step);
    ::SendMessageA(m_window, TBM_SETRANGEMAX, TRUE, top);
    // Ticks are held by the bar as positions, which a new range or step makes stale.
    SetTicks();
    if (m_skinOption) ::SendMessageA(m_window, kSkinOptionMessage, 0, m_skinOption);
  }
  // The old value may lie outside the new range or off the new grid; it is moved and shown without
  // a call to Changed.
  double value = m_value;
  Clamp(&value);
  if (value != m_value) {
    m_value = value;
    ShowValue();
  }
}

void ClSliderBinder::BindEdit(int editId, int fieldWidth, int precision) {
  m_editId = editId;
  m_fieldWidth = fieldWidth;
  m_precision = precision;
  m_edit = Item(editId);
}

void ClSliderBinder::AddTick(double value) {
  m_ticks.push_back(value);
  SetTicks();
}

// With 0 to 10 by 0.5, 2.7 becomes trunc(5.4 + 0.5) = 5 steps, so 2.5, and returns true: moving to
// the grid does not count as outside. 12 becomes 10 and returns false.
bool ClSliderBinder::Clamp(double* value) const {
  bool inside = true;
  if (*value < m_min) {
    *value = m_min;
    inside = false;
  } else if (*value > m_max) {
    *value = m_max;
    inside = false;
  }
  *value = m_min + m_step * std::trunc((*value - m_min) / m_step + 0.5);
  return inside;
}

void ClSliderBinder::ShowValue() {
  if (m_window) ::SendMessageA(m_window, TBM_SETPOS, TRUE, PositionOf(m_value));
  if (m_edit) {
    ::SetWindowTextA(m_edit, FormatNumber(m_value, m_fieldWidth, m_precision).c_str());
    ::SendMessageA(m_edit, EM_SETSEL, 0, -1);
  }
}

void ClSliderBinder::SetValue(double value) {
  if (value == m_value) return;
  Clamp(&value);
  m_value = value;
  ShowValue();
}

void ClSliderBinder::Enable(BOOL enable) {
  ClCtrlBinder::Enable(enable);
  if (m_edit) ::EnableWindow(m_edit, enable);
  if (m_spin) ::EnableWindow(m_spin, enable);
}

BOOL ClSliderBinder::Attach(HWND dialog, LPARAM lParam) {
  if (!ClCtrlBinder::Attach(dialog, lParam)) return FALSE;
  if (!m_edit && m_editId >= 0) m_edit = ::GetDlgItem(dialog, m_editId);
  if (m_spinId >= 0) {
    m_spin = ::GetDlgItem(dialog, m_spinId);
    // The spin's own range is nominal, since OnNotify looks only at the sign of the change.
    if (m_spin && m_edit) {
      ::SendMessageA(m_spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_edit), 0);
      ::SendMessageA(m_spin, UDM_SETRANGE32, 0, 1);
    }
  }
  SetRange(m_min, m_max, m_step);
  // SetRange shows the value only when it had to move it, so it is shown here in either case.
  ShowValue();
  return TRUE;
}

void ClSliderBinder::OnScroll(HWND, WPARAM code) {
  const int scroll = LOWORD(code);
  // One position of a logarithmic bar is a tiny change of value, so an arrow key steps the value
  // itself and the bar is then moved to match.
  if (m_logarithmic && (scroll == SB_LINEUP || scroll == SB_LINEDOWN)) {
    // Line down means a higher position, which is a lower value on a reversed slider.
    const bool up = (scroll == SB_LINEDOWN) != m_reversed;
    m_value = std::clamp(m_value + (up ? m_step : -m_step), m_min, m_max);
    ::SendMessageA(m_window, TBM_SETPOS, TRUE, PositionOf(m_value));
  } else {
    const int p = static_cast<int>(::SendMessageA(m_window, TBM_GETPOS, 0, 0));
    // Undoes PositionOf: position 23026 gives exp(2.3026) - 1, about 9.0001, which the rounding
    // puts back on 9 for a step of 1.
    const double o = m_logarithmic ? m_step * std::trunc((std::exp(p / kLogScale) - 1) / m_step + 0.5) : p * m_step;
    m_value = m_reversed ? m_max - o : m_min + o;
  }
  if (m_edit) {
    ::SetWindowTextA(m_edit, FormatNumber(m_value, m_fieldWidth, m_precision).c_str());
    ::SendMessageA(m_edit, EM_SETSEL, 0, -1);
  }
  // The edit follows the thumb during a drag, but Changed waits for the release unless
  // m_notifyTracking is set.
  if (scroll != SB_THUMBTRACK || m_notifyTracking) Changed(scroll == SB_THUMBTRACK);
}

void ClSliderBinder::Commit() {
  char text[kEditChars + 1] = {};
  ::GetWindowTextA(m_edit, text, sizeof text);
  double value = ParseNumber(text);
  Clamp(&value);
  if (value != m_value) {
    SetValue(value);
    Changed(FALSE);
  } else {
    // The text may differ though the value does not: 2.6 typed over 2.5 with a step of 0.5 clamps
    // to 2.5, and the edit must show that again.
    ShowValue();
  }
}

int ClSliderBinder::OnCommand(HWND dialog, WPARAM wParam, LPARAM) {
  switch (HIWORD(wParam)) {
    // While the edit has the focus it is the dialog's default id, so Enter commits the number
    // instead of pressing OK.
    case EN_SETFOCUS:
      ::SendMessageA(m_edit, EM_SETSEL, 0, -1);
      ::SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(m_editId), 0);
      break;
    case EN_KILLFOCUS:
      ::SendMessageA(dialog, DM_SETDEFID, kOkId, 0);
      Commit();
      break;
    case 0:  // Enter while the edit is the default button
      Commit();
      break;
    default:
      break;
  }
  return TRUE;
}

int ClSliderBinder::OnNotify(HWND, NMHDR* header) {
  if (!header || static_cast<int>(header->code) != UDN_DELTAPOS) return 0;
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  // Moves one step whatever the size of the delta; SetValue holds the result within the range.
  SetValue(change->iDelta > 0 ? m_value + m_step : m_value - m_step);
  Changed(FALSE);
  return TRUE;
}

int ClSliderBinder::OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Scroll messages carry the control's handle in lParam; those of other bars in the dialog go on
  // to the base.
  if ((message == WM_HSCROLL || message == WM_VSCROLL) && m_window && reinterpret_cast<HWND>(lParam) == m_window) {
    OnScroll(dialog, wParam);
    return TRUE;
  }
  if (message == WM_NOTIFY && m_spinId >= 0 && static_cast<int>(LOWORD(wParam)) == m_spinId)
    return OnNotify(dialog, reinterpret_cast<NMHDR*>(lParam));
  if (message == WM_COMMAND && m_editId >= 0 && static_cast<int>(LOWORD(wParam)) == m_editId) {
    OnCommand(dialog, wParam, lParam);
    // The message goes on along the chain as well.
    const int passed = ClCtrlBinder::OnMessage(dialog, message, wParam, lParam);
    return passed ? passed : TRUE;
  }
  return ClCtrlBinder::OnMessage(dialog, message, wParam, lParam);
}

void ClSliderBinder::Load(const void* record) {
  if (record) SetValue(*At<double>(record));
  ClCtrlBinder::Load(record);
}

void ClSliderBinder::Store(void* record) {
  if (record) *At<double>(record) = m_value;
  ClCtrlBinder::Store(record);
}
