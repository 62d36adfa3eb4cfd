// The list of AutoStyles: a sorted list box of the names of the style files
// found under the installation's style folder, each item's data the index
// of its file in the path list, and a static control beside it that shows
// the highlighted style's description.
#pragma once

#include <string>
#include <vector>

#include "core/framework/dlg_binder.h"

class CStyleListBox : public ClCtrlBinder {
 public:
  static constexpr const char kStyleFolder[] = "{PRG}\\Presets\\Styles";
  static constexpr const char kStylePattern[] = "*.STY";

  // The base binding, then the description control; a dialog that exists
  // already gets its list at once. The record holds a std::string path.
  void Bind(ClDlgBinderRoot* root, int listId, int recordOffset, int descriptionId);
  BOOL Attach(HWND dialog, LPARAM lParam) override;
  int OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) override;
  void Load(const void* record) override;
  void Store(void* record) override;

  // Lists every readable, named style file of the style folder and its
  // sub-folders, then highlights the first found.
  void FillList();
  // Adds the file when it is a style with a name.
  void AddStyle(const char* path);
  // Highlights the item of the path index.
  void SelectByData(int index);
  // Highlights the style of the path: the same path first, then one that
  // differs only in case; else the highlight stays.
  void SelectByPath(const char* path);
  void ShowDescription();

  // The highlighted style's file, or null.
  const std::string* GetSelectedPath() const;
  int GetSelectedIndex() const { return m_selected; }

 private:
  HWND List() const { return Item(m_controlId); }

  int m_descriptionId = -1;
  HWND m_description = nullptr;
  std::vector<std::string> m_paths;
  int m_selected = -1;
};
