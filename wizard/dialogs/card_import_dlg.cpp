/*
 * Offers the memory cards found on removable volumes and imports the chosen one's pictures at the
 * end of the show. OnInitDialog scans while the dialog is opening and ends it again when nothing
 * turns up. Each list item's data carries an index into m_volumes, so the list and that vector
 * must be refilled together, as ScanCards does. OnImport looks for the folder and its pictures
 * anew rather than relying on what the scan saw.
 */
#include "wizard/dialogs/card_import_dlg.h"

#include "core/exception.h"
#include "core/message_word.h"
#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "shell/framework/progress_scope.h"
#include "show/style.h"
#include "ui/tui/tui_api.h"
#include "wizard/dialogs/card_scan.h"
#include "wizard/wizard_pictures.h"

BEGIN_MESSAGE_MAP(CCardImportDlg, CGradientDialog)
ON_BN_CLICKED(IDC_CARD_IMPORT, CCardImportDlg::OnImport)
ON_BN_CLICKED(IDC_CARD_IMPORT_PICTURE, CCardImportDlg::OnImport)
END_MESSAGE_MAP()

namespace {

constexpr int kOneSet = 1;

}  // namespace

CCardImportDlg::CCardImportDlg(CWnd* parent) : CGradientDialog(IDD_CARD_IMPORT, parent) {}

BOOL CCardImportDlg::OnInitDialog() {
  CGradientDialog::OnInitDialog();
  // Both buttons run OnImport, so they stay disabled until the list has a selected card.
  for (int id : {IDC_CARD_IMPORT_PICTURE, IDC_CARD_IMPORT}) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
  HIMAGELIST picture = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_CARD_IMPORT_BUTTON),
                                            kLargeButtonCell, 0, kPictureMask, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (picture) {
    SendDlgItemMessageA(m_hWnd, IDC_CARD_IMPORT_PICTURE, TUI_BM_SETIMAGELIST, ButtonPictures(kOneSet, 0),
                        reinterpret_cast<LPARAM>(picture));
    ImageList_Destroy(picture);
  }
  if (ScanCards()) {
    SendDlgItemMessageA(m_hWnd, IDC_CARD_LIST, CB_SETCURSEL, 0, 0);
    for (int id : {IDC_CARD_IMPORT_PICTURE, IDC_CARD_IMPORT}) ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
    return TRUE;
  }
  // The dialog is normally not on screen yet, so the message goes to the parent if there is one.
  HWND parent = ::GetParent(m_hWnd);
  ClModule::ShowRememberedMessage(parent ? parent : m_hWnd,
                                  IDS_NO_MEMORY_CARD | message_word::kInfo | message_word::kOkButton,
                                  message_options::kNoCheckBox);
  EndDialog(IDCANCEL);
  return TRUE;
}

BOOL CCardImportDlg::ScanCards() {
  SendDlgItemMessageA(m_hWnd, IDC_CARD_LIST, CB_RESETCONTENT, 0, 0);
  m_volumes = VrListRemovableVolumes();
  // The index has 8 bits in the item data, so 256 volumes (0 to 255) are the most it can tell
  // apart.
  if (m_volumes.size() > kMaxVolumes) m_volumes.resize(kMaxVolumes);
  BOOL found = FALSE;
  CProgressScope scope;
  scope->SetText(ClString(static_cast<UINT>(IDS_SEARCHING_CARDS)));
  // An equal share of the progress per volume, 25 each for four; the empty case avoids a division
  // by zero.
  const double share = m_volumes.empty() ? 100.0 : 100.0 / static_cast<double>(m_volumes.size());
  for (size_t i = 0; i < m_volumes.size(); ++i) {
    scope->BeginStep(share, nullptr);
    const std::string folder = FindCardFolder(m_volumes[i].mountPoint);
    if (!folder.empty() && AddCard(i, folder)) found = TRUE;
    scope->EndStep(true);
  }
  return found;
}

