// Photoshop files are checked before FreeImage's reader sees them: that
// reader trusts the file's section lengths and run-length rows and copies
// past its buffers on damaged files. A file passes when its header is one
// of a picture, its sections lie inside the file, its image resources are
// whole (a thumbnail holds the picture its header claims), and its
// composite picture's rows (raw or run-length) are all there
// and decode to no more than a row.
#pragma once

#include "imaging/free_image.h"

// Reads from the handle's current position; the position is left anywhere.
bool IsSoundPsd(FreeImageIO* io, fi_handle handle);
