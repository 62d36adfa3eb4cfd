// The about box: a dialog that fits itself around its picture, draws a
// title onto the picture (white on a dark spot, black on a light one) on the
// rows of the OK button, and shows a text below the picture.
#pragma once

#include "core/string.h"
#include "shell/framework/taf_dialog.h"

class CTAFAboutDlg : public CTAFDialog {
 public:
  static constexpr int kDefaultSize = 50;

  CTAFAboutDlg(UINT bitmapId, const char* body, const char* title, CWnd* parent = nullptr);
  ~CTAFAboutDlg() override;

  BOOL OnInitDialog() override;

  const RECT& GetTitleRect() const { return m_titleRect; }
  COLORREF GetTitleColor() const { return m_titleColor; }

 protected:
  LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void FitToPicture();

  UINT m_bitmapId;
  ClString m_body;
  ClString m_title;
  HBITMAP m_bitmap = nullptr;
  int m_width = kDefaultSize, m_height = kDefaultSize;
  HPALETTE m_palette = nullptr;
  RECT m_titleRect{};
  COLORREF m_titleColor = 0xFFFFFF;
};
