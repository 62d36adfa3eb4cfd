/*
 * Works on one scene at a time, through a scene pointer the page holds and must release, and a
 * private copy of that scene's picture which the canvas points at. ShowCurrentScene lets the
 * previous scene go, takes the app's current one, fills in number and title and ends in
 * ReloadPicture, which makes the copy, hands it to the canvas and has UpdateHotspotTool rebuild
 * the marker. Commands run inside Guarded, and those that touch the picture or the hot spot pause
 * the player first. A typed title waits in the edit, marked modified, until the timer, a loss of
 * focus or ReleaseScene stores it.
 */
#include "wizard/pages/image_config_page.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "core/exception.h"
#include "core/module.h"
#include "core/path_aliases.h"
#include "imaging/rgb.h"
#include "media/audio_scene.h"
#include "media/res_image_thumb.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "shell/framework/app_busy_state.h"
#include "shell/framework/drawing.h"
#include "shell/framework/wait_cursor_scope.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/image_access.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/style.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/classlib/dc.h"
#include "ui/tui/tui_api.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/canvas/hotspot_tool.h"
#include "wizard/dialogs/effects_dlg.h"
#include "wizard/dialogs/font_dlg.h"
#include "wizard/enhance_command.h"
#include "wizard/main_wizard_dlg.h"
#include "wizard/pages/voice_over_recording.h"
#include "wizard/reported_command.h"
#include "wizard/wizard_pictures.h"

BEGIN_MESSAGE_MAP(CImageConfigPage, CWizardPage)
ON_BN_CLICKED(IDC_IMAGE_PREVIOUS, CImageConfigPage::OnPrevious)
ON_BN_CLICKED(IDC_IMAGE_NEXT, CImageConfigPage::OnNext)
ON_BN_CLICKED(IDC_IMAGE_HOTSPOT, CImageConfigPage::OnHotspot)
ON_BN_CLICKED(IDC_IMAGE_EFFECT, CImageConfigPage::OnEffect)
ON_BN_CLICKED(IDC_IMAGE_VOICEOVER, CImageConfigPage::OnVoiceOver)
ON_BN_CLICKED(IDC_IMAGE_FONT, CImageConfigPage::OnFont)
ON_COMMAND(ID_EDIT_SCENE, CImageConfigPage::OnEnhance)
ON_COMMAND(ID_ROTATE_CLOCKWISE, CImageConfigPage::OnRotateClockwise)
ON_COMMAND(ID_ROTATE_COUNTERCLOCKWISE, CImageConfigPage::OnRotateCounterClockwise)
ON_CONTROL(EN_CHANGE, IDC_IMAGE_TITLE, CImageConfigPage::OnTitleChange)
ON_CONTROL(EN_KILLFOCUS, IDC_IMAGE_TITLE, CImageConfigPage::OnTitleKillFocus)
ON_UPDATE_COMMAND_UI(IDC_IMAGE_PREVIOUS, CImageConfigPage::OnUpdatePrevious)
ON_UPDATE_COMMAND_UI(IDC_IMAGE_NEXT, CImageConfigPage::OnUpdateNext)
ON_UPDATE_COMMAND_UI(IDC_IMAGE_FONT, CImageConfigPage::OnUpdateFont)
ON_UPDATE_COMMAND_UI(IDC_IMAGE_HOTSPOT, CWizardPage::OnUpdateEnableWhenNotBusy)
ON_UPDATE_COMMAND_UI(IDC_IMAGE_EFFECT, CWizardPage::OnUpdateEnableWhenNotBusy)
ON_UPDATE_COMMAND_UI(IDC_IMAGE_VOICEOVER, CWizardPage::OnUpdateEnableWhenNotBusy)
ON_UPDATE_COMMAND_UI(ID_EDIT_SCENE, CWizardPage::OnUpdateEnableWhenNotBusy)
ON_UPDATE_COMMAND_UI(ID_ROTATE_CLOCKWISE, CWizardPage::OnUpdateEnableWhenNotBusy)
ON_UPDATE_COMMAND_UI(ID_ROTATE_COUNTERCLOCKWISE, CWizardPage::OnUpdateEnableWhenNotBusy)
ON_MESSAGE(WM_TIMER, CImageConfigPage::OnTimerMessage)
ON_MESSAGE(CImageConfigPage::WM_RELOAD_STAND_IN, CImageConfigPage::OnReloadStandIn)
ON_MESSAGE(WM_ERASEBKGND, CImageConfigPage::OnErase)
END_MESSAGE_MAP()

