// Image-list pictures for the window layer's own use.
#pragma once

#include <QImage>

#include "platform/win/image_list.h"

// A picture of a list; null when there is none.
QImage ImageListPicture(HIMAGELIST list, int index);
// Appends a picture of one list to another.
bool ImageListCopyPicture(HIMAGELIST to, HIMAGELIST from, int index);
