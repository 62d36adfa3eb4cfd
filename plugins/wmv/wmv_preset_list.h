// The settings page's list of presets: a list box of the presets' names
// whose items carry the presets' indexes in their section, with the
// selected preset's description in a control beside it. Its value is the
// selected index.
#pragma once

#include "core/framework/dlg_binder.h"
#include "core/string.h"
#include "plugins/wmv/wmv_presets.h"

class CWmvPresetList : public ClCtrlBinder {
 public:
  // The preset file and its section (an empty section: the root); refills
  // the list when attached.
  void SetSource(const char* path, const char* section);
  // Selects the preset with the index (nothing when it is not listed) and
  // shows its description.
  virtual void SetValue(int index);
  // The control that shows the description (0: none).
  virtual void SetDescriptionControl(int id);
  // Whether a preset is listed; every one is.
  virtual bool Accept(const WmvPresetItem&) { return true; }

  int GetValue() const { return m_value; }
  // Whether a preset with the index is in the list.
  bool IsListed(int index) const;

  BOOL Attach(HWND dialog, LPARAM lParam) override;
  int OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill();
  void Select();
  void ShowDescription();

  ClString m_path;
  ClString m_section;
  int m_value = -1;
  int m_descriptionId = 0;
};
