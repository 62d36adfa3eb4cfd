/*
 * Runs the application's main window, a modal wizard of step pages. Run stores the project path
 * and enters the modal loop; OnInitDialog then arranges the button row, loads that project and
 * sees to the update check. Buttons, menu commands, timers and idle passes arrive as messages and
 * go on to the player, the preview, the pages or the help pane, with the application's busy state
 * holding many of them back. Change notifications come in through OnChange, which notes edits and
 * greys the buttons during work. ShowMessage puts a stored update message between the buttons.
 */
#include "wizard/main_wizard_dlg.h"

#include <strings.h>

#include <ctime>

#include "core/path_aliases.h"
#include "core/registry_access.h"
#include "core/store/store_file.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/progress_scope.h"
#include "shell/splash/about_dlg.h"
#include "show/change_codes.h"
#include "show/change_notifier.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/tui/tui_api.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/pages/wizard_page.h"

namespace {

// These numbers serve twice: as ids of the two message controls and as the commands their clicks
// send, which the message map takes to one handler.
constexpr UINT ID_MESSAGE_TEXT = 33030;
constexpr UINT ID_MESSAGE_ICON = 33031;
constexpr UINT ID_SHOW_UPDATE_MESSAGE = 33032;
constexpr int kRemovedItem = 33002;
constexpr int kRemoveItem = 0x1000;
constexpr int kGreyed = MF_GRAYED;

constexpr const char kNotifyClass[] = "TUIStaticNotify";
constexpr DWORD kIconStyle = 0x4000010D;
constexpr DWORD kTextStyle = 0x4000038C;
constexpr int kMessageGap = 10;
constexpr int kIconSize = 16;
constexpr int kTextOffset = 20;
constexpr COLORREF kIconMask = 0xFF00FF;
constexpr int kStripMargin = 2;
constexpr int kGradientStep = 40;
constexpr const char kDefaultVersion[] = "1.00.00.11";
constexpr DWORD kVersionSize = 40;
constexpr const char kUpgradeValue[] = "UpgradeURL";
constexpr DWORD kUpgradeLinkSize = 2048;
constexpr const char* const kMessageTypes = "Info\0Important\0";

// Skinned buttons: the picture list and the icon of the button.
constexpr UINT kButtonImageListMessage = TUI_BM_SETIMAGELIST;
constexpr UINT kButtonPictureMessage = TUI_BM_PREPAREIMAGES;
// The strip's buttons carry pictures (BS_BITMAP) at one side, which keeps
// their captions beside the pictures.
constexpr DWORD kButtonAlignBits = BS_CENTER | BS_DEFPUSHBUTTON;
constexpr DWORD kButtonLeft = BS_LEFT, kButtonRight = BS_RIGHT, kButtonBitmap = BS_BITMAP;

RECT ChildRect(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int Clamp(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

// Moves the three channels by the same amount and stops at 0 and 255, since RGB keeps one byte for
// each: 230 + 40 ends at 255 instead of wrapping to 14.
COLORREF Shift(COLORREF color, int amount) {
  return RGB(Clamp(GetRValue(color) + amount), Clamp(GetGValue(color) + amount), Clamp(GetBValue(color) + amount));
}

// Both the upgrade link and the link of an update message pass this test before they reach
// ShellExecute, which would start a program or open a file just as readily as a web page.
bool IsOpenableLink(const char* link) {
  return (strncasecmp(link, "http://", 7) == 0 || strncasecmp(link, "https://", 8) == 0) &&
         std::strlen(link) <= CMainWizardDlg::kMaxLinkLength;
}

// Gives the day in the form ReadDay returns, so that the two compare as plain numbers. tm_year
// counts from 1900 and tm_mon from 0: the values 100, 2 and 5 become 2000 * 10000 + 3 * 100 + 5 =
// 20000305.
DWORD Today() {
  constexpr DWORD kYear = 10000, kMonth = 100, kBaseYear = 1900;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (static_cast<DWORD>(local.tm_year) + kBaseYear) * kYear + static_cast<DWORD>(local.tm_mon + 1) * kMonth +
         static_cast<DWORD>(local.tm_mday);
}

std::string ReadText(CTAFStoreNode* node, const char* name) {
  const int size = node->GetValueSize(name);
  if (size <= 0 || node->GetValueType(name) != kStoreString) return {};
  // The spare byte leaves room for the ending null whether or not the stored size counts it; the
  // text is then cut at its first null.
  std::string text(static_cast<size_t>(size) + 1, '\0');
  node->GetString(name, text.data(), static_cast<DWORD>(text.size()), "");
  text.resize(std::strlen(text.c_str()));
  return text;
}

// A string value for the system's language first (Short.0407), else the
// plain name's; empty when there is neither.
std::string ReadLocalizedText(CTAFStoreNode* node, const char* name) {
  ClString text;
  return text.ReadLocalizedValue(node, name, 0) ? std::string(text) : std::string();
}

// Edits of the project: 4 to 6, 8 to 16 and 19 to 28. A new current scene
// is no edit: it is not stored, and playing changes it.
bool IsModifyingChange(int code) {
  return (code >= CHANGE_ASPECT && code <= CHANGE_BACKGROUND) ||
         (code >= CHANGE_SCENE_INSERTED && code < CHANGE_CURRENT_SCENE) ||
         (code >= CHANGE_SCENE_VOICE && code <= CHANGE_CLIP_FADES);
}

// A day as year * 10000 + month * 100 + day: a number, or its decimal text.
DWORD ReadDay(CTAFStoreNode* node, const char* name) {
  if (node->GetValueType(name) == kStoreDword) return node->GetDword(name, 0);
  const std::string text = ReadText(node, name);
  DWORD day = 0;
  for (char c : text) {
    // One character that is no digit makes the whole value 0, which ShowMessage takes as no
    // expiry; an empty text gives 0 as well.
    if (c < '0' || c > '9') return 0;
    day = day * 10 + static_cast<DWORD>(c - '0');
  }
  return day;
}

// Adapts the dialog to what the shell expects of a main window. The dialog is a member, so the
// pointer from GetWindow is good just as long as this object lives.
class CMainWizardWindow : public CAppMainWindow {
 public:
  CWnd* GetWindow() override { return &m_dialog; }
  INT_PTR Run(const char* projectPath) override { return m_dialog.Run(projectPath); }

 private:
  CMainWizardDlg m_dialog;
};

}  // namespace

std::unique_ptr<CAppMainWindow> MakeMainWizard() { return std::make_unique<CMainWizardWindow>(); }

BEGIN_MESSAGE_MAP(CMainWizardDlg, CMainWizardBase)
ON_COMMAND(ID_ABOUT, CMainWizardDlg::OnAbout)
ON_COMMAND(ID_UPGRADE, CMainWizardDlg::OnUpgrade)
ON_COMMAND(ID_CHECK_FOR_UPDATES, CMainWizardDlg::OnCheckForUpdates)
ON_UPDATE_COMMAND_UI(ID_CHECK_FOR_UPDATES, CMainWizardDlg::OnUpdateCheckForUpdates)
ON_COMMAND(ID_SHOW_UPDATE_MESSAGE, CMainWizardDlg::OnShowUpdateMessage)
ON_COMMAND(ID_MESSAGE_TEXT, CMainWizardDlg::OnMessageClicked)
ON_COMMAND(ID_MESSAGE_ICON, CMainWizardDlg::OnMessageClicked)
ON_COMMAND(ID_APP_EXIT, CMainWizardDlg::OnAppExit)
ON_COMMAND(ID_FILE_NEW, CMainWizardDlg::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, CMainWizardDlg::OnFileOpen)
ON_COMMAND(ID_FILE_SAVE, CMainWizardDlg::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, CMainWizardDlg::OnFileSaveAs)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW, CMainWizardDlg::OnUpdateFileCommand)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, CMainWizardDlg::OnUpdateFileCommand)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, CMainWizardDlg::OnUpdateFileCommand)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, CMainWizardDlg::OnUpdateFileCommand)
ON_COMMAND(CMainWizardDlg::kPreview, CMainWizardDlg::OnPreviewCommand)
ON_COMMAND(ID_CLOSE_PREVIEW, CMainWizardDlg::OnPreviewCommand)
ON_UPDATE_COMMAND_UI(CMainWizardDlg::kPreview, CMainWizardDlg::OnUpdatePreview)
ON_UPDATE_COMMAND_UI(ID_UPGRADE, CMainWizardDlg::OnUpdateUpgrade)
ON_COMMAND_RANGE(ID_PLAYER_TO_START, ID_PLAYER_LOOP, CMainWizardDlg::OnTransportCommand)
ON_MESSAGE(WM_TIMER, CMainWizardDlg::OnTimerMessage)
ON_MESSAGE(WM_PLAYER_FRAME_READY, CMainWizardDlg::OnFrameReady)
ON_MESSAGE(WM_TCARD, CMainWizardDlg::OnTCard)
ON_MESSAGE(WM_CLOSE, CMainWizardDlg::OnCloseMessage)
ON_MESSAGE(CMainWizardDlg::WM_PROJECT_MODIFIED, CMainWizardDlg::OnProjectModified)
ON_MESSAGE(WM_ERASEBKGND, CMainWizardDlg::OnEraseBackground)
ON_MESSAGE(WM_KICKIDLE, CMainWizardDlg::OnWizardKickIdle)
ON_MESSAGE(WM_DESTROY, CMainWizardDlg::OnDestroyWindow)
END_MESSAGE_MAP()