namespace {

constexpr int kDialogColorIndex = 0;
// The gradient under the title: from the skin's colour darkened at its top
// to the colour lightened at the bottom.
constexpr int kGradientTopShift = -50;
constexpr int kGradientBottomShift = 40;
// The width of one picture in the button strip; ImageList_LoadImage works out the number of
// pictures from the bitmap's width and this cell.
constexpr int kLargeCell = 48;
constexpr int kStepCell = 40;
constexpr int kOnePicture = 0, kThreePictures = 1, kToggleSets = 3;
// The first picture of a button's run in the shared strip. The hot-spot button has room for six (0
// to 5), since the next run starts at 6; the runs after it are three apart.
constexpr int kHotspotPictures = 0, kEnhancePictures = 6, kVoiceOverPictures = 9, kFontPictures = 12,
              kEffectPictures = 15;
constexpr int kPreviousPicture = 0, kNextPicture = 1;
constexpr char kNumberFormat[] = "%i/%i";
constexpr char kEffectList[] = "{PRG}\\Presets\\Effects.PBF";
constexpr char kDefaultFace[] = "Arial";

CSlideshowApp* App() { return CSlideshowApp::Get(); }

bool IsIdle() { return CAppBusyState::Get().GetBusy() == CAppBusyState::kIdle; }

// The fourth byte is there for ClRgb alone: a COLORREF carries no alpha, so it is dropped on the
// way back.
COLORREF Stepped(COLORREF color, int amount) {
  ClRgb rgb(GetRValue(color), GetGValue(color), GetBValue(color), 255);
  rgb.Add(amount);
  return RGB(rgb.bytes[0], rgb.bytes[1], rgb.bytes[2]);
}

// The buffer has one place more than the text for the terminating zero, and the count
// GetWindowTextA returns then cuts it off. For "Sea" the buffer holds 4 characters and the result
// 3; an empty window gives an empty string.
std::string WindowText(HWND window) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Stops the wizard's player for a block of work and lets the preview play
// afterwards; nothing without a wizard.
class PausePreview {
 public:
  // These scopes nest: ChangePicture holds one while ReloadPicture and UpdateHotspotTool, which it
  // reaches, open their own.
  explicit PausePreview(CMainWizardDlg* wizard) {
    if (wizard) m_scope.emplace(*wizard);
  }

 private:
  // Stays empty without a wizard. Otherwise it ends with this object, also when an exception
  // leaves the block.
  std::optional<CPausePlayerScope> m_scope;
};

}  // namespace

CImageConfigPage::CImageConfigPage() : CWizardPage(IDD_IMAGE_CONFIG_PAGE) {
  SetHelpId(kHelpId);
  for (int id : {IDC_IMAGE_PREVIOUS, IDC_IMAGE_NEXT, IDC_IMAGE_HOTSPOT, IDC_IMAGE_EFFECT, IDC_IMAGE_VOICEOVER,
                 IDC_IMAGE_FONT, ID_EDIT_SCENE})
    AddCommandId(static_cast<UINT>(id));
}

// Listening stops before anything is let go, so a change cannot reach a half-dismantled page. The
// canvas window goes before the pixels are freed, because the canvas was given a pointer to
// m_picture. A title still waiting in the edit is not stored here; OnKillActive does that through
// ReleaseScene.
CImageConfigPage::~CImageConfigPage() {
  StopListening();
  if (m_scene) m_scene->Release();
  m_scene = nullptr;
  if (m_canvas.m_hWnd && ::IsWindow(m_canvas.m_hWnd)) m_canvas.DestroyWindow();
  m_picture.Free();
}

template <class Command>
void CImageConfigPage::Guarded(Command command) {
  RunReported(m_hWnd, command);
}

// Null when the owner is not the wizard, so callers test the result or pass it to PausePreview,
// which accepts null.
CMainWizardDlg* CImageConfigPage::GetWizard() const { return dynamic_cast<CMainWizardDlg*>(GetOwner()); }

