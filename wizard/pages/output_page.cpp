/*
 * Builds a button for each exporter plug-in found, up to the limit, and runs the matching exporter
 * on a click. The constructor counts the exporters, loads the shared image list and adds the
 * items, with an exporter's own picture where it supplies one. A button's command ID carries the
 * exporter's ordinal, which the handlers turn back into a plug-in index, so the order of exporters
 * must not change while the page exists.
 */
#include "wizard/pages/output_page.h"

#include "core/exception.h"
#include "core/module.h"
#include "playback/plugin_list.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/tui/tui_tab_page.h"
#include "wizard/wizard_pictures.h"

namespace {

constexpr UINT kFirstExportId = 1350;
// IDs 1350 to 1359. The message map covers just this range, so a button beyond it would reach
// neither handler.
constexpr UINT kLastExportId = kFirstExportId + COutputPage::kMaxExporters - 1;
// The list page's buttons take three pictures each.
constexpr WORD kOneSet = 1;

}  // namespace

BEGIN_MESSAGE_MAP(COutputPage, CWizardListPage)
ON_COMMAND_RANGE(kFirstExportId, kLastExportId, COutputPage::OnExport)
ON_UPDATE_COMMAND_UI_RANGE(kFirstExportId, kLastExportId, COutputPage::OnUpdateExport)
END_MESSAGE_MAP()

COutputPage::COutputPage(ClPluginList& plugins) : CWizardListPage(IDS_OUTPUT_CAPTION), m_plugins(plugins) {
  m_backgroundId = IDB_OUTPUT_CORNER;
  SetHelpId(kHelpId);
  int count = 0;
  // Counted before the image list is loaded, because the count is passed as the number of images
  // by which the list grows.
  for (int i = plugins.NextOfKind(PLG_KIND_EXPORTER, -1); i >= 0 && count < kMaxExporters;
       i = plugins.NextOfKind(PLG_KIND_EXPORTER, i))
    ++count;
  m_icons = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_EXPORTER_BUTTONS), kLargeButtonCell,
                                 count, kPictureMask, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  m_iconStyle = kOneSet;
  for (int n = 0; n < count; ++n) {
    ClPluginEntry* entry = plugins.GetEntry(static_cast<unsigned>(plugins.IndexOfKind(PLG_KIND_EXPORTER, n)));
    const std::string text = std::string(entry->GetName()) + "\r\n" + entry->GetDescription();
    AddItem(kFirstExportId + static_cast<UINT>(n), text.c_str(), ExporterImage(*entry));
  }
  SetNextPage(kNoNextStep, kLinkAbsolute);
}

WORD COutputPage::ExporterImage(ClPluginEntry& entry) {
  WORD image = kGenericExporterImage;
  if (!m_icons) return image;
  // The picture is copied into the list: it stays when the plug-in unloads.
  ClPluginInterfaceRef bitmap = entry.GetInterface(PLG_INTERFACE_BITMAP);
  if (!bitmap.IsEmpty()) {
    PLGBitmap* source = bitmap.GetAs<PLGBitmap>();
    if (HBITMAP picture = source->LoadBitmap()) {
      // ImageList_AddMasked returns -1 when it fails, and then the generic picture stays.
      const int index = ImageList_AddMasked(m_icons, picture, source->GetMaskColor());
      DeleteObject(picture);
      if (index >= 0) image = static_cast<WORD>(index);
    }
  }
  return image;
}

void COutputPage::OnExport(UINT id) {
  try {
    // ID 1352 gives ordinal 2, the third exporter.
    m_plugins.RunExport(m_plugins.IndexOfKind(PLG_KIND_EXPORTER, static_cast<int>(id - kFirstExportId)));
  } catch (const ClException& error) {
    error.Report(m_hWnd);
  }
}

void COutputPage::OnUpdateExport(CCmdUI* state) {
  CSlideshowApp* app = CSlideshowApp::Get();
  // A negative index means that no exporter has this ordinal, which greys the button.
  const bool exporter = m_plugins.IndexOfKind(PLG_KIND_EXPORTER, static_cast<int>(state->m_nID - kFirstExportId)) >= 0;
  state->Enable(CAppBusyState::Get().GetBusy() == CAppBusyState::kIdle && app && app->GetSceneCount() > 0 && exporter);
}
