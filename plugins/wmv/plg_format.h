// The formats the plug-in offers (one: Windows Media video), the format
// objects the host reads, and the button picture.
#pragma once

#include "core/string.h"
#include "plugin_api/plugin_contract.h"

// One row of the plug-in's format table.
struct PLGFormatDesc {
  int id;
  int nameId;  // string ids of the plug-in's resources
  int filterId;
  int descriptionId;
  int bitmapId;  // 0: no button picture
  const char* (*GetName)();
  PLGExporter* (*CreateExporter)();
};

unsigned WmvFormatCount();
const PLGFormatDesc& WmvFormatRow(unsigned index);

// A new Windows Media exporter, or null.
PLGExporter* CreateWmvExporter();

class CPlgFormat : public PLGFormat {
 public:
  // Loads the row's texts from the plug-in's string table.
  explicit CPlgFormat(const PLGFormatDesc* row);

  int GetKind() override { return PLG_KIND_EXPORTER; }
  const char* GetName() override { return m_row->GetName(); }
  int GetId() override { return m_row->id; }
  const char* GetDisplayName() override { return m_displayName; }
  const char* GetFilter() override { return m_filter; }
  const char* GetDescription() override { return m_description; }
  // 2: a new exporter; 3: a new button picture when the row has one.
  PLGInterface* GetInterface(int id) override;

 private:
  const PLGFormatDesc* m_row;
  ClString m_displayName;
  ClString m_filter;
  ClString m_description;
};

class CPlgBitmap : public PLGBitmap {
 public:
  explicit CPlgBitmap(int bitmapId) : m_bitmapId(bitmapId) {}
  // The picture from the plug-in's own resources; the caller deletes it.
  HBITMAP LoadBitmap() override;
  COLORREF GetMaskColor() override { return 0xFF00FF; }

 private:
  int m_bitmapId;
};