BOOL CImageConfigPage::OnInitDialog() {
  CWizardPage::OnInitDialog();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  RECT title{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_IMAGE_TITLE), &title);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&title), 2);
  // From the title's lower edge down the background is a gradient; OnErase fills the strip above
  // it with the plain skin colour.
  m_gradientArea = RECT{client.left, title.bottom, client.right, client.bottom};
  // The canvas takes the place of its placeholder.
  if (HWND place = ::GetDlgItem(m_hWnd, IDC_IMAGE_PLACE)) {
    // The rectangle has to be read before the placeholder is destroyed, and turned from screen
    // into page coordinates, since the canvas becomes a child of the page.
    RECT rect{};
    ::GetWindowRect(place, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    ::DestroyWindow(place);
    constexpr UINT kNoControlId = static_cast<UINT>(-1);
    m_canvas.SetOwner(this);
    m_canvas.SetFitMode(TRUE);
    m_canvas.Create(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE, rect, this, kNoControlId);
  }
  SetUpButtonPictures();
  // Comes after the canvas is made, because ReloadPicture asks the canvas for its width to choose
  // how large a picture to open.
  Guarded([this] { ShowCurrentScene(); });
  return TRUE;
}

void CImageConfigPage::SetUpButtonPictures() {
  HINSTANCE instance = ClModule::GetInstance();
  if (HIMAGELIST pictures = ImageList_LoadImageA(instance, MAKEINTRESOURCEA(IDB_IMAGE_CONFIG_BUTTONS), kLargeCell, 0,
                                                 kPictureMask, IMAGE_BITMAP, LR_CREATEDIBSECTION)) {
    const struct {
      int id;
      int layout;
      int first;
    } buttons[] = {{IDC_IMAGE_HOTSPOT, kToggleSets, kHotspotPictures},
                   {ID_EDIT_SCENE, kThreePictures, kEnhancePictures},
                   {IDC_IMAGE_VOICEOVER, kThreePictures, kVoiceOverPictures},
                   {IDC_IMAGE_FONT, kThreePictures, kFontPictures},
                   {IDC_IMAGE_EFFECT, kThreePictures, kEffectPictures}};
    // Only these five buttons get TUI_BM_PREPAREIMAGES; the two step buttons below take a single
    // picture from a strip of their own.
    for (const auto& b : buttons) {
      SendDlgItemMessageA(m_hWnd, b.id, TUI_BM_PREPAREIMAGES, TRUE, 0);
      SendDlgItemMessageA(m_hWnd, b.id, TUI_BM_SETIMAGELIST, ButtonPictures(b.layout, b.first),
                          reinterpret_cast<LPARAM>(pictures));
    }
    ImageList_Destroy(pictures);
  }
  if (HIMAGELIST steps = ImageList_LoadImageA(instance, MAKEINTRESOURCEA(IDB_IMAGE_STEPS), kStepCell, 0, kPictureMask,
                                              IMAGE_BITMAP, LR_CREATEDIBSECTION)) {
    SendDlgItemMessageA(m_hWnd, IDC_IMAGE_PREVIOUS, TUI_BM_SETIMAGELIST, ButtonPictures(kOnePicture, kPreviousPicture),
                        reinterpret_cast<LPARAM>(steps));
    SendDlgItemMessageA(m_hWnd, IDC_IMAGE_NEXT, TUI_BM_SETIMAGELIST, ButtonPictures(kOnePicture, kNextPicture),
                        reinterpret_cast<LPARAM>(steps));
    ImageList_Destroy(steps);
  }
}

// The scene is fetched again at every activation, as OnKillActive released it and another page may
// have changed the selection or the show.
BOOL CImageConfigPage::OnSetActive() {
  if (CMainWizardDlg* wizard = GetWizard()) wizard->ShowStylePreview(TRUE);
  m_canvas.EnableHoverButtons(TRUE);
  Guarded([this] { ShowCurrentScene(); });
  // The buttons' states at once, not only on the next idle turn.
  return CWizardPage::OnSetActive();
}

BOOL CImageConfigPage::OnKillActive() {
  if (CMainWizardDlg* wizard = GetWizard()) {
    // The player turns back to the project before ReleaseScene gives up the scene it was showing.
    wizard->GetPlayer().ShowProject();
    wizard->ShowStylePreview(FALSE);
  }
  m_canvas.EnableHoverButtons(FALSE);
  // Stopping the timer loses no title: ReleaseScene stores the text itself if the edit is still
  // marked modified.
  if (m_hWnd) ::KillTimer(m_hWnd, kTitleTimer);
  Guarded([this] { ReleaseScene(); });
  return TRUE;
}

