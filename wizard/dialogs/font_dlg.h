// The Font dialog of a scene's title: the face from the installed outline
// families, Bold, Italic and Underline as picture buttons, the colour with
// its swatch, and a live preview of the title's own text.
#pragma once

#include <string>

#include "core/framework/dlg_binder.h"
#include "shell/framework/color_binder.h"
#include "wizard/binder_dialog.h"

class ClTitleFont;

class CFontDlg : public CGradientDialog {
 public:
  // The first argument is not used (the dialog has no parent).
  CFontDlg(CWnd* unused, const ClTitleFont& font, const char* previewText);
  ~CFontDlg() override;

  // Writes the face, the colour and the style bits (italic, bold, underline
  // as the buttons show them; other bits unchanged) into `font`.
  void GetFont(ClTitleFont& font) const;

  BOOL OnInitDialog() override;
  // A binder's value changed: the flags follow the style buttons and the
  // preview is drawn again.
  void OnChanged(UINT controlId, BOOL tracking) override;

  const std::string& GetFaceName() const { return m_face; }
  const std::string& GetPreviewText() const { return m_previewText; }

 protected:
  void OnFaceChanged();
  LRESULT OnDrawItem(WPARAM id, LPARAM item);
  void FillFaceList();
  void PutPicturesOnStyleButtons();
  // Sets the style buttons from the flags, then greys those whose style is
  // the only one the face has.
  void UpdateStyleButtons();
  void DrawPreview(const DRAWITEMSTRUCT& item);
  void RepaintPreview();

  ClColorBinder m_color;
  ClCheckBinder m_boldCheck;
  ClCheckBinder m_italicCheck;
  ClCheckBinder m_underlineCheck;
  std::string m_face;
  std::string m_previewText;
  HWND m_preview = nullptr;
  HFONT m_previewFont = nullptr;
  int m_bold = 0;
  int m_italic = 0;
  int m_underline = 0;

  DECLARE_MESSAGE_MAP()
};