BOOL CCardImportDlg::AddCard(size_t volumeIndex, const std::string& cardFolder) {
  if (volumeIndex >= m_volumes.size()) return FALSE;
  const size_t pictures = ListCardPictures(cardFolder).size();
  if (pictures == 0) return FALSE;
  // Capped so that a huge count cannot spill into the volume bits above it.
  const uint32_t count = pictures > kCountMask ? kCountMask : static_cast<uint32_t>(pictures);
  const VrVolume& volume = m_volumes[volumeIndex];
  const std::string& name = volume.label.empty() ? volume.mountPoint : volume.label;
  const ClString format(static_cast<UINT>(IDS_CARD_ITEM));
  ClString text;
  text.Format(format.GetText(), name.c_str(), static_cast<int>(count));
  const LRESULT item =
      SendDlgItemMessageA(m_hWnd, IDC_CARD_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetText()));
  if (item < 0) return FALSE;
  // Volume 2 with 300 pictures gives 0x0200012C; OnImport shifts right by 24 to get 2 and masks to
  // get 300.
  const uint32_t data = static_cast<uint32_t>(volumeIndex) << kVolumeShift | count;
  SendDlgItemMessageA(m_hWnd, IDC_CARD_LIST, CB_SETITEMDATA, static_cast<WPARAM>(item), data);
  return TRUE;
}

void CCardImportDlg::OnImport() {
  const LRESULT item = SendDlgItemMessageA(m_hWnd, IDC_CARD_LIST, CB_GETCURSEL, 0, 0);
  if (item < 0) return;
  const auto data =
      static_cast<uint32_t>(SendDlgItemMessageA(m_hWnd, IDC_CARD_LIST, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
  const size_t volume = data >> kVolumeShift;
  if (volume >= m_volumes.size() || (data & kCountMask) == 0) return;
  const std::string folder = FindCardFolder(m_volumes[volume].mountPoint);
  // The card went since the scan: the dialog stays.
  if (folder.empty()) return;
  ImportPictures(ListCardPictures(folder));
  EndDialog(IDOK);
}

// A picture that fails with ClErrResource is dealt with inside the loop and need not end the
// import; any other exception leaves the loop for the outer handlers, and the scenes added so far
// stay.
void CCardImportDlg::ImportPictures(const std::vector<std::string>& pictures) {
  try {
    CSlideshowApp* app = CSlideshowApp::Get();
    ClStyle* style = app ? app->GetStyle() : nullptr;
    if (!style) throw ClErrApp();
    CProgressScope scope;
    scope->SetText(ClString(static_cast<UINT>(IDS_LOADING_IMAGE)));
    // Moves on only after a successful insert, so a failure leaves no gap: with 5 scenes and the
    // second of three pictures failing, the first goes in at 5 and the third at 6.
    int index = app->GetSceneCount();
    const double share = 100.0 / static_cast<double>(pictures.empty() ? 1 : pictures.size());
    for (const std::string& path : pictures) {
      if (scope->IsCancelled()) break;
      scope->BeginStep(share, path.c_str());
      try {
        style->InsertImageCopy(path.c_str(), index, scope.Get());
        ++index;
      } catch (const ClErrResource& error) {
        // The failed step marked the progress cancelled; the user decides,
        // unless Cancel was pressed: then nothing more is asked or imported.
        if (scope->IsCancelRequested()) break;
        const int answer = ClModule::ShowRememberedMessage(
            m_hWnd,
            IDS_INSERT_IMAGES_FAILED | message_word::kError | message_word::kAbortButton | message_word::kIgnoreButton,
            message_options::kNoCheckBox, path.c_str(), error.GetText());
        // Ignore goes on only if the progress can be resumed; still marked cancelled, it would end
        // the loop at the next IsCancelled test.
        if (answer == IDABORT || !scope->ResumeAfterFailure()) break;
      }
      if (!scope->EndStep(true)) break;
    }
  } catch (const ClException& error) {
    error.Report(m_hWnd);
  } catch (...) {
    // Nothing more to tell: what was imported stays.
  }
}