BOOL CImageConfigPage::PreTranslateMessage(MSG* msg) {
  // Tab steps through the pictures: it never moves the focus on this page.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && m_hWnd &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
    // GetKeyState is negative while the key is held down. The key press is consumed even at the
    // first or last picture, where GoToImage refuses the step.
    const int step = ::GetKeyState(VK_SHIFT) < 0 ? -1 : +1;
    Guarded([this, step] { GoToImage(step); });
    return TRUE;
  }
  return CWizardPage::PreTranslateMessage(msg);
}

int CImageConfigPage::OnChange(int code, int param) {
  // Once the picture's data is loaded, the full picture replaces the
  // stand-in. Changes may come from any thread: the page reloads on its own.
  if (code == CHANGE_PROJECT_MODIFIED && m_standIn.load() && m_hWnd) ::PostMessageA(m_hWnd, WM_RELOAD_STAND_IN, 0, 0);
  return CWizardPage::OnChange(code, param);
}

// The flag is tested again because several changes can queue several messages; once a reload has
// brought the full picture, the remaining ones do nothing.
LRESULT CImageConfigPage::OnReloadStandIn(WPARAM, LPARAM) {
  if (m_standIn.load()) Guarded([this] { ReloadPicture(); });
  return 0;
}

void CImageConfigPage::ShowCurrentScene() {
  ReleaseScene();
  CSlideshowApp* app = App();
  if (!app || !m_hWnd) return;
  const int index = app->GetCurrentScene(nullptr);
  const int count = app->GetSceneCount();
  HWND title = ::GetDlgItem(m_hWnd, IDC_IMAGE_TITLE);
  char number[32] = "";
  const char* text = nullptr;
  if (index >= 0 && index < count) {
    // The page must release what GetScene returns; ReleaseScene or the destructor does so.
    m_scene = app->GetScene(index);
    if (CMainWizardDlg* wizard = GetWizard()) wizard->GetPlayer().ShowScene(m_scene);
    // Scene indexes start at 0 and the display at 1: index 0 of 12 scenes reads "1/12".
    std::snprintf(number, sizeof number, kNumberFormat, index + 1, count);
    text = m_scene->GetTitleText();
  }
  // Without a scene the page shows nothing of the one before.
  SetDlgItemTextA(m_hWnd, IDC_IMAGE_NUMBER, number);
  // Setting the text makes the edit send EN_CHANGE at once, and OnTitleChange would start the
  // commit timer without this flag. Clearing the modify mark afterwards keeps ReleaseScene and
  // CommitTitle from writing an untouched title back to the scene.
  m_loadingTitle = TRUE;
  ::SetWindowTextA(title, text ? text : "");
  m_loadingTitle = FALSE;
  ::SendMessageA(title, EM_SETMODIFY, FALSE, 0);
  ReloadPicture();
}

// The canvas gives up its pointer before the pixels are freed; the other way round it could draw
// from released memory. The fresh ClBitmap leaves m_picture empty for later HasPixels tests.
void CImageConfigPage::DropPicture() {
  m_canvas.SetPicture(nullptr, TRUE);
  m_picture.Free();
  m_picture = ClBitmap();
}

void CImageConfigPage::ReleaseScene() {
  m_canvas.ReleaseTool();
  DropPicture();
  if (!m_scene) return;
  // m_scene is cleared before the title is stored, so whatever SetTitleText sets off finds no
  // scene held by the page. The local guard keeps the reference until the store is done and gives
  // it back even if the store throws.
  ClScene* scene = m_scene;
  m_scene = nullptr;
  struct Release {
    ClScene* scene;
    ~Release() { scene->Release(); }
  } release{scene};
  HWND title = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_IMAGE_TITLE) : nullptr;
  if (title && ::SendMessageA(title, EM_GETMODIFY, 0, 0)) {
    ::SendMessageA(title, EM_SETMODIFY, FALSE, 0);
    // The text goes to the scene that was held, not to the app's current one: GoToImage has
    // already selected the next scene when it gets here.
    if (CSlideshowApp* app = App()) app->GetStyleHolder().SetTitleText(scene, WindowText(title).c_str());
  }
}