void CMainWizardDlg::CUpdateChecker::OnDone() {
  // Posted, not called, so the command is handled later by the window's own thread, whoever
  // reports the end of the check. Without a window nothing is posted.
  if (HWND window = m_dialog.GetSafeHwnd()) ::PostMessageA(window, WM_COMMAND, ID_SHOW_UPDATE_MESSAGE, 0);
}

// The button row: id, caption, options (a gap after the button).
const TabButtonEntry kButtons[] = {{IDCANCEL, IDS_WIZARD_CLOSE, 0},
                                   {kTabNext, IDS_WIZARD_NEXT, kTabButtonGap},
                                   {kTabPrevious, IDS_WIZARD_PREVIOUS, 0},
                                   {CMainWizardDlg::kPreview, IDS_WIZARD_PREVIEW, kTabButtonGap},
                                   {CMainWizardDlg::kAdvanced, IDS_WIZARD_ADVANCED, 0},
                                   {0, 0, 0}};

CMainWizardDlg::CMainWizardDlg() : m_checker(*this), m_player(CSlideshowApp::Get()) {
  m_pParentWnd = &m_desktop;
  m_player.EnablePresent();
  AddButtons(kButtons);
  AddSteps();
  char caption[64] = "";
  ClModule::LoadString(IDS_APP_TITLE, caption, sizeof caption);
  SetCaption(caption);
  if (CSlideshowApp* app = CSlideshowApp::Get()) m_helpPath = app->GetHelpPath() + ">" + kHelpWindowType;
}

