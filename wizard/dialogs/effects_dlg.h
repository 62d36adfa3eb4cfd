// The Effects dialog: gives the current scene one scene effect chosen from
// the pictured presets of the effect list, or takes its effect away (entry
// 0). It reads the list when its gallery is made, preselects the entry
// whose preset names the scene's effect, and applies the choice on OK.
#pragma once

#include <string>
#include <vector>

#include "shell/framework/taf_dialog.h"
#include "wizard/dialogs/effect_gallery.h"

class ClScene;
class CTAFStoreNode;

struct EffectEntry {
  std::string name;
  std::string path;  // the expanded preset path; empty for an entry without one
};

class CEffectsDlg : public CTAFDialog {
 public:
  // `listPath` is expanded already. No file is touched before the dialog runs.
  CEffectsDlg(ClScene* scene, const char* listPath, CWnd* parent);
  ~CEffectsDlg() override;

  BOOL OnInitDialog() override;
  // Applies the selected entry to the scene and ends the dialog; an entry
  // whose preset cannot be opened is reported and the dialog stays.
  void OnOK() override;

  // Opens the list and reads it; FALSE when it cannot be opened.
  BOOL LoadList(const char* path);
  // Reads the entries below the root: 0 for a null root (nothing touched).
  virtual BOOL FillFromNode(CTAFStoreNode* root);
  // The entry whose preset's name is the scene's effect's (the first of
  // equal ones, letter case counting); 0 without an effect or a match.
  int FindCurrentEffect();

  const char* GetListPath() const { return m_listPath.c_str(); }
  const std::vector<EffectEntry>& GetEntries() const { return m_entries; }
  int GetEntryCount() const { return m_count; }
  CEffectGallery& GetGallery() { return m_gallery; }

 protected:
  // OK and Cancel at the bottom right, where the template puts them.
  void LayoutButtons();
  void CreateGallery();
  LRESULT OnEraseBkgnd(WPARAM dc, LPARAM);

  int m_initialWidth = 0;
  int m_initialHeight = 0;
  int m_buttonTop = 0;
  int m_stripTop = 0;  // the placeholder's bottom as the template placed it
  ClScene* m_scene;
  int m_count = 0;
  std::vector<EffectEntry> m_entries;
  std::string m_listPath;
  CEffectGallery m_gallery;

  DECLARE_MESSAGE_MAP()
};