// Steps do not wrap around. With 5 scenes and index 4 current, +1 gives 5 and is refused before
// anything changes, so the picture shown and a half-typed title stay as they are.
BOOL CImageConfigPage::GoToImage(int step) {
  CSlideshowApp* app = App();
  if (!app) return FALSE;
  const int target = app->GetCurrentScene(nullptr) + step;
  if (target < 0 || target >= app->GetSceneCount()) return FALSE;
  app->SelectScene(target, 0);
  ShowCurrentScene();
  return TRUE;
}

void CImageConfigPage::ShowPictureNotice(const ClErrPictureUnusable* failure) {
  HWND notice = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_IMAGE_PICTURE_NOTICE) : nullptr;
  if (!notice) return;
  if (!failure) {
    ::ShowWindow(notice, SW_HIDE);
    ::SetWindowTextA(notice, "");
    return;
  }
  const UINT format =
      failure->GetReason() == ClErrPictureUnusable::kMissing ? IDS_IMAGE_PICTURE_MISSING : IDS_IMAGE_PICTURE_UNREADABLE;
  ::SetWindowTextA(notice, ClString(ClString(format).GetText(), failure->GetName()).GetText());
  ::ShowWindow(notice, SW_SHOW);
}

void CImageConfigPage::ReloadPicture() {
  if (!m_scene) return;
  PausePreview pause(GetWizard());
  ClBitmap copy;
  int standIn = 0;
  std::optional<ClErrPictureUnusable> failure;
  if (m_scene->GetImage()) {
    // Until the canvas heard its size, its client is the view (it fits,
    // without scroll bars).
    SIZE view{0, 0};
    m_canvas.GetViewSize(&view);
    if (view.cx <= 0 && m_canvas.m_hWnd) {
      RECT client{};
      ::GetClientRect(m_canvas.m_hWnd, &client);
      view.cx = client.right - client.left;
    }
    // The picture is only borrowed while the access lasts: the canvas
    // shows a copy of the page's own.
    ClImageAccess access;
    access.Attach(m_scene);
    const ClBitmap* borrowed = nullptr;
    try {
      borrowed = access.Open(static_cast<int>(view.cx), &standIn);
    } catch (const ClErrPictureUnusable& error) {
      // A picture that cannot be read (missing, damaged) is named over the
      // stored thumbnail, which stays what the scene looks like; its error
      // is told once, as anywhere else.
      error.Report(m_hWnd);
      // Kept beyond the catch block, since the notice is set only after the new picture's copy is
      // complete.
      failure = error;
      borrowed = &m_scene->GetImage()->GetThumbnail();
    }
    if (borrowed && borrowed->HasPixels()) {
      copy = ClBitmap(borrowed->width, borrowed->height, borrowed->format);
      if (!copy.HasPixels()) throw ClErrOutOfMemory();
      if (TPLCopyImage(&copy, borrowed) != TPL_OK) {
        // Nothing else owns the local copy yet, so its pixels must be freed before the exception
        // leaves.
        copy.Free();
        throw ClErrOutOfMemory();
      }
    }
  }
  // While this is not zero, OnChange answers a modified project by posting another reload.
  m_standIn.store(standIn);
  ShowPictureNotice(failure ? &*failure : nullptr);
  // The old pixels are freed after the canvas has been handed the new picture, so it is not left
  // drawing from released memory.
  ClBitmap old = m_picture;
  m_picture = copy;
  m_canvas.SetPicture(m_picture.HasPixels() ? &m_picture : nullptr, TRUE);
  old.Free();
  // Both -1 and 0 mean that the marker is rebuilt from the scene's stored point and nothing in the
  // scene is changed.
  UpdateHotspotTool(-1, -1, 0);
}