// Pages go in by rising step number, because WizardStep values are used later as page indices, as
// when OnInitDialog goes to kImportStep.
void CMainWizardDlg::AddSteps() {
  for (int step = kWelcomeStep; step < kStepCount; ++step) {
    CWizardPage* page = MakeStepPage(static_cast<WizardStep>(step));
    if (page) AddPage(page, TRUE);
  }
}

// Users go before what they use: notifications and the checker, which call into this dialog, stop
// first, and the bar lets go of the player before the display is destroyed. The notify class goes
// last, as a class can be unregistered only when no window of it is left; OnDestroyWindow has
// removed those.
CMainWizardDlg::~CMainWizardDlg() {
  StopListening();
  m_checker.Stop();
  m_bar.DetachPlayer();
  m_player.DestroyDisplay();
  if (m_messageIcons) ImageList_Destroy(m_messageIcons);
  UnregisterClassA(kNotifyClass, nullptr);
}

bool CMainWizardDlg::IsBusy() { return CAppBusyState::Get().GetBusy() != CAppBusyState::kIdle; }

bool CMainWizardDlg::IsBusyLevel(int level) { return CAppBusyState::Get().GetBusy() == level; }

INT_PTR CMainWizardDlg::Run(const char* projectPath) {
  m_sidePicture = ClModule::LoadBitmap(MAKEINTRESOURCEA(IDB_WIZARD_SIDE));
  // Stored for OnInitDialog, which runs inside RunModal. An empty path means that no project is
  // opened.
  m_openPath = projectPath ? projectPath : "";
  SetSidePicture(m_sidePicture);
  const INT_PTR result = RunModal(kWizardOptions);
  if (m_sidePicture) DeleteObject(m_sidePicture);
  m_sidePicture = nullptr;
  return result;
}

