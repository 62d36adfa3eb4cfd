/*
 * Routes dialog messages through the binder chain before the framework, and stores the bound
 * record on OK. The gradient dialog adds a background shaded from a lighter to a darker variant of
 * the skin colour.
 */
#include "wizard/binder_dialog.h"

#include <algorithm>

#include "shell/framework/drawing.h"
#include "ui/classlib/dc.h"
#include "ui/tui/tui_entry_points.h"

BEGIN_MESSAGE_MAP(CGradientDialog, CBinderDialog)
ON_MESSAGE(WM_ERASEBKGND, CGradientDialog::OnEraseBkgnd)
END_MESSAGE_MAP()

namespace {

constexpr int kGradientShift = 40;
constexpr int kDialogColorIndex = 0;
constexpr TUISTYLE kModuleStyle = 4;  // the module object's skin style

COLORREF Shifted(COLORREF color, int amount) {
  // The sum is clamped as an int before narrowing, since a BYTE would wrap: 230 + 40 gives 255,
  // and 20 - 40 gives 0.
  auto channel = [amount](int value) { return static_cast<BYTE>(std::clamp(value + amount, 0, 255)); };
  return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

}  // namespace

LRESULT CBinderDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // A chain that refuses keeps the dialog's own initialisation from running.
    if (!AttachAndLoad(m_hWnd, lParam)) return 0;
    return CTAFDialog::WindowProc(message, wParam, lParam);
  }
  // A message the chain handles ends here with 1, and the framework does not see it.
  if (ClDlgBinderRoot::OnMessage(m_hWnd, message, wParam, lParam)) return 1;
  return CTAFDialog::WindowProc(message, wParam, lParam);
}

void CBinderDialog::OnOK() {
  // If UpdateData fails, the dialog stays open and nothing is stored.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
  if (GetRecord()) StoreRecord();
}

void GradientColorsFor(COLORREF skin, COLORREF* top, COLORREF* bottom) {
  *top = Shifted(skin, kGradientShift);
  *bottom = Shifted(skin, -kGradientShift);
}

LRESULT CGradientDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The gradient covers the whole client area, so nothing needs painting
  // under it first.
  if (message == WM_INITDIALOG) ::VrSetWindowOpaque(m_hWnd, TRUE);
  return CBinderDialog::WindowProc(message, wParam, lParam);
}

LRESULT CGradientDialog::OnEraseBkgnd(WPARAM dc, LPARAM) {
  COLORREF top, bottom;
  GradientColorsFor(TUIGetColor(kDialogColorIndex, kModuleStyle), &top, &bottom);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  CDC target;
  // The DC is only borrowed for the message; Detach releases it before target is destroyed.
  target.Attach(reinterpret_cast<HDC>(dc));
  GradientFillRect(&target, client, top, bottom, FALSE);
  target.Detach();
  // TRUE tells Windows that the background is already erased.
  return TRUE;
}
