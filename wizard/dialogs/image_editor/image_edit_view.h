// The Image Editor's preview: a picture canvas showing the editor's
// preview picture, made in a window class that repaints on every resize.
#pragma once

#include "wizard/canvas/tool_server_preview.h"

class CImageEditorDlg;

class CImageEditView : public CToolServerPreview {
 public:
  explicit CImageEditView(CImageEditorDlg* editor) : m_editor(editor) {}

  // A visible child clipped by its siblings.
  BOOL CreateIn(const RECT& rect, CWnd* parent, UINT id);
  CImageEditorDlg* GetEditor() const { return m_editor; }

 private:
  CImageEditorDlg* m_editor;
};