void CImageConfigPage::UpdateHotspotTool(int x, int y, int activate) {
  PausePreview pause(GetWizard());
  // Switched on before the state is read below, so the marker appears in this same call.
  if (activate && m_scene) m_scene->SetHotSpotActive(1);
  const BOOL enabled = m_scene && IsIdle();
  const BOOL active = m_scene && m_scene->IsHotSpotActive();
  m_canvas.ReleaseTool();
  SIZE size{0, 0};
  m_canvas.GetImageSize(&size);
  // Without a picture there is nothing to place the marker on, and no
  // point to store.
  if (active && size.cx > 0 && size.cy > 0) {
    // The margin as pixels: a 400 x 300 picture gives limits of 20 and 380 across and 15 and 285
    // down.
    const RECT limits{static_cast<int>(size.cx * kHotSpotMargin), static_cast<int>(size.cy * kHotSpotMargin),
                      static_cast<int>(size.cx * (1.0 - kHotSpotMargin)),
                      static_cast<int>(size.cy * (1.0 - kHotSpotMargin))};
    POINT position{};
    // x alone decides: at -1 the scene's stored point is read and y is ignored.
    if (x == -1) {
      double fx = 0.0, fy = 0.0;
      m_scene->GetHotSpot(fx, fy);
      position = POINT{static_cast<int>(fx * size.cx), static_cast<int>(fy * size.cy)};
    } else {
      position = POINT{std::clamp(x, static_cast<int>(limits.left), static_cast<int>(limits.right)),
                       std::clamp(y, static_cast<int>(limits.top), static_cast<int>(limits.bottom))};
      m_scene->SetHotSpot(static_cast<double>(position.x) / size.cx, static_cast<double>(position.y) / size.cy);
    }
    // A mere rebuild, as after a reload, leaves the scene's motion alone.
    if (activate || x != -1) RecheckMotion();
    auto* tool = new CHotspotTool(::LoadIconA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDI_HOTSPOT)), &m_listener);
    tool->SetLimits(limits);
    tool->SetPosition(position.x, position.y);
    m_canvas.SetTool(tool);
    // Gives up the reference the page has from creating the tool; from here the canvas keeps it
    // until ReleaseTool.
    tool->Release();
  } else if (m_canvas.m_hWnd) {
    // The marker is gone without a new one replacing it, so the canvas must be told to draw the
    // bare picture.
    m_canvas.MarkForRendering();
    ::InvalidateRect(m_canvas.m_hWnd, nullptr, FALSE);
  }
  if (HWND button = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_IMAGE_HOTSPOT) : nullptr) {
    ::SendMessageA(button, BM_SETCHECK, active ? BST_CHECKED : BST_UNCHECKED, 0);
    ::EnableWindow(button, enabled);
  }
}

void CImageConfigPage::CHotspotListener::OnToolChanged(CCanvasTool* tool, int code, int flag) {
  // Only the marker's release counts.
  if (code != TOOL_CHANGE_MOVED || flag != 0 || !m_page.m_scene) return;
  // Stores the point directly and leaves the tool attached. UpdateHotspotTool would release the
  // very tool that is making this call.
  m_page.Guarded([&] {
    PausePreview pause(m_page.GetWizard());
    SIZE size{0, 0};
    m_page.m_canvas.GetImageSize(&size);
    if (size.cx <= 0 || size.cy <= 0) return;
    // The cast holds because this listener is handed to CHotspotTool objects alone. A marker at
    // (100, 150) in a 400 x 300 picture is stored as 0.25 and 0.5.
    const POINT position = static_cast<CHotspotTool*>(tool)->GetPosition();
    m_page.m_scene->SetHotSpot(static_cast<double>(position.x) / size.cx, static_cast<double>(position.y) / size.cy);
    m_page.RecheckMotion();
  });
}

// Does nothing while the hot spot is off. The project takes an index, which is looked up at each
// call because scenes can change places.
void CImageConfigPage::RecheckMotion() {
  ClProject* project = m_scene ? m_scene->GetProject() : nullptr;
  if (project && m_scene->IsHotSpotActive()) project->RecheckMotion(project->IndexOfScene(m_scene));
}

// Called by the timer and on loss of focus. A Windows timer keeps firing until it is killed, so
// stopping it first makes it a single delay; an edit not marked modified then ends the call.
void CImageConfigPage::CommitTitle() {
  if (!m_hWnd) return;
  ::KillTimer(m_hWnd, kTitleTimer);
  HWND title = ::GetDlgItem(m_hWnd, IDC_IMAGE_TITLE);
  if (!title || !::SendMessageA(title, EM_GETMODIFY, 0, 0)) return;
  // Cleared first: a title the style refuses is reported once, not at
  // every later commit.
  ::SendMessageA(title, EM_SETMODIFY, FALSE, 0);
  CSlideshowApp* app = App();
  if (app && m_scene) app->GetStyleHolder().SetTitleText(m_scene, WindowText(title).c_str());
}

