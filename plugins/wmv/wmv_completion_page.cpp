/*
 * Shows how the export ended and lets the user act on the finished file. Each time the page
 * becomes active it copies the result text from the job's shared status and leaves OK as the way
 * out. The three buttons work on the job's output path through the shell or the mail helper, and
 * their failures go to the host's message box.
 */
#include "plugins/wmv/wmv_completion_page.h"

#include <cstring>
#include <string>

#include "core/module.h"
#include "platform/win/image_list.h"
#include "platform/win/shell_services.h"
#include "platform/win/ui_resources.h"
#include "plugins/wmv/plg_module.h"
#include "plugins/wmv/wmv_mail.h"
#include "resources/Vidmarrow/resource_ids.h"
#include "ui/tui/tui_api.h"
#include "ui/tui/tui_tab_dialog.h"

namespace {

constexpr int kPictureSize = 48;
constexpr COLORREF kMaskColor = 0xFF00FF;  // magenta
// Three pictures per button: normal, pressed, disabled.
constexpr WORD kThreePictures = 1;
struct PictureButton {
  int id;
  WORD firstPicture;
};
// The picture strip holds three consecutive pictures for each button: 0 to 2 play, 3 to 5 open the
// folder, 6 to 8 send mail.
constexpr PictureButton kPictureButtons[] = {{IDC_WMV_PLAY, 0}, {IDC_WMV_OPEN_FOLDER, 3}, {IDC_WMV_SEND_MAIL, 6}};
constexpr int kTextChars = 264;
// The shell's results up to this value are errors.
constexpr UINT_PTR kShellErrorLimit = 32;

// The folder part of a path, up to and including its last separator.
std::string FolderOf(const char* path) {
  const std::string text = path;
  const size_t last = text.find_last_of("\\/");
  // A bare file name has no separator and gives an empty folder.
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWmvCompletionPage, CTAFPropertyPageHandler)
ON_BN_CLICKED(IDC_WMV_PLAY, CWmvCompletionPage::OnPlay)
ON_BN_CLICKED(IDC_WMV_OPEN_FOLDER, CWmvCompletionPage::OnOpenFolder)
ON_BN_CLICKED(IDC_WMV_SEND_MAIL, CWmvCompletionPage::OnSendMail)
END_MESSAGE_MAP()

CWmvCompletionPage::CWmvCompletionPage(WmvExportJob& job)
    : CTAFPropertyPageHandler(IDD_WMV_COMPLETION_PAGE, 0, FALSE), m_job(job) {
  SetResourceModule(ClModule::GetInstance());
}

BOOL CWmvCompletionPage::OnInitDialog() {
  const BOOL focus = CTAFPropertyPageHandler::OnInitDialog();
  // The strip is cut into pictures 48 pixels wide, and its magenta pixels become transparent.
  HIMAGELIST pictures = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_FINISH_BUTTONS),
                                             kPictureSize, 0, kMaskColor, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (pictures) {
    // Each button keeps its own copy.
    for (const PictureButton& button : kPictureButtons)
      ::SendDlgItemMessageA(m_hWnd, button.id, TUI_BM_SETIMAGELIST, MAKEWPARAM(button.firstPicture, kThreePictures),
                            reinterpret_cast<LPARAM>(pictures));
    ImageList_Destroy(pictures);
  }
  return focus;
}

BOOL CWmvCompletionPage::OnSetActive() {
  char result[sizeof m_job.status->resultText];
  {
    // The lock covers only the copy, so the text cannot change halfway through it and the lock is
    // not held during the window call that follows.
    ClAutoLock guard(m_job.status->lock);
    std::memcpy(result, m_job.status->resultText, sizeof result);
  }
  // Ends the text even if it filled the whole array.
  result[sizeof result - 1] = '\0';
  ::SetDlgItemTextA(m_hWnd, IDC_WMV_RESULT, result);
  EnableButton(kTabNext, FALSE);
  EnableButton(kTabPrevious, FALSE);
  EnableButton(kTabCancel, FALSE);
  EnableButton(kTabOk, TRUE);
  return TRUE;
}

void CWmvCompletionPage::OnPlay() {
  const auto opened =
      reinterpret_cast<UINT_PTR>(ShellExecuteA(m_hWnd, "open", m_job.outputPath, nullptr, nullptr, SW_SHOWNORMAL));
  if (opened <= kShellErrorLimit) ReportFailure(IDS_PLAY_FAILED);
}

void CWmvCompletionPage::OnOpenFolder() {
  const auto opened = reinterpret_cast<UINT_PTR>(
      ShellExecuteA(m_hWnd, "explore", FolderOf(m_job.outputPath).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (opened <= kShellErrorLimit) ReportFailure(IDS_OPEN_FOLDER_FAILED);
}

void CWmvCompletionPage::OnSendMail() {
  if (!WmvSendByMail(m_hWnd, m_job.outputPath)) ReportFailure(IDS_MAIL_FAILED);
}

void CWmvCompletionPage::ReportFailure(UINT textId) {
  CPlgModuleBase* module = CPlgModuleBase::GetRegistered();
  // Without a registered module, a host or the string itself, the failure passes without a
  // message.
  PLGHost* host = module ? module->GetHost() : nullptr;
  char text[kTextChars * 2];
  if (host && ClModule::LoadString(textId, text, sizeof text) > 0) host->MessageBox(0, text);
}
