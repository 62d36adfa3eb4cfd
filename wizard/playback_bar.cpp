/*
 * Runs the preview's transport strip: a position slider, a time text and a row of buttons.
 * OnLength and OnPosition bring the player's times in to the slider and the text; a slider change
 * goes out through OnChanged as a Seek, and a button click is sent to the parent window as a
 * command. The idle update copies the enabled and checked states from the player to the controls.
 * The layout is built in OnInitDialog, and later size messages only give it a new rectangle.
 */
#include "wizard/playback_bar.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/module.h"
#include "playback/preview_player.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/tui/tui_api.h"
#include "wizard/wizard_pictures.h"

BEGIN_MESSAGE_MAP(CPlaybackBar, CGradientDialog)
ON_MESSAGE(WM_SIZE, CPlaybackBar::OnSizeMessage)
ON_MESSAGE(WM_DESTROY, CPlaybackBar::OnDestroyMessage)
ON_MESSAGE(WM_IDLEUPDATECMDUI, CPlaybackBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {

// The slider counts in seconds, so one step is a tenth of a second.
constexpr double kSliderStep = 0.1;
constexpr int kOneSet = 1, kToggleSets = 3;
constexpr int kSecondsPerMinute = 60, kMinutesPerHour = 60;

// The transport controls the idle turn updates, in order.
constexpr UINT kUpdatedControls[] = {IDC_BAR_PLAY, IDC_BAR_POSITION, IDC_BAR_TO_START, IDC_BAR_PREVIOUS,
                                     IDC_BAR_NEXT, IDC_BAR_TO_END,   IDC_BAR_LOOP};

RECT ItemRect(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  // GetWindowRect answers in screen coordinates; the rectangle's two corners are mapped as two
  // points into the dialog's own.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

CPlaybackBar::CPlaybackBar() : CGradientDialog(IDD_PLAYBACK_BAR) { m_slider.Init(0, 0, 1.0); }

CPlaybackBar::~CPlaybackBar() {
  DetachPlayer();
  // The window goes here, while WM_DESTROY still reaches this class's message map and
  // OnDestroyMessage can detach the binders.
  if (m_hWnd) DestroyWindow();
}

BOOL CPlaybackBar::Create(CWnd* parent, UINT options) {
  m_options = options;
  // The slider joins the chain before the window is made, where the chain
  // attaches; the window's end takes it out again.
  m_slider.Bind(this, IDC_BAR_POSITION, 0);
  m_slider.Init(0, 0, kSliderStep);
  // Changes are reported during a drag as well, so OnChanged seeks while the thumb moves.
  m_slider.SetNotifyWhileTracking(true);
  Append(&m_slider);
  return CGradientDialog::Create(IDD_PLAYBACK_BAR, parent);
}

void CPlaybackBar::Place(const RECT& r) {
  ::SetWindowPos(m_hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
}

BOOL CPlaybackBar::OnInitDialog() {
  CGradientDialog::OnInitDialog();
  m_timeText[0] = '\0';  // the template's text is not one the bar set
  PutIconsOnButtons();
  LayOut();
  return TRUE;
}

void CPlaybackBar::PutIconsOnButtons() {
  HIMAGELIST icons = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_PLAYBACK_BAR), kSmallIconSize,
                                          0, kPictureMask, IMAGE_BITMAP, 0);
  if (!icons) return;
  // The second number of each entry is the button's first picture in the strip. Single-set buttons
  // take up three places and toggles six: Play starts at 6, so Next starts at 12, and Loop at 18
  // puts Close at 24. Inserting a picture shifts all the numbers after it.
  const struct {
    int id;
    WPARAM pictures;
  } buttons[] = {{IDC_BAR_TO_START, ButtonPictures(kOneSet, 0)}, {IDC_BAR_PREVIOUS, ButtonPictures(kOneSet, 3)},
                 {IDC_BAR_PLAY, ButtonPictures(kToggleSets, 6)}, {IDC_BAR_NEXT, ButtonPictures(kOneSet, 12)},
                 {IDC_BAR_TO_END, ButtonPictures(kOneSet, 15)},  {IDC_BAR_LOOP, ButtonPictures(kToggleSets, 18)},
                 {ID_CLOSE_PREVIEW, ButtonPictures(kOneSet, 24)}};
  for (const auto& b : buttons)
    SendDlgItemMessageA(m_hWnd, b.id, TUI_BM_SETIMAGELIST, b.pictures, reinterpret_cast<LPARAM>(icons));
  ImageList_Destroy(icons);
}

void CPlaybackBar::LayOut() {
  // The button positions are read before the layout moves anything, so they are still those of the
  // template. The group runs from the left of To Start to the right of Loop.
  const RECT first = ItemRect(m_hWnd, IDC_BAR_TO_START), last = ItemRect(m_hWnd, IDC_BAR_LOOP);
  const RECT buttons{first.left, first.top, last.right, first.bottom};
  // The gap above the buttons in the template also serves as the space between the parts of the
  // row.
  const int margin = buttons.top;
  m_layout.RemoveAll();
  m_layout.SetHost(this);
  auto* row = new (std::nothrow) CLayoutRow;
  // Without a row the layout has no children, and OnSizeMessage then leaves the controls where
  // they are.
  if (!row) return;
  row->SetAutoDelete(true);
  auto addWindow = [&](int id, bool stretch, int left, int right) {
    auto* item = new CLayoutWnd;
    item->SetAutoDelete(true);
    item->SetWindow(::GetDlgItem(m_hWnd, id));
    // The height is fixed for every window; only one added with stretch may change its width, and
    // that is the slider.
    item->SetFixed(!stretch, true);
    item->SetMargins(left, 0, right, 0);
    row->AddChild(item);
  };
  addWindow(IDC_BAR_POSITION, true, margin, margin);
  // A hidden time text is not added to the row, so it takes no room from the slider. The close
  // button below is treated alike.
  if (m_options & kNoTimeText)
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_BAR_TIME), SW_HIDE);
  else
    addWindow(IDC_BAR_TIME, false, 0, margin);
  auto* group = new CLayoutBox;
  group->SetAutoDelete(true);
  group->SetDesignRect(buttons.left, buttons.top, buttons.right, buttons.bottom);
  group->SetAnchors(0, 0);
  row->AddChild(group);
  if (m_options & kNoCloseButton)
    ::ShowWindow(::GetDlgItem(m_hWnd, ID_CLOSE_PREVIEW), SW_HIDE);
  else
    addWindow(ID_CLOSE_PREVIEW, false, margin, margin);
  auto spacer = [] {
    auto* item = new CLayoutItem(1, 1, false, false);
    item->SetAutoDelete(true);
    return item;
  };
  // The stretching spacers above and below the row share the spare height and keep it centred.
  m_layout.AddChild(spacer());
  m_layout.AddChild(row);
  m_layout.AddChild(spacer());
  m_layout.SetHost(this);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  m_layout.SetRect(client.left, client.top, client.right, client.bottom);
}

