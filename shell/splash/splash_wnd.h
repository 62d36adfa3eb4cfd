// The start-up splash: a borderless topmost window of the picture's size,
// centred on the screen, that fades in, shows a status line near the
// picture's bottom (white on a dark picture, black on a light one) and fades
// out when its timer runs out. It is a progress display too, whose text is
// the status line, so the plug-in scan can report to it.
#pragma once

#include "core/progress.h"
#include "core/string.h"
#include "ui/classlib/wnd.h"

class CTAFSplashWnd : public CWnd, public ClProgress {
 public:
  static constexpr UINT_PTR kTimerSplash = 0;
  static constexpr DWORD kFadeMs = 500;

  // Nothing is made when the bitmap cannot be loaded: no window, no error.
  explicit CTAFSplashWnd(UINT bitmapId);
  ~CTAFSplashWnd() override;

  // ms > 0: fades out and goes when that time has passed; 0: at once.
  void StartFade(int ms);

  void SetText(const char* text) override;
  void GetText(ClString& out) override { out = m_text; }
  void OnUpdate() override {}

  COLORREF GetTextColor() const { return m_textColor; }
  const RECT& GetTextRect() const { return m_textRect; }

 protected:
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
  LRESULT OnTimer(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void Draw(HDC dc);

  HBITMAP m_bitmap = nullptr;
  bool m_alpha = false;
  int m_width = 0, m_height = 0;
  HPALETTE m_palette = nullptr;
  ClString m_text;
  RECT m_textRect{};
  COLORREF m_textColor = 0;
};