void CImageConfigPage::RotateImage(int turn) {
  if (!m_scene) return;
  ClResImageThumb* image = m_scene->GetImage();
  if (!image) return;
  CWaitCursorScope wait;
  {
    // Under the project's edit lock, as the Image Editor's turn is stored:
    // the preview's renders never see the hot spot turned without the picture.
    ClProjectEditGuard edit(*m_scene->GetProject());
    // Rotation counts quarter turns from 0 to 3, and the mask wraps it: 3 + 1 gives 4, which
    // becomes 0. A turn back is passed as 3, so from 1 it gives 4 and again 0. RotateHotSpot
    // receives the new rotation, not the turn, and runs while the image still has its old one.
    const int rotation = (image->GetRotation() + turn) & 3;
    m_scene->RotateHotSpot(rotation);
    image->SetRotation(rotation);
  }
  // Stands outside the block above, so the edit lock is already given back when the scene
  // refreshes its image.
  m_scene->RefreshImage(nullptr);
}

void CImageConfigPage::OnPrevious() {
  Guarded([this] { GoToImage(-1); });
}

void CImageConfigPage::OnNext() {
  Guarded([this] { GoToImage(+1); });
}

void CImageConfigPage::OnHotspot() {
  if (!m_scene || !IsIdle()) return;
  Guarded([this] {
    PausePreview pause(GetWizard());
    // The button's check mark is the wish, the scene's flag the truth: UpdateHotspotTool sets the
    // mark again from the scene afterwards, so the two agree.
    m_scene->SetHotSpotActive(IsDlgButtonChecked(m_hWnd, IDC_IMAGE_HOTSPOT) == BST_CHECKED ? 1 : 0);
    RecheckMotion();
    UpdateHotspotTool(-1, -1, 0);
  });
}

void CImageConfigPage::ChangePicture(const std::function<void()>& change) {
  Guarded([&] {
    PausePreview pause(GetWizard());
    // The picture may be rebuilt: the canvas lets go of it first, and
    // shows it again however the change ends.
    m_canvas.ReleaseTool();
    DropPicture();
    try {
      change();
    } catch (...) {
      // The reload has its own guard, so an error in it is handled there and cannot take the place
      // of the change's exception, which is thrown on to the outer guard.
      Guarded([this] { ReloadPicture(); });
      throw;
    }
    ReloadPicture();
  });
}

void CImageConfigPage::OnEnhance() {
  if (!IsIdle()) return;
  ChangePicture([] { EnhanceSelectedImage(); });
}

void CImageConfigPage::OnRotateClockwise() {
  if (!m_scene || !IsIdle()) return;
  ChangePicture([this] { RotateImage(1); });
}

void CImageConfigPage::OnRotateCounterClockwise() {
  if (!m_scene || !IsIdle()) return;
  ChangePicture([this] { RotateImage(3); });
}

void CImageConfigPage::OnEffect() {
  if (!m_scene || !IsIdle()) return;
  Guarded([this] {
    // Order matters here: the locals end in reverse, so the dialog goes first, then the batch, and
    // the player's pause last.
    PausePreview pause(GetWizard());
    ClChangeBatch batch;
    CEffectsDlg dialog(m_scene, ExpandPath(kEffectList).GetText(), GetWizard());
    dialog.DoModal();
  });
}

void CImageConfigPage::OnVoiceOver() {
  if (!m_scene || !IsIdle()) return;
  Guarded([this] { RecordVoiceOver(); });
}

void CImageConfigPage::RecordVoiceOver() {
  ClChangeBatch batch;
  VoiceOverRecording recording;
  double seconds = 0.0;
  // A recording that was not made ends here, before the scene is touched.
  if (!recording.Record(&seconds, this)) return;
  const double length = static_cast<double>(m_scene->GetLength().GetTicks()) / ClTime::kTicksPerSecond;
  // The scene is lengthened to fit the recording but not shortened: 5 seconds with a recording of
  // 7.25 become 7.25, while 10 stay 10. Adding 0.5 rounds to the nearest tick instead of cutting
  // off.
  if (length < seconds) m_scene->SetLength(ClTime(static_cast<int64_t>(seconds * ClTime::kTicksPerSecond + 0.5)));
  m_scene->SetVoiceOverFile(recording.GetPath());
  // Follows SetVoiceOverFile, so if the scene fails to take the file, the exception leaves the
  // recording unkept.
  recording.Keep();
  if (ClAudioScene* clip = m_scene->GetVoiceOver()) {
    clip->SetVolume(kVoiceOverVolume);
    m_scene->UpdateFlags(SCENE_LOCK_SOUND, SCENE_LOCK_SOUND);
    clip->SetName(ClString(static_cast<UINT>(IDS_USER_RECORDED)).GetText());
  }
}