LRESULT CPlaybackBar::OnSizeMessage(WPARAM type, LPARAM size) {
  // The window gets size messages before LayOut has run, when there is nothing yet to place.
  if (type != SIZE_MINIMIZED && m_layout.GetChildCount() > 0) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_layout.SetRect(client.left, client.top, client.right, client.bottom);
  }
  return DefWindowProc(WM_SIZE, type, size);
}

BOOL CPlaybackBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CGradientDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // A click of a transport button is the window's that shows the bar.
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  // A non-null pHandlerInfo only asks who would handle the command, so nothing may be sent for it.
  // Update requests are not passed on either; the idle update answers those from the player.
  if (nCode != static_cast<int>(CN_COMMAND) || pHandlerInfo || !parent) return FALSE;
  ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), 0);
  return TRUE;
}

LRESULT CPlaybackBar::OnDestroyMessage(WPARAM, LPARAM) {
  // WM_DESTROY reaches the bar before its child windows are destroyed, so the binders detach while
  // their controls still exist.
  ClDlgBinderRoot::Detach();
  return DefWindowProc(WM_DESTROY, 0, 0);
}

void CPlaybackBar::OnLength(ClTime length) {
  const double seconds =
      static_cast<double>(static_cast<uint64_t>(length.GetTicks())) / static_cast<double>(ClTime::kTicksPerSecond);
  m_slider.SetRange(0, seconds, kSliderStep);
}

void CPlaybackBar::FormatTime(ClTime position, char* text, size_t size) {
  const auto seconds =
      static_cast<int32_t>(static_cast<uint64_t>(position.GetTicks()) / static_cast<uint64_t>(ClTime::kTicksPerSecond));
  const int hours = seconds / kSecondsPerMinute / kMinutesPerHour;
  const int minutes = (seconds / kSecondsPerMinute) % kMinutesPerHour;
  std::snprintf(text, size, "%2i:%02i:%02i", hours, minutes, seconds % kSecondsPerMinute);
}

void CPlaybackBar::OnPosition(ClTime position) {
  // The slider follows each position; the option and the missing window only hold back the text.
  m_slider.SetValue(static_cast<double>(position.GetTicks()) / static_cast<double>(ClTime::kTicksPerSecond));
  if (m_options & kNoTimeText || !m_hWnd) return;
  char text[kTimeTextSize] = "";
  FormatTime(position, text, sizeof text);
  // The text changes once a second; setting it again would repaint it with
  // every frame.
  if (std::strcmp(text, m_timeText) == 0) return;
  std::memcpy(m_timeText, text, sizeof text);
  SetDlgItemTextA(m_hWnd, IDC_BAR_TIME, text);
}

void CPlaybackBar::OnChanged(UINT, BOOL) {
  if (!m_player) return;
  // Adding a half before truncating rounds to the nearest tick. A product of 2999999.7 becomes
  // 3000000.2 and then 3000000, where plain truncation would land one tick early.
  const double ticks = m_slider.GetValue() * static_cast<double>(ClTime::kTicksPerSecond) + 0.5;
  m_player->Seek(ClTime(static_cast<int64_t>(std::trunc(ticks))));
}

LRESULT CPlaybackBar::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  // Without a player there is no state to ask for, and the controls keep the one they have.
  if (!m_player || !m_hWnd) return 0;
  for (UINT id : kUpdatedControls) {
    HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (!control) continue;
    CQuietCmdUI state;
    state.m_nID = id;
    state.m_pOther = control;
    const CTransportState transport = m_player->GetTransportState(id);
    state.Enable(transport.enabled);
    // Play and Loop are the two toggles, the same buttons that got toggle picture sets; the others
    // have no checked state.
    if (id == IDC_BAR_PLAY || id == IDC_BAR_LOOP) state.SetCheck(transport.checked);
  }
  return 0;
}
