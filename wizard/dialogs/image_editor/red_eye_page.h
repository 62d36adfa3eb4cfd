// The Red Eye Reduction page: while it lives the editor's view holds its
// red-eye tool, and a click on an eye adds a red-eye box there; Remove
// all, Undo and Redo work on the settings' boxes.
#pragma once

#include "wizard/dialogs/image_editor/enhance_page.h"

class CRedEyePage : public CEnhancePage {
 public:
  explicit CRedEyePage(CImageEditorDlg* editor);
  ~CRedEyePage() override;

  BOOL OnInitDialog() override;
  // A press of the tool: a box at that picture point.
  void OnToolChanged(CCanvasTool* tool, int code, int flag) override;

 protected:
  void OnRemoveAll();
  void OnUndo();
  void OnRedo();
  LRESULT OnDestroyMessage(WPARAM, LPARAM);

  DECLARE_MESSAGE_MAP()

 private:
  // Applies the settings and enables Undo and Redo by what they can do.
  void ApplyAndUpdate();
  void UpdateButtons();
  void PutPicturesOnButtons();

  bool m_holdsTool = false;
};
