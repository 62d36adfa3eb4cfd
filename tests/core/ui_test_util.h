// Helpers of the core tests that show windows: a module object named as the
// application's, a click on a dialog's control, and the pictures the tests
// save for a look.
#pragma once

#include <string>

#include "core/module.h"
#include "core/string.h"
#include "platform/win/dialog.h"
#include "platform/win/test_support.h"
#include "resources/VistrelleRizurez/resource_ids.h"

namespace uitest {

// The application's module object: its title is the string IDS_APP_TITLE.
class AppModule : public ClModule {
 public:
  void GetTitle(ClString& title) override { title.LoadString(IDS_APP_TITLE); }
};

// Clicks the middle of a dialog's control (posted: the modal loop runs it).
inline void ClickItem(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  RECT r;
  GetClientRect(item, &r);
  VrPostClick(item, r.right / 2, r.bottom / 2);
}

// A child window's rectangle in the dialog's client coordinates.
inline RECT ItemRect(HWND dialog, HWND item) {
  RECT r;
  GetWindowRect(item, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(dialog, &corners[0]);
  ScreenToClient(dialog, &corners[1]);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

inline std::string WindowText(HWND window) {
  std::string text(GetWindowTextLengthA(window) + 1, '\0');
  text.resize(GetWindowTextA(window, text.data(), static_cast<int>(text.size())));
  return text;
}

// The message text of a box: its static child that has a text.
inline std::string BoxText(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32];
    GetClassNameA(child, name, sizeof name);
    const std::string text = WindowText(child);
    if ((std::string(name) == "TUIStatic" || std::string(name) == "Static") && !text.empty()) return text;
  }
  return {};
}

// Pictures of the boxes are kept in the test build's temporary folder.
inline std::string PicturePath(const char* name) { return std::string(VR_BIN_DIR) + "/../test-tmp/" + name; }

}  // namespace uitest
