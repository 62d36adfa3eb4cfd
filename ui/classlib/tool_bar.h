// A tool bar: a control bar with a row of push buttons, each sending its
// command to the frame when clicked.
#pragma once

#include <vector>

#include "ui/classlib/control_bar.h"

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)

 public:
  BOOL SetButtons(const UINT* ids, int count);
  void SetSizes(SIZE button) { m_button = button; }
  int GetCount() const { return static_cast<int>(m_ids.size()); }
  void GetItemRect(int index, RECT* rect) const;

  SIZE CalcFixedLayout(BOOL stretch, BOOL horz) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Draw(CDC* dc) override;
  int HitTest(POINT point) const;

  std::vector<UINT> m_ids;
  SIZE m_button{kDefaultButton, kDefaultButton};
  int m_pressed = -1;
  static constexpr int kDefaultButton = 23;
};
