// The Image Editor: corrects one picture (brightness, contrast and gamma
// with automatic levels, colour balance, red eyes, quarter turns) with a
// zoomable live preview. It edits the caller's settings in place and
// redraws the preview after every change; the picture it was given is only
// read, when the editor is made. The tool pages change with the radio
// group of tool buttons at the top left.
#pragma once

#include <memory>

#include "imaging/bitmap.h"
#include "shell/framework/taf_dialog.h"
#include "wizard/dialogs/image_editor/enhance_page.h"
#include "wizard/dialogs/image_editor/image_edit_view.h"
#include "wizard/dialogs/image_editor/image_editor_layout.h"

class ClEnhanceSettings;

class CImageEditorDlg : public CTAFDialog {
 public:
  // Copies the picture twice (source and preview, in its format); raises
  // ClErrOutOfMemory when that fails, before anything is shown.
  CImageEditorDlg(const ClBitmap* picture, ClEnhanceSettings* settings, CWnd* parent);
  ~CImageEditorDlg() override;
  CImageEditorDlg(const CImageEditorDlg&) = delete;
  CImageEditorDlg& operator=(const CImageEditorDlg&) = delete;

  BOOL OnInitDialog() override;

  // The preview again from the source and the settings, shown at once. A
  // change that comes while a preview is being made is taken up when it is
  // done (the last settings win).
  void Apply();
  // Replaces the tool page (0 brightness, 1 colour balance, 2 red eye);
  // FALSE for another index or a page that cannot be made, which leaves
  // the page area empty.
  BOOL SelectPage(int index);
  // Places the controls for the present client size.
  void Layout();

  ClEnhanceSettings* GetSettings() const { return m_settings; }
  // The picture turned by the settings' rotation, and it corrected.
  ClBitmap& GetSource() { return m_source; }
  const ClBitmap& GetPreview() const { return m_preview; }
  CImageEditView& GetView() { return m_view; }
  CEnhancePage* GetPage() const { return m_page.get(); }
  int GetPageIndex() const { return m_pageIndex; }
  SIZE GetInitialSize() const { return SIZE{m_initialWidth, m_initialHeight}; }

 protected:
  void OnToolButton(UINT id);
  void OnZoomIn();
  void OnZoomOut();
  void OnFit();
  void OnFullSize();
  void OnRotateClockwise();
  void OnRotateCounterClockwise();
  LRESULT OnSizeMessage(WPARAM type, LPARAM size);
  LRESULT OnSizingMessage(WPARAM edge, LPARAM rect);
  LRESULT OnGetMinMaxInfo(WPARAM, LPARAM info);
  LRESULT OnDestroyMessage(WPARAM, LPARAM);

  DECLARE_MESSAGE_MAP()

 private:
  void PutPicturesOnButtons();
  // Notes the template's places of the controls the layout moves (before
  // the placeholders go).
  void KeepTemplatePlaces();
  void ApplyOnce();
  // Turns the source by quarter turns clockwise; ClErrOutOfMemory when the
  // turned copy cannot be made (the source stays as it was).
  void TurnSource(int quarterTurns);
  void Rotate(int quarterTurns);
  // Runs a command, reporting a program error over the editor.
  template <typename Command>
  void Run(Command&& command);

  int m_initialWidth = 0;
  int m_initialHeight = 0;
  ClBitmap m_source;
  ClBitmap m_preview;
  CImageEditView m_view;
  std::unique_ptr<CEnhancePage> m_page;
  int m_pageIndex = -1;
  // The page's place in the last layout.
  RECT m_pageArea{};
  // Where the template placed the controls, for the layout to keep.
  EditorPlaces m_places{};
  ClEnhanceSettings* m_settings;
  bool m_applying = false;
  bool m_applyAgain = false;
};
