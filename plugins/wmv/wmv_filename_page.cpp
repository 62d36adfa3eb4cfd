/*
 * Shows the job's output path and lets the user replace it through the system's save dialog. The
 * job itself holds the path, so the page needs no step to commit it when the user moves on.
 */
#include "plugins/wmv/wmv_filename_page.h"

#include <cstring>

#include "core/module.h"
#include "platform/win/file_dialog.h"
#include "resources/Vidmarrow/resource_ids.h"

namespace {

constexpr int kFilterChars = 256;
// The dialog itself asks before an existing file is chosen and insists on an existing folder.
constexpr DWORD kSaveFlags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

}  // namespace

BEGIN_MESSAGE_MAP(CWmvFilenamePage, CTAFPropertyPageHandler)
ON_BN_CLICKED(IDC_WMV_SAVE_AS, CWmvFilenamePage::OnSaveAs)
END_MESSAGE_MAP()

CWmvFilenamePage::CWmvFilenamePage(WmvExportJob& job)
    : CTAFPropertyPageHandler(IDD_WMV_FILENAME_PAGE, 0, FALSE), m_job(job) {
  SetResourceModule(ClModule::GetInstance());
}

BOOL CWmvFilenamePage::OnInitDialog() {
  const BOOL focus = CTAFPropertyPageHandler::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, IDC_WMV_FILENAME, m_job.outputPath);
  return focus;
}

void CWmvFilenamePage::OnSaveAs() {
  // The filter's pairs are written with "\n" between their parts.
  char filter[kFilterChars] = {};
  // The dialog expects its filter list to end with two NULs. Loading one byte less than the buffer
  // holds keeps the last byte zero, so "A\n*.b\n" becomes "A", "*.b" and an empty string that ends
  // the list.
  ClModule::LoadString(IDS_WMV_FILE_FILTER, filter, sizeof filter - 1);
  for (char* c = filter; *c; ++c)
    if (*c == '\n') *c = '\0';
  char path[MAX_PATH] = {};
  // The dialog edits a copy, so abandoning it leaves the job's path as it was.
  std::memcpy(path, m_job.outputPath, sizeof path);
  path[sizeof path - 1] = '\0';
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = m_hWnd;
  request.lpstrFilter = filter;
  request.lpstrFile = path;
  request.nMaxFile = sizeof path;
  request.lpstrDefExt = "wmv";
  request.Flags = kSaveFlags;
  // A path that does not fit is refused by the dialog, never cut.
  if (!GetSaveFileNameA(&request)) return;
  std::memcpy(m_job.outputPath, path, sizeof m_job.outputPath);
  ::SetDlgItemTextA(m_hWnd, IDC_WMV_FILENAME, m_job.outputPath);
}
