// The skinned dialog: a class-library dialog whose template the skinned-UI
// library rewrites before the dialog is made, so that its controls take the
// skinned classes. Without the library it is the plain dialog.
#pragma once

#include "ui/classlib/dialog.h"
#include "ui/tui/tui_api.h"

class CTUIDialog : public CDialog {
  DECLARE_DYNAMIC(CTUIDialog)

 public:
  CTUIDialog() { InitTUIDialog(); }
  explicit CTUIDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) { InitTUIDialog(); }
  explicit CTUIDialog(LPCSTR templateName, CWnd* parent = nullptr) : CDialog(templateName, parent) { InitTUIDialog(); }

  // -1 when no template can be found.
  INT_PTR DoModal() override;

  // Modeless creation. CreateFromId names the resource by its id; Create
  // finds the resource (the resource module first, then this module) and
  // creates from it; CreateFromResource creates from a loaded template;
  // CreateIndirectDefault is CreateIndirect with the resource module's
  // controls. FALSE when the template is missing or the window was not made.
  virtual BOOL CreateFromId(UINT templateId, CWnd* parent);
  virtual BOOL Create(LPCSTR templateName, CWnd* parent);
  BOOL Create(UINT templateId, CWnd* parent = nullptr) { return CreateFromId(templateId, parent); }
  virtual BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent, void* dialogInit, HINSTANCE instance);
  virtual BOOL CreateFromResource(HGLOBAL loadedTemplate, CWnd* parent, HINSTANCE instance);
  virtual BOOL CreateIndirectDefault(const DLGTEMPLATE* dialogTemplate, CWnd* parent, void* dialogInit);

  const TUIDIALOGINFO& GetDialogInfo() const { return m_tuiInfo; }

 protected:
  // Creates from the template as rewritten by the library; `asChildPage`
  // turns the rewritten header into that of a control-parent child.
  BOOL CreatePatched(const DLGTEMPLATE* dialogTemplate, CWnd* parent, void* dialogInit, HINSTANCE instance,
                     bool asChildPage);

  TUIDIALOGINFO m_tuiInfo{};

 private:
  // The construction step every constructor runs.
  void InitTUIDialog();
};