BOOL CMainWizardDlg::OnInitDialog() {
  m_player.SetHostWindow(m_hWnd);
  const BOOL result = CMainWizardBase::OnInitDialog();
  LayOut();
  PutIconsOnButtons();
  VrCloseOnSignals(m_hWnd);
  if (!m_openPath.empty()) {
    ShowWindow(SW_SHOWNORMAL);
    // The step changes only with the project loaded.
    if (LoadProject(m_openPath.c_str())) SetActivePage(kImportStep, kLinkAbsolute);
  }
  // With the check switched off OnDone is called at once, so the window gets the same command as
  // after a finished check.
  if (IsUpdateCheckEnabled())
    m_checker.Start();
  else
    m_checker.OnDone();
  return result;
}

// Works out the strip between the separator and the lower window edge, which OnEraseBackground
// paints later, and then shifts two of the buttons in it.
void CMainWizardDlg::LayOut() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const RECT separator = ChildRect(m_hWnd, kTabSeparatorId);
  m_buttonStrip = RECT{separator.left, separator.bottom + kStripMargin, separator.right, client.bottom - kStripMargin};
  // Advanced goes to the strip's left edge; Preview keeps its distance.
  const RECT advanced = ChildRect(m_hWnd, kAdvanced);
  // One offset for both buttons keeps their distance: with the strip at 10 and Advanced at 30 it
  // is -20, and a Preview at 120 goes to 100.
  const int offset = m_buttonStrip.left - advanced.left;
  for (int id : {static_cast<int>(kAdvanced), static_cast<int>(kPreview)}) {
    const RECT r = ChildRect(m_hWnd, id);
    ::SetWindowPos(::GetDlgItem(m_hWnd, id), nullptr, r.left + offset, r.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CMainWizardDlg::PutIconsOnButtons() {
  HIMAGELIST icons = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_WIZARD_BUTTONS), kIconSize, 0,
                                          kIconMask, IMAGE_BITMAP, 0);
  if (!icons) return;
  struct {
    int id;
    int icon;
    DWORD align;
  } const buttons[] = {{static_cast<int>(kAdvanced), 0, kButtonLeft},
                       {kTabPrevious, 1, kButtonLeft},
                       {kTabNext, 2, kButtonRight},
                       {IDCANCEL, 3, kButtonRight}};
  for (const auto& b : buttons) {
    HWND button = ::GetDlgItem(m_hWnd, b.id);
    const LONG style = GetWindowLongA(button, GWL_STYLE);
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so clearing it drops any old side before the
    // wanted one is set.
    SetWindowLongA(button, GWL_STYLE, static_cast<LONG>((style & ~kButtonAlignBits) | b.align | kButtonBitmap));
    ::SendMessageA(button, kButtonPictureMessage, 1, 0);
    ::SendMessageA(button, kButtonImageListMessage, static_cast<WPARAM>(b.icon), reinterpret_cast<LPARAM>(icons));
  }
  ImageList_Destroy(icons);
}

