// The skin's buttons ("TUIButton"): push buttons and push-like check and
// radio buttons share one face drawn over their parent's background, with
// pictures from an image list beside the caption and a dotted focus
// rectangle inside the face; plain check boxes are tick boxes. A picture
// button (BS_BITMAP, BS_ICON) shows its picture alone, unless its style puts
// the picture at one side (BS_LEFT, BS_RIGHT) with the caption beside it.
#pragma once

#include "platform/win/gdi.h"

namespace tlvn {

// The platform's "Button" procedure, which keeps the button's state.
extern WNDPROC g_buttonBaseProc;

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Where the picture and the caption go inside a face: side by side with a
// gap (narrowed down to kMinPictureGap where the face is narrow), centred as
// one group; the picture on the right for BS_RIGHT, else on the left. A
// group wider than the face keeps the picture at its side and gives the
// caption what is left (none when the picture fills the face).
struct ButtonContent {
  RECT picture;
  RECT caption;
};
constexpr int kPictureGap = 4;
constexpr int kMinPictureGap = 2;
ButtonContent LayOutButtonContent(const RECT& face, SIZE picture, SIZE caption, bool pictureRight);

}  // namespace tlvn
