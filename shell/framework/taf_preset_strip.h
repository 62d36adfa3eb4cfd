// A strip of preset thumbnails: the preset icon of every file of a folder
// and its sub-folders, scaled to the strip's height less a margin, with the
// current one in the middle. "<" and ">" (disabled at the ends) and clicks
// on the thumbnails beside the current one scroll by one, animated; each
// change tells the parent with WM_COMMAND (the strip's id, its window).
#pragma once

#include <string>
#include <vector>

#include "shell/framework/taf_button.h"
#include "shell/framework/taf_wnd.h"

constexpr UINT ID_STRIP_PREVIOUS = 3050;
constexpr UINT ID_STRIP_NEXT = 3051;

class CTAFPresetStrip : public CTAFWnd {
 public:
  ~CTAFPresetStrip() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Reads the folder again; files that are not preset documents or have no
  // icon are left out. The number of thumbnails.
  int SetFolder(LPCSTR folder);

  int GetCount() const { return static_cast<int>(m_paths.size()); }
  int GetCurrent() const { return m_current; }
  const std::vector<std::string>& GetPaths() const { return m_paths; }
  HIMAGELIST GetImageList() const { return m_images; }
  SIZE GetThumbnailSize() const { return m_thumb; }
  // Scrolls to a thumbnail (clamped) with the animation; notifies on a change.
  void ScrollTo(int index);
  BOOL IsScrolling() const { return m_offset != TargetOffset(); }
  CTAFButton& GetPreviousButton() { return m_previous; }
  CTAFButton& GetNextButton() { return m_next; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr UINT_PTR kScrollTimer = 1;
  static constexpr UINT kScrollMs = 25;
  static constexpr int kMargin = 10;

 protected:
  void Draw(CDC* dc, const RECT* rect) override;
  void Layout();
  void UpdateButtons();
  void OnScrollTimer();
  // The thumbnail under a point; -1 when none.
  int HitTest(POINT point) const;
  RECT ThumbnailRect(int index) const;
  int TargetOffset() const { return m_current * Pitch(); }
  int Pitch() const { return m_thumb.cx + kGap; }
  void FreeImages();

  CTAFButton m_previous;
  CTAFButton m_next;
  HICON m_previousIcon = nullptr;
  HICON m_nextIcon = nullptr;
  HIMAGELIST m_images = nullptr;
  std::vector<std::string> m_paths;
  SIZE m_thumb{0, 0};
  int m_current = 0;
  // The scroll position drawn, in pixels; the animation moves it to the target.
  int m_offset = 0;
  static constexpr int kGap = 4;
  static constexpr int kButtonWidth = 20;
};
