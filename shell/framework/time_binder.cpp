/*
 * Keeps one time value in step with an edit, a spin and a slider. Init comes first, since it sets
 * the limits and clears the control ids; BindSpin and BindSlider then record ids that Attach turns
 * into windows. Input from the controls goes through SetValue, which clamps and redraws, and its
 * handler then reports it with Changed. Load and Store carry the value between the binder and a
 * record.
 */
#include "shell/framework/time_binder.h"

#include <algorithm>

#include "core/exception.h"

namespace {

constexpr int kEditChars = 20;
constexpr int kTimecodeChars = 64;
constexpr int kOkId = IDOK;

}  // namespace

void ClTimeBinder::Init(ClTime step, ClTime minimum, ClTime maximum) {
  if (step.GetTicks() <= 0) throw ClErrProgram();
  m_step = step;
  m_min = minimum;
  m_max = maximum;
  // One tick below the minimum, so a first SetValue with a time in the range, even the minimum,
  // differs from m_time and gets past the early return.
  m_time = ClTime(minimum.GetTicks() - 1);
  m_spinId = m_sliderId = -1;
  m_spin = m_slider = nullptr;
  m_reversed = false;
  m_timecodeOption = 0;
}

void ClTimeBinder::BindSlider(int sliderId, bool reversed) {
  m_sliderId = sliderId;
  m_reversed = reversed;
  if (m_window && m_root) {
    m_slider = Item(sliderId);
    if (m_slider) {
      ::SendMessageA(m_slider, TBM_SETRANGEMIN, FALSE, 0);
      ::SendMessageA(m_slider, TBM_SETRANGEMAX, TRUE, kSliderRange);
    }
  }
}

void ClTimeBinder::ShowText() {
  if (!m_window) return;
  char text[kTimecodeChars] = {};
  m_time.ToTimecode(text, sizeof text, m_step, m_timecodeOption);
  ::SetWindowTextA(m_window, text);
}

void ClTimeBinder::ShowSlider() {
  const int64_t range = m_max.GetTicks() - m_min.GetTicks();
  if (!m_slider || range == 0) return;
  // A reversed slider measures from the maximum. With a range of 200 ticks and a time 50 above the
  // minimum, the position is 50 * 100000 / 200 = 25000, or 75000 reversed.
  const int64_t d = m_reversed ? m_max.GetTicks() - m_time.GetTicks() : m_time.GetTicks() - m_min.GetTicks();
  ::SendMessageA(m_slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(d * kSliderRange / range));
}

void ClTimeBinder::SetValue(ClTime time) {
  if (time == m_time) return;
  m_time = std::clamp(time, m_min, m_max);
  ShowText();
  ShowSlider();
}

ClTime ClTimeBinder::ParseText() const {
  char text[kEditChars + 1] = {};
  if (m_window) ::GetWindowTextA(m_window, text, sizeof text);
  return ClTime::FromTimecode(text, m_step, m_timecodeOption);
}

void ClTimeBinder::Enable(BOOL enable) {
  ClCtrlBinder::Enable(enable);
  if (m_spin) ::EnableWindow(m_spin, enable);
}

BOOL ClTimeBinder::Attach(HWND dialog, LPARAM lParam) {
  if (!ClCtrlBinder::Attach(dialog, lParam)) return FALSE;
  if (m_spinId >= 0) {
    m_spin = ::GetDlgItem(dialog, m_spinId);
    if (m_spin) {
      ::SendMessageA(m_spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_window), 0);
      ::SendMessageA(m_spin, UDM_SETRANGE32, 0, 1);
    }
  }
  // A BindSlider call made before the window exists only stores the id, so it is repeated here to
  // find the slider and set its range.
  if (m_sliderId >= 0) BindSlider(m_sliderId, m_reversed);
  ShowText();
  ShowSlider();
  return TRUE;
}

void ClTimeBinder::OnScroll(HWND, WPARAM code) {
  const int64_t range = m_max.GetTicks() - m_min.GetTicks();
  const int64_t step = m_step.GetTicks();
  if (step == 0 || range == 0) return;
  const int64_t p = ::SendMessageA(m_slider, TBM_GETPOS, 0, 0);
  int64_t o = p * range / kSliderRange;
  // Cuts the offset down to whole steps: with range 1000, step 40 and position 12345, o is 123 and
  // becomes 120.
  o -= o % step;
  SetValue(ClTime(m_reversed ? m_max.GetTicks() - o : m_min.GetTicks() + o));
  Changed(LOWORD(code) == SB_THUMBTRACK);
}

void ClTimeBinder::Commit() {
  const ClTime typed = ParseText();
  if (typed != m_time) {
    SetValue(typed);
    Changed(FALSE);
  }
  // SetValue draws nothing for an unchanged time, so text typed in another form is replaced here.
  ShowText();
  ShowSlider();
}

int ClTimeBinder::OnCommand(HWND dialog, WPARAM wParam, LPARAM) {
  switch (HIWORD(wParam)) {
    case EN_SETFOCUS:
      ::SendMessageA(m_window, EM_SETSEL, 0, -1);
      ::SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(m_controlId), 0);
      break;
    case EN_KILLFOCUS:
      ::SendMessageA(dialog, DM_SETDEFID, kOkId, 0);
      Commit();
      break;
    // Enter in the focused edit arrives here: EN_SETFOCUS made this control the dialog's default
    // id, which is sent with code 0.
    case 0:
      Commit();
      break;
    default:
      break;
  }
  return TRUE;
}

int ClTimeBinder::OnNotify(HWND, NMHDR* header) {
  if (!header || static_cast<int>(header->code) != UDN_DELTAPOS) return 0;
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  // What is typed counts, held to the range.
  m_time = std::clamp(ParseText(), m_min, m_max);
  // SetValue clamps a last partial step: from 80 with step 40 and maximum 100, it stops at 100.
  if (change->iDelta <= 0 && m_time > m_min)
    SetValue(m_time - m_step);
  else if (change->iDelta > 0 && m_time < m_max)
    SetValue(m_time + m_step);
  ShowText();
  ShowSlider();
  Changed(FALSE);
  return TRUE;
}

int ClTimeBinder::OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_HSCROLL || message == WM_VSCROLL) && m_slider && reinterpret_cast<HWND>(lParam) == m_slider) {
    OnScroll(dialog, wParam);
    return TRUE;
  }
  if (message == WM_NOTIFY && m_spinId >= 0 && static_cast<int>(LOWORD(wParam)) == m_spinId)
    return OnNotify(dialog, reinterpret_cast<NMHDR*>(lParam));
  return ClCtrlBinder::OnMessage(dialog, message, wParam, lParam);
}

void ClTimeBinder::Load(const void* record) {
  if (record) SetValue(*At<ClTime>(record));
  ClCtrlBinder::Load(record);
}

void ClTimeBinder::Store(void* record) {
  if (record) *At<ClTime>(record) = m_time;
  ClCtrlBinder::Store(record);
}
