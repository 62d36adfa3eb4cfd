// The base of the Image Editor's tool pages: a child dialog made from its
// page template when its tool is chosen, the root of its control binders
// (they show the editor's settings and report every change) and the
// listener of a tool the page puts into the editor's view.
#pragma once

#include <memory>

#include "wizard/binder_dialog.h"
#include "wizard/canvas/canvas_tool.h"
#include "wizard/canvas/tool_listener.h"

class CImageEditorDlg;
class ClEnhanceSettings;

class CEnhancePage : public CBinderDialog, public CToolListener {
 public:
  // The pages in the order of the editor's tool buttons.
  enum { kBrightness, kColorBalance, kRedEye, kPageCount };

  CEnhancePage(CImageEditorDlg* editor, UINT templateId);
  ~CEnhancePage() override;

  // A page of the index, not yet made; null for an index out of range.
  static std::unique_ptr<CEnhancePage> Make(int index, CImageEditorDlg* editor);

  // Makes the page's window in the editor (hidden), its controls showing
  // the settings; FALSE when it cannot be made.
  virtual BOOL CreatePage();

  void OnToolAttached(CCanvasTool*) override {}
  void OnToolDetached(CCanvasTool*) override {}
  void OnToolChanged(CCanvasTool*, int, int) override {}

  // Enter and Escape in a page are the editor's.
  void OnOK() override;
  void OnCancel() override;

 protected:
  ClEnhanceSettings& Settings() const;
  // Runs a command of the page, reporting a program error over it.
  template <typename Command>
  void Run(Command&& command);

  CImageEditorDlg* m_editor;
  UINT m_templateId;
};

#include "wizard/reported_command.h"

template <typename Command>
void CEnhancePage::Run(Command&& command) {
  RunReported(m_hWnd, static_cast<Command&&>(command));
}