BOOL CMainWizardDlg::OnButton(UINT id) {
  // While a progress dialog is open every button is ignored.
  if (IsBusyLevel(CAppBusyState::kProgressOpen)) return TRUE;
  switch (id) {
    case kAdvanced:
      OnAdvanced();
      return TRUE;
    case kPreview:
      OnPreviewCommand();
      return TRUE;
    case kTabOk:
    case kTabCancel:
      // Over the full preview Cancel (Escape) leaves it, as the bar's Close.
      if (id == kTabCancel && m_previewMode == kFullPreview)
        OnPreviewCommand();
      else
        CloseWizard(id);
      return TRUE;
    default:
      return CMainWizardBase::OnButton(id);
  }
}

void CMainWizardDlg::CloseWizard(UINT id) {
  // The question comes while the window still stands; a save that fails or
  // is cancelled keeps it open.
  if (!ConfirmSave()) return;
  DestroyHelpPane();
  CMainWizardBase::OnButton(id);
}

// Goes straight to CloseWizard instead of through OnButton, where Cancel over the full preview
// would merely leave the preview. Returning 0 without the default handling keeps the window alive
// when the user decides to stay.
LRESULT CMainWizardDlg::OnCloseMessage(WPARAM, LPARAM) {
  if (IsBusyLevel(CAppBusyState::kProgressOpen)) return 0;
  CloseWizard(kTabCancel);
  return 0;
}

void CMainWizardDlg::RefreshDecorations() {
  CMainWizardBase::RefreshDecorations();
  if (const CTUITabPage* page = GetPage(GetCurrentPage())) ShowHelpTopic(page->GetHelpId());
}

LRESULT CMainWizardDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Caught ahead of the base class for the message icon; for other controls DrawMessageIcon
  // returns false and the message goes on as usual.
  if (message == WM_DRAWITEM && lParam && DrawMessageIcon(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)))
    return TRUE;
  return CMainWizardBase::WindowProc(message, wParam, lParam);
}

void CMainWizardDlg::OnAdvanced() {
  const RECT button = ChildRect(m_hWnd, kAdvanced);
  POINT corner{button.left, button.bottom};
  ClientToScreen(m_hWnd, &corner);
  const TAFMenuItemState items[] = {{kRemovedItem, kRemoveItem}, {0, 0}};
  const UINT chosen =
      CSlideshowApp::Get()->TrackPopupMenu(this, IDR_ADVANCED_MENU, 0, corner.x, corner.y, items, TPM_LEFTALIGN);
  // Sent as an ordinary command, so the choice runs through the message map; 0 means that nothing
  // was chosen.
  if (chosen) SendMessage(WM_COMMAND, chosen, 0);
}

void CMainWizardDlg::OnAbout() {
  char version[kVersionSize] = "";
  RegReadMachine(REG_SZ, nullptr, "Version", version, sizeof version, kDefaultVersion);
  ClString format(static_cast<UINT>(IDS_ABOUT_TEXT));
  ClString body(format.GetText(), kDefaultVersion);
  CTAFAboutDlg about(IDB_ABOUT, body, version, this);
  about.DoModal();
}

void CMainWizardDlg::OnCheckForUpdates() {
  const BOOL on = !IsUpdateCheckEnabled();
  SetUpdateCheckEnabled(on);
  if (on) m_checker.Start();
}

void CMainWizardDlg::OnUpdateCheckForUpdates(CCmdUI* state) {
  state->Enable(!IsBusy());
  state->SetCheck(IsUpdateCheckEnabled() ? 1 : 0);
}

// Returns the link stored in the registry, or an empty string when it cannot be read or fails
// IsOpenableLink. Callers take empty as no upgrade on offer: the menu item is greyed and the
// command does nothing.
std::string CMainWizardDlg::ReadUpgradeLink() {
  std::string link(kUpgradeLinkSize, '\0');
  if (!RegReadMachine(REG_SZ, nullptr, kUpgradeValue, link.data(), kUpgradeLinkSize, "")) return {};
  link.resize(std::strlen(link.c_str()));
  return IsOpenableLink(link.c_str()) ? link : std::string();
}

