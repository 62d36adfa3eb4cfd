// A window that shows a picture at a zoom factor and scroll offset and
// hands mouse, key and timer input, converted to picture coordinates, to
// one attached tool.
//
// Coordinates: window coordinates are client pixels; picture coordinates
// are pixels of the picture. Each axis has an offset (the window position
// of the picture's left or top edge) and a scale (picture pixels per window
// pixel: 0.5 shows the picture twice as large). The zoom factor the user
// sees is 1 / scale.
#pragma once

#include "shell/framework/taf_wnd.h"

class CCanvasTool;

class CToolServer : public CTAFWnd {
  DECLARE_DYNAMIC(CToolServer)

 public:
  // The timer a tool starts with StartTimer.
  static constexpr UINT_PTR kToolTimer = 1;
  // Scales the zoom keeps to: 10 shows a tenth, 0.1 ten times the size.
  static constexpr double kMaximumScale = 10.0;
  static constexpr double kMinimumScale = 0.1;
  // Bits of the mouse-button state.
  enum : int { kLeftHeld = 1, kRightHeld = 2 };

  CToolServer();
  ~CToolServer() override;

  // Makes the window with the framework's window class.
  BOOL Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Releases the current tool, then attaches `tool` with a reference of
  // the server's own (null: no tool, TRUE). FALSE when the tool refuses.
  virtual BOOL SetTool(CCanvasTool* tool);
  // Detaches and releases the tool; clears its cursor, stops its timer,
  // answers WM_GETDLGCODE with DLGC_STATIC again and ends a held button's
  // capture.
  virtual void ReleaseTool();
  // The cursor shown over the window while no button is held (null: none).
  virtual BOOL SetToolCursor(HCURSOR cursor);
  virtual void SetDlgCode(int code);
  // Timer kToolTimer, delivered to the tool's OnTimer.
  virtual BOOL StartTimer(UINT milliseconds);
  virtual void StopTimer();
  // A picture rectangle (null: the whole window) marked for painting.
  virtual void InvalidateImageRect(const RECT* rect);
  virtual void UpdateNow();
  // Marks and paints at once.
  virtual void RedrawImageRect(const RECT* rect);
  virtual HDC GetCanvasDC();
  virtual void ReleaseCanvasDC(HDC dc);
  virtual void GetImageSize(SIZE* size) const = 0;
  // The part of the client area the picture is shown in.
  virtual void GetViewSize(SIZE* size) const;
  // Shows the whole picture as large as the view allows, centred. A view
  // or picture with a zero side keeps the scale.
  virtual void Fit(BOOL redraw);
  virtual void UpdateView(BOOL redraw);
  virtual void ApplyOffsets(BOOL redraw);
  virtual void ClampScale();

  // Conversions (rounded half up).
  POINT ImageToWindow(int x, int y) const;
  RECT ImageRectToWindow(const RECT& rect) const;
  POINT WindowToImage(int x, int y) const;
  RECT WindowRectToImage(const RECT& rect) const;

  void SetScale(double scaleX, double scaleY, BOOL redraw);
  void CentreImage(BOOL redraw);
  // Moves the picture so that picture point (x, y) lies on window point
  // (windowX, windowY).
  void AnchorAt(int windowX, int windowY, int x, int y, BOOL redraw);
  // One zoom step in or out, keeping the picture point where it is shown.
  // Steps: 0.1, 0.2, ... 0.9, 1, 2, ... 10.
  void ZoomIn(int x, int y);
  void ZoomOut(int x, int y);
  // The picture point under the view's centre, for "+" and "-" commands.
  POINT ViewCentreInImage() const;

  CCanvasTool* GetTool() const { return m_tool; }
  double GetScaleX() const { return m_scaleX; }
  double GetScaleY() const { return m_scaleY; }
  double GetZoom() const { return 1.0 / m_scaleX; }
  int GetOffsetX() const { return m_offsetX; }
  int GetOffsetY() const { return m_offsetY; }
  int GetButtons() const { return m_buttons; }

  // Reports a ClException in the error box over the window and swallows
  // anything else, so nothing thrown leaves a window procedure.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The server's messages; FALSE for those it leaves to the base.
  virtual BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Sets the tool's cursor when no button is held.
  void ShowToolCursor();
  // Hands a mouse message to the tool in picture coordinates.
  void DispatchMouse(UINT message, UINT keyFlags, POINT windowPoint);
  // A button's up: the tool first, then the state and capture.
  void ButtonUp(UINT message, UINT keyFlags, POINT windowPoint, bool releaseCapture);

  CCanvasTool* m_tool = nullptr;
  HCURSOR m_toolCursor = nullptr;
  int m_dlgCode = DLGC_STATIC;
  int m_timerRunning = 0;
  int m_offsetX = 0, m_offsetY = 0;
  double m_scaleX = 1.0, m_scaleY = 1.0;
  int m_buttons = 0;
  double m_maximumScaleX = kMaximumScale, m_maximumScaleY = kMaximumScale;
  double m_minimumScaleX = kMinimumScale, m_minimumScaleY = kMinimumScale;
  // The last pointer position seen, where a lost capture ends a held button.
  POINT m_lastPoint{0, 0};
};
