// The encoded image file an image resource's node may carry:
// "FreeImageFormat", "OrigImgSize" and "OrigImgData". The values are read
// and written by their types, so they keep them whichever form of document
// they move between (an XML document holds every value as text, and a raw
// copy of it into a container stores text where a number or bytes belong).
// Such text copies, as saves once wrote them, are read as well.
#pragma once

#include <vector>

#include "platform/types.h"

class CTAFStoreNode;

// Up to `capacity` bytes of a bytes value of the node, also when a container
// holds them as their Base64 text; the count read, or -1.
int ReadStoredBytes(CTAFStoreNode* node, const char* name, BYTE* out, DWORD capacity);

struct ClEmbeddedPicture {
  // The file's bytes, then `padding` zero bytes a decoder may read past them.
  std::vector<BYTE> block;
  DWORD size = 0;
  // The stored format number; unknown (-1) when none is stored.
  int format = -1;

  // False, with nothing read, when the node holds no bytes of a picture;
  // ClErrOutOfMemory when they do not fit in memory. The stored size is
  // only trusted as far as the stored bytes reach.
  bool Read(CTAFStoreNode* node, DWORD padding = 0);
  // False when a value cannot be written.
  bool Write(CTAFStoreNode* node) const;

  // Whether a failed Read of the node may come from the file rather than
  // from what it holds: bytes of a file read as it goes (a container), not
  // of a document read whole.
  static bool MayHoldUnreadBytes(CTAFStoreNode* node);
  // Marks the node as an embedded entry that holds no picture: "OrigImgSize"
  // 0 and an empty "OrigImgData" (Read gives false, and the entry stays
  // embedded). False when a value cannot be written.
  static bool WriteWithoutBytes(CTAFStoreNode* node);
};