void CMainWizardDlg::OnUpdateUpgrade(CCmdUI* state) { state->Enable(!ReadUpgradeLink().empty()); }

// Reads the link again instead of relying on the greyed menu item, since OnTCard sends this
// command too.
void CMainWizardDlg::OnUpgrade() {
  const std::string link = ReadUpgradeLink();
  if (!link.empty()) ShellExecuteA(m_hWnd, "open", link.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}

void CMainWizardDlg::OnUpdateFileCommand(CCmdUI* state) { state->Enable(!IsBusy()); }

void CMainWizardDlg::OnUpdatePreview(CCmdUI* state) {
  CSlideshowApp* app = CSlideshowApp::Get();
  state->Enable(!IsBusy() && app && app->GetSceneCount() > 0 && GetCurrentPage() != kWelcomeStep);
}

void CMainWizardDlg::OnPreviewCommand() {
  if (IsBusy()) return;
  TogglePreview(m_previewMode == kFullPreview ? 0 : 1);
}

void CMainWizardDlg::OnTransportCommand(UINT id) { m_player.OnCommand(id); }

LRESULT CMainWizardDlg::OnTimerMessage(WPARAM id, LPARAM) {
  m_player.OnTimer(static_cast<uint32_t>(id));
  return 0;
}

LRESULT CMainWizardDlg::OnFrameReady(WPARAM, LPARAM) {
  m_player.OnFrameReady();
  return 0;
}

LRESULT CMainWizardDlg::OnTCard(WPARAM action, LPARAM data) {
  constexpr WPARAM kGoToStepAfter = 2, kUpgradeAction = 3;
  if (IsBusy()) return 0;
  // The data names the step before the wanted one: 2 leads to step 3.
  if (action == kGoToStepAfter)
    SetActivePage(static_cast<int>(data) + 1, kLinkAbsolute);
  else if (action == kUpgradeAction)
    SendMessage(WM_COMMAND, ID_UPGRADE, 0);
  return 0;
}

void CMainWizardDlg::OnAppExit() { PostMessage(WM_CLOSE); }

LRESULT CMainWizardDlg::OnProjectModified(WPARAM, LPARAM) {
  ClChangeNotifier::Instance().Post(CHANGE_PROJECT_MODIFIED, 0);
  return 0;
}

LRESULT CMainWizardDlg::OnEraseBackground(WPARAM wParam, LPARAM) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  const COLORREF color = TUIGetColor(0, 0);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  // The button strip: a vertical gradient from darker to lighter.
  const int height = m_buttonStrip.bottom - m_buttonStrip.top;
  const COLORREF top = Shift(color, -kGradientStep), bottom = Shift(color, kGradientStep);
  for (int y = 0; y < height; ++y) {
    // t runs from 0 in the top row to 255 in the bottom row; a strip one row high would divide by
    // 0 and takes 0 instead. With a channel of 140 the ends are 100 and 180, and t = 127 gives 100
    // + 80 * 127 / 255 = 139.
    const int t = height > 1 ? y * 255 / (height - 1) : 0;
    auto mix = [t](int a, int b) { return a + (b - a) * t / 255; };
    HBRUSH row = CreateSolidBrush(RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                                      mix(GetBValue(top), GetBValue(bottom))));
    RECT line{m_buttonStrip.left, m_buttonStrip.top + y, m_buttonStrip.right, m_buttonStrip.top + y + 1};
    FillRect(dc, &line, row);
    DeleteObject(row);
  }
  return 1;
}

