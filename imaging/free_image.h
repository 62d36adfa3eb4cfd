// FreeImage with the platform layer's own Windows types: FreeImage declares
// BOOL, BYTE, RGBQUAD, BITMAPINFOHEADER... itself unless they already exist.
#pragma once

#include "platform/dib.h"
#include "platform/types.h"

#ifndef _WINDOWS_
#define _WINDOWS_
#define VR_FREEIMAGE_WINDOWS_MARKER
#endif
#include <FreeImage.h>
#ifdef VR_FREEIMAGE_WINDOWS_MARKER
#undef _WINDOWS_
#undef VR_FREEIMAGE_WINDOWS_MARKER
#endif
