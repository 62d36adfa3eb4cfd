#include "wizard/dialogs/image_editor/button_icon.h"

#include "ui/tui/tui_api.h"
#include "wizard/wizard_pictures.h"

namespace {

constexpr int kOnePicture = 0;

}  // namespace

void PutIconOnButton(HWND dialog, int buttonId, UINT iconId) {
  // The program's own icons, as its small icon is found.
  HICON icon = ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId));
  if (!icon) return;
  // A plain button shows the icon itself; the skinned one takes a list.
  SendDlgItemMessageA(dialog, buttonId, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  HIMAGELIST list = ImageList_Create(kSmallIconSize, kSmallIconSize, ILC_COLOR32, 1, 0);
  if (!list) return;
  if (ImageList_ReplaceIcon(list, -1, icon) >= 0)
    SendDlgItemMessageA(dialog, buttonId, TUI_BM_SETIMAGELIST, ButtonPictures(kOnePicture, 0),
                        reinterpret_cast<LPARAM>(list));
  ImageList_Destroy(list);
}