bool CMainWizardDlg::DrawMessageIcon(const DRAWITEMSTRUCT& item) {
  if (item.CtlID != ID_MESSAGE_ICON || !m_messageIcons) return false;
  const RECT& r = item.rcItem;
  ImageList_Draw(m_messageIcons, m_messageIcon, item.hDC, (r.left + r.right - kIconSize) / 2,
                 (r.top + r.bottom - kIconSize) / 2, ILD_TRANSPARENT);
  return true;
}

// Splits the idle work by lParam: pass 0 reports failed loads and gives the player its turn, pass
// 1 refreshes the state of commands in the dialog, the current page and the bar. Other values
// return 0, which in an MFC style loop ends the idle work.
LRESULT CMainWizardDlg::OnWizardKickIdle(WPARAM, LPARAM lParam) {
  if (lParam == 0) {
    // Background loads that failed are told here, on this thread; what
    // shows those pictures (a storyboard's band, a page's line) looks again.
    if (CSlideshowApp::Get()->GetResourceManager()->ReportLoadErrors(m_hWnd) > 0)
      ClChangeNotifier::Instance().Post(CHANGE_PROJECT_MODIFIED, 0);
    m_player.OnKickIdle();
    return 1;
  }
  if (lParam == 1) {
    if (IsWindowVisible()) {
      UpdateDialogControls(this, FALSE);
      if (CTUITabPage* page = GetPage(GetCurrentPage()); page && page->m_hWnd)
        page->SendMessage(WM_IDLEUPDATECMDUI, 1, 0);
      if (m_bar.m_hWnd) m_bar.SendMessage(WM_IDLEUPDATECMDUI, 1, 0);
    }
    return 1;
  }
  return 0;
}

// The checker and the player are stopped while the window still stands, before the preview, the
// help pane and the message controls are taken away. The message controls have to go here so that
// the destructor can unregister their class.
LRESULT CMainWizardDlg::OnDestroyWindow(WPARAM wParam, LPARAM lParam) {
  VrCloseOnSignals(nullptr);
  m_checker.Stop();
  m_player.Stop(0);
  SetPreviewMode(kNoPreview);
  DestroyHelpPane();
  DestroyMessageControls();
  return DefWindowProc(WM_DESTROY, wParam, lParam);
}

// Takes change notifications. Project edits set m_modified; a change of the busy state greys or
// enables the buttons, and the bar's commands are refreshed at once instead of at the next idle
// pass. Notifications can come while there is no window, hence the test of m_hWnd.
int CMainWizardDlg::OnChange(int code, int param) {
  if (IsModifyingChange(code)) m_modified = 1;
  if (code == kBusyChange && m_hWnd) {
    EnableButtons(param == CAppBusyState::kIdle);
    if (m_bar.m_hWnd) m_bar.SendMessage(WM_IDLEUPDATECMDUI, 0, 0);
  }
  return 0;
}

void CMainWizardDlg::EnableButtons(bool enable) {
  if (enable) {
    // Next and Previous follow the page's links; Preview its update.
    RefreshNav();
    for (int id : {IDCANCEL, static_cast<int>(kAdvanced)}) ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
  } else {
    for (const TabButtonEntry& button : m_buttons)
      ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(button.id)), FALSE);
  }
  // The full preview keeps the window's Close greyed.
  EnableCloseButton(m_hWnd, enable && m_previewMode != kFullPreview);
}

void CMainWizardDlg::ShowButtons(bool show) {
  for (const TabButtonEntry& button : m_buttons)
    ::ShowWindow(::GetDlgItem(m_hWnd, static_cast<int>(button.id)), show ? SW_SHOW : SW_HIDE);
}

