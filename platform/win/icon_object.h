// Icons and cursors: a picture with a hot spot; a cursor may also be one of
// the toolkit's standard shapes.
#pragma once

#include <QCursor>
#include <QImage>

#include "platform/win/win_types.h"

namespace vrwin {

struct IconObject {
  QImage image;
  QPoint hotSpot;
  bool isCursor = false;
  bool shared = false;  // standard and shared ones are never destroyed
  Qt::CursorShape shape = Qt::BitmapCursor;
  QCursor ToCursor() const;
};

IconObject* FindIcon(HICON icon);
HICON AddIcon(IconObject* icon);
void RemoveIcon(HICON icon);
HCURSOR StandardCursor(int id);
HICON StandardIcon(int id);

}  // namespace vrwin
