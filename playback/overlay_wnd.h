// The window the preview shows its pictures in. It keeps a 32-bit picture of
// its own size and paints it stretched over its client area. The hardware
// overlay mode of its design needs a video overlay surface; this system has
// none, so opening the overlay always fails and the window paints through
// the window layer's raster path.
#pragma once

#include <cstdint>

#include "core/window.h"
#include "imaging/bitmap.h"

// Mode flags of Setup.
enum : uint32_t {
  OVERLAY_PRESENT_BY_REFERENCE = 0x1,  // B,G,R,A and B,G,R pictures are shown without a copy
  OVERLAY_NO_HOOK = 0x2,               // EnableOverlay installs no message hook
};

class COverlayWnd : public ClWindow {
 public:
  static constexpr COLORREF kKeyColor = 0x0041403F;

  COverlayWnd();
  ~COverlayWnd() override;

  // The skinned-UI window class with class style 3 (redraw on any size
  // change); without the skinned library bound, a plain class of that style.
  static const char* GetWindowClass();

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void OnPaint();

  // Once per window: the picture size, the overlay's pixel format and the
  // mode flags; 0 when already set up.
  int Setup(int width, int height, int overlayFormat, uint32_t modeFlags);
  void Teardown();
  // Shows the picture (converted and scaled into the window's own picture
  // unless shown by reference) and paints it into the window's backing
  // image; the screen follows at the next turn of the event loop. 0 before
  // Setup.
  int Present(const TPLImage* picture);

  // The overlay path. There is no overlay hardware: switching it on fails.
  int EnableOverlay(int on);
  int SwitchOverlay(int on);
  void PlaceOverlay() {}
  void RefreshKeyColor();
  void SetAppActive(int active);

  int IsSetUp() const { return m_isSetUp; }
  uint32_t GetKeyPixel() const { return m_keyPixel; }
  const ClBitmap& GetPicture() const { return m_picture; }

 private:
  uint32_t m_modeFlags = 0;
  COLORREF m_keyColor = kKeyColor;
  uint32_t m_keyPixel = 0;
  int m_width = 0;
  int m_height = 0;
  int m_overlayFormat = 0;
  int m_isSetUp = 0;
  int m_overlayWanted = 0;
  int m_appActive = 1;
  ClBitmap m_picture;
  ClBitmap m_current;  // what painting shows; normally m_picture
};
