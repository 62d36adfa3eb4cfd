// DrawStateA: a text, icon or bitmap drawn as it is, greyed (embossed in
// the light and shadow colours, as disabled items look) or as a silhouette
// in one colour.
#pragma once

#include "platform/win/gdi.h"

#define DST_COMPLEX 0x0000
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_HIDEPREFIX 0x0200
#define DSS_RIGHT 0x8000

typedef BOOL(CALLBACK* DRAWSTATEPROC)(HDC dc, LPARAM data, WPARAM wData, int cx, int cy);

// `data` is the text (with `wData` its length, 0: up to the NUL), the
// icon or the bitmap handle, or the procedure's data for DST_COMPLEX.
// A size of 0 is the content's own. DSS_MONO paints the shape with `brush`
// (the text colour when null).
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags);
