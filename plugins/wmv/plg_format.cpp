/*
 * Answers the host's questions about the one export format from a static table row. CPlgFormat
 * loads the row's three texts once, when built, and keeps a pointer to the row. Exporters and
 * button pictures are created anew on each GetInterface call.
 */
#include "plugins/wmv/plg_format.h"

#include <new>

#include "core/module.h"
#include "plugins/wmv/wmv_exporter.h"
#include "resources/Vidmarrow/resource_ids.h"

namespace {

const char* WmvExporterName() { return "Windows Media exporter"; }

const PLGFormatDesc kFormats[] = {
    {0, IDS_FORMAT_NAME, IDS_FORMAT_FILTER, IDS_FORMAT_DESCRIPTION, IDB_FORMAT_BUTTON, WmvExporterName,
     CreateWmvExporter},
};

}  // namespace

unsigned WmvFormatCount() { return sizeof kFormats / sizeof kFormats[0]; }

// The index is not checked here; it must be below WmvFormatCount(), which
// CPlgModuleBase::CreateFormat tests first.
const PLGFormatDesc& WmvFormatRow(unsigned index) { return kFormats[index]; }

PLGExporter* CreateWmvExporter() { return new (std::nothrow) CWmvExporter; }

CPlgFormat::CPlgFormat(const PLGFormatDesc* row)
    : m_row(row),
      m_displayName(static_cast<UINT>(row->nameId)),
      m_filter(static_cast<UINT>(row->filterId)),
      m_description(static_cast<UINT>(row->descriptionId)) {}

PLGInterface* CPlgFormat::GetInterface(int id) {
  if (id == PLG_INTERFACE_EXPORTER) return m_row->CreateExporter();
  if (id == PLG_INTERFACE_BITMAP && m_row->bitmapId != 0) return new (std::nothrow) CPlgBitmap(m_row->bitmapId);
  return nullptr;
}

HBITMAP CPlgBitmap::LoadBitmap() { return ClModule::LoadBitmap(MAKEINTRESOURCEA(m_bitmapId)); }