void CImageConfigPage::OnFont() {
  if (!m_scene || !IsIdle()) return;
  Guarded([this] { ChooseTitleFont(); });
}

void CImageConfigPage::ChooseTitleFont() {
  PausePreview pause(GetWizard());
  CSlideshowApp* app = App();
  ClTitleFont font;
  if (app)
    app->GetStyleHolder().GetTitleFont(m_scene, font);
  else
    font.SetFace(kDefaultFace);
  // Read from the edit rather than the scene, so the dialog's sample shows a title that is still
  // waiting for its timer.
  const std::string text = WindowText(::GetDlgItem(m_hWnd, IDC_IMAGE_TITLE));
  CFontDlg dialog(nullptr, font, text.c_str());
  // Cancelling leaves both the font and the lock flag as they were.
  if (dialog.DoModal() != IDOK) return;
  dialog.GetFont(font);
  m_scene->UpdateFlags(SCENE_LOCK_TITLE_FONT, SCENE_LOCK_TITLE_FONT);
  if (app)
    app->GetStyleHolder().SetTitleFont(m_scene, font);
  else
    m_scene->SetTitleFont(font);
}

// Setting a timer that is already running starts its delay anew. With keystrokes at 0, 1 and 2
// seconds and a delay of 4000 ms, the title is stored once, at 6 seconds.
void CImageConfigPage::OnTitleChange() {
  if (m_loadingTitle || !m_hWnd) return;
  ::SetTimer(m_hWnd, kTitleTimer, kTitleDelayMs, nullptr);
}

void CImageConfigPage::OnTitleKillFocus() {
  Guarded([this] { CommitTitle(); });
}

void CImageConfigPage::OnUpdatePrevious(CCmdUI* state) {
  CSlideshowApp* app = App();
  state->Enable(IsIdle() && app && app->GetCurrentScene(nullptr) >= 1);
}

// Mirrors the limit in GoToImage: of 5 scenes, index 3 enables the button (4 < 5) and index 4 does
// not.
void CImageConfigPage::OnUpdateNext(CCmdUI* state) {
  CSlideshowApp* app = App();
  state->Enable(IsIdle() && app && app->GetCurrentScene(nullptr) + 1 < app->GetSceneCount());
}

// Looks at the edit, not the scene, so the button follows the typing without waiting for the title
// to be stored.
void CImageConfigPage::OnUpdateFont(CCmdUI* state) {
  state->Enable(IsIdle() && ::GetWindowTextLengthA(::GetDlgItem(m_hWnd, IDC_IMAGE_TITLE)) > 0);
}

LRESULT CImageConfigPage::OnTimerMessage(WPARAM id, LPARAM lParam) {
  // Timers other than the title's are passed on to Windows' default handling.
  if (id != kTitleTimer) return static_cast<LRESULT>(::DefWindowProcA(m_hWnd, WM_TIMER, id, lParam));
  Guarded([this] { CommitTitle(); });
  return 0;
}

LRESULT CImageConfigPage::OnErase(WPARAM dc, LPARAM) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // Asked for at each erase, so a changed skin colour shows with the next repaint.
  const COLORREF skin = TUIGetColor(kDialogColorIndex, m_tuiInfo.style);
  CDC target;
  target.Attach(reinterpret_cast<HDC>(dc));
  RECT above = client;
  above.bottom = m_gradientArea.top;
  CBrush fill;
  fill.CreateSolidBrush(skin);
  ::FillRect(target.GetSafeHdc(), &above, fill);
  GradientFillRect(&target, m_gradientArea, Stepped(skin, kGradientTopShift), Stepped(skin, kGradientBottomShift),
                   FALSE);
  // The device context belongs to the sender of the message; without this the CDC would delete it
  // when it goes out of scope. Returning TRUE then tells Windows the background is done.
  target.Detach();
  return TRUE;
}