void CMainWizardDlg::CreateMessageControls() {
  if (::GetDlgItem(m_hWnd, ID_MESSAGE_TEXT)) return;
  WNDCLASSA cls{};
  // The hand cursor belongs to a window class, not to a single window, so the controls need a
  // class of their own. It is copied from TUIStatic, or from Static where that is missing, and
  // registered once; later calls find it and skip this.
  if (!GetClassInfoA(nullptr, kNotifyClass, &cls)) {
    if (!GetClassInfoA(nullptr, "TUIStatic", &cls)) GetClassInfoA(nullptr, "Static", &cls);
    cls.style &= ~CS_GLOBALCLASS;
    cls.hCursor = LoadCursorA(nullptr, IDC_HAND);
    cls.lpszClassName = kNotifyClass;
    RegisterClassA(&cls);
  }
  if (!m_messageIcons)
    m_messageIcons = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_MESSAGE_ICONS), kIconSize, 0,
                                          kIconMask, IMAGE_BITMAP, 0);
  const RECT preview = ChildRect(m_hWnd, kPreview), previous = ChildRect(m_hWnd, kTabPrevious);
  // The message fills the space between Preview and Previous: with their edges at 200 and 500 it
  // runs from 210 to 490, the icon at 210 and the text from 230 with a width of 260.
  const int left = preview.right + kMessageGap, right = previous.left - kMessageGap;
  const int height = preview.bottom - preview.top;
  CreateWindowExA(WS_EX_TRANSPARENT, kNotifyClass, "Icon", kIconStyle, left, preview.top, kIconSize, height, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_MESSAGE_ICON)), nullptr, nullptr);
  CreateWindowExA(WS_EX_TRANSPARENT, kNotifyClass, "Text", kTextStyle, left + kTextOffset, preview.top,
                  std::max(0, right - left - kTextOffset), height, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_MESSAGE_TEXT)), nullptr, nullptr);
}

void CMainWizardDlg::DestroyMessageControls() {
  for (UINT id : {ID_MESSAGE_TEXT, ID_MESSAGE_ICON})
    if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::DestroyWindow(control);
}

// Shows the stored message if it has a link, a text and an expiry day not yet reached; otherwise
// both controls are hidden. The text comes from the first source that has one, beginning with the
// short form.
void CMainWizardDlg::ShowMessage() {
  CreateMessageControls();
  bool shown = false;
  // Cleared first, so that a click cannot open the link of a message that no longer applies.
  m_messageLink = "";
  {
    CTAFStoreFile file(ExpandPath(kUpdateMessagesPath), TRUE, nullptr);
    CTAFNodeRef message(file.GetRoot() ? file.GetRoot()->OpenChild("Message") : nullptr);
    if (message) {
      const std::string link = ReadText(message.get(), "Link");
      const DWORD expire = ReadDay(message.get(), "Expire");
      std::string text = ReadLocalizedText(message.get(), "Short");
      if (text.empty()) text = ReadLocalizedText(message.get(), "Message");
      if (text.empty()) text = ReadText(message.get(), "");
      // An expiry of 0 means no limit. The comparison is strict, so a message is already gone on
      // the day it names: 20000305 fails once Today() returns 20000305.
      if (!link.empty() && (expire == 0 || expire > Today()) && !text.empty()) {
        m_messageLink = link.c_str();
        SetDlgItemTextA(m_hWnd, ID_MESSAGE_TEXT, text.c_str());
        const int type = message->GetEnum("Type", kMessageTypes, 0);
        // The type doubles as the index into the message icons, so a negative one falls back to
        // picture 0.
        m_messageIcon = type < 0 ? 0 : type;
        shown = true;
      }
    }
  }
  for (UINT id : {ID_MESSAGE_TEXT, ID_MESSAGE_ICON})
    ::ShowWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), shown ? SW_SHOW : SW_HIDE);
  if (shown) MessageBeep(MB_ICONEXCLAMATION);
}

// A click uses the message up: the controls are destroyed even when the link is not opened, and
// the next ShowMessage makes them again. While the application is busy the click is ignored and
// the message stays.
void CMainWizardDlg::OnMessageLink() {
  if (IsBusy() || m_messageLink.IsEmpty()) return;
  // Only web links are opened.
  if (IsOpenableLink(m_messageLink)) ShellExecuteA(m_hWnd, "open", m_messageLink, nullptr, nullptr, SW_SHOWDEFAULT);
  DestroyMessageControls();
}
