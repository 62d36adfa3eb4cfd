/*
 * Runs the dialog that gives a scene an effect preset or removes its effect. OnInitDialog builds
 * the gallery, and making it calls back into LoadList and FindCurrentEffect, so the entries and
 * the preselected tile are ready when CreateGallery returns. OnOK later applies the tile selected
 * in the gallery. Gallery tiles and m_entries share one index, in which 0 stands for no effect.
 */
#include "wizard/dialogs/effects_dlg.h"

#include <algorithm>
#include <cstring>

#include "core/exception.h"
#include "core/store/store_file.h"
#include "imaging/rgb.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/drawing.h"
#include "show/scene.h"
#include "ui/classlib/dc.h"
#include "ui/tui/tui_entry_points.h"

BEGIN_MESSAGE_MAP(CEffectsDlg, CTAFDialog)
ON_MESSAGE(WM_ERASEBKGND, CEffectsDlg::OnEraseBkgnd)
END_MESSAGE_MAP()

namespace {

constexpr int kBackgroundColor = 0;
constexpr TUISTYLE kModuleStyle = 4;
constexpr int kStripTopShift = -20;
constexpr int kStripBottomShift = 40;
constexpr int kNoEffect = 0;

COLORREF Shifted(COLORREF color, int amount) {
  ClRgb rgb(color);
  rgb.Add(amount);
  return RGB(rgb.bytes[0], rgb.bytes[1], rgb.bytes[2]);
}

// A rectangle is passed as its two corner points, and the null source window means screen
// coordinates.
RECT ClientRectOf(HWND dialog, int id) {
  RECT r{};
  HWND item = ::GetDlgItem(dialog, id);
  ::GetWindowRect(item, &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The sand-glass cursor for a scope.
class WaitCursor {
 public:
  WaitCursor() : m_old(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(m_old); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR m_old;
};

}  // namespace

// A null path becomes an empty string, since std::string must not be built from a null pointer.
CEffectsDlg::CEffectsDlg(ClScene* scene, const char* listPath, CWnd* parent)
    : CTAFDialog(IDD_EFFECTS, parent), m_scene(scene), m_listPath(listPath ? listPath : ""), m_gallery(this) {}

CEffectsDlg::~CEffectsDlg() = default;

BOOL CEffectsDlg::OnInitDialog() {
  // Lasts for the whole initialisation, which reads the list and may open preset after preset to
  // find the current one.
  WaitCursor wait;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  m_initialWidth = client.right;
  m_initialHeight = client.bottom;
  // Only OK and Cancel close the dialog.
  EnableCloseButton(m_hWnd, FALSE);
  ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_PROGRAM))));
  LayoutButtons();
  CreateGallery();
  return CTAFDialog::OnInitDialog();
}

void CEffectsDlg::LayoutButtons() {
  // OK and Cancel keep the places the template gives them at the bottom
  // right, with its margins and the gap between them; the row's top is where
  // the strip under the gallery ends.
  const RECT ok = ClientRectOf(m_hWnd, IDOK), cancel = ClientRectOf(m_hWnd, IDCANCEL);
  m_buttonTop = std::min(ok.top, cancel.top);
}

void CEffectsDlg::CreateGallery() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // The template's placeholder is measured and then destroyed, and the real gallery takes over its
  // id. Its bottom edge divides the dialog: the gallery fills everything above at full width, and
  // OnEraseBkgnd paints the strip below.
  RECT area = ClientRectOf(m_hWnd, IDC_EFFECT_GALLERY);
  m_stripTop = area.bottom;
  area.left = 0;
  area.right = client.right;
  area.top = 0;
  ::DestroyWindow(::GetDlgItem(m_hWnd, IDC_EFFECT_GALLERY));
  m_gallery.Create(area, this, IDC_EFFECT_GALLERY);
}

BOOL CEffectsDlg::LoadList(const char* path) {
  // The file object lives only for this call, so FillFromNode copies names and paths into
  // m_entries instead of keeping nodes.
  CTAFStoreFile list(path, 1);
  return FillFromNode(list.GetRoot());
}

int CEffectsDlg::FindCurrentEffect() {
  if (!m_scene || !m_scene->GetEffect()) return kNoEffect;
  ClString current;
  m_scene->GetEffectName(current);
  // Starts at 1 because entry 0 means no effect, which is also the answer when nothing matches.
  // Comparing names opens each preset in turn until one fits.
  for (int i = 1; i < m_count; ++i) {
    // A preset that cannot be opened names nothing; the search goes on.
    CTAFPresetFile preset(m_entries[static_cast<size_t>(i)].path.c_str());
    ClString name;
    if (!preset.GetRoot() || !preset.GetName(name)) continue;
    if (std::strcmp(name.GetText(), current.GetText()) == 0) return i;
  }
  return kNoEffect;
}

void CEffectsDlg::OnOK() {
  const int selected = m_gallery.GetSelected();
  // The upper bound keeps the index into m_entries valid; a selection beyond the list is treated
  // like entry 0.
  if (selected == kNoEffect || selected >= m_count) {
    if (m_scene) m_scene->RemoveEffect();
  } else {
    const std::string& path = m_entries[static_cast<size_t>(selected)].path;
    CTAFPresetFile preset(path.c_str());
    // A preset that cannot be read leaves the scene's effect as it is.
    if (!preset.GetRoot()) {
      ClErrFileLoad(path.c_str()).Report(m_hWnd);
      return;
    }
    if (m_scene) m_scene->SetEffect(preset.GetRoot());
  }
  EndDialog(IDOK);
}

LRESULT CEffectsDlg::OnEraseBkgnd(WPARAM dc, LPARAM) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // Only the strip is painted, as the gallery window covers the area above it and draws its own
  // gradient.
  const RECT strip{0, m_stripTop, client.right, client.bottom};
  const COLORREF skin = TUIGetColor(kBackgroundColor, kModuleStyle);
  CDC target;
  target.Attach(reinterpret_cast<HDC>(dc));
  GradientFillRect(&target, strip, Shifted(skin, kStripTopShift), Shifted(skin, kStripBottomShift), FALSE);
  // The device context belongs to the sender of the message, so the wrapper lets go of it before
  // it is destroyed.
  target.Detach();
  // A nonzero result tells Windows that the background is done and needs no further erasing.
  return TRUE;
}
