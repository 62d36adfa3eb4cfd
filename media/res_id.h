// Resource identifiers: a GUID whose top 4 bits of Data1 carry the kind of
// resource. The all-zero identifier means "none yet". The text form names a
// resource's node under "Resources" in the project file.
#pragma once

#include "platform/guid.h"

typedef GUID ClResID;

class ClResource;

// Resource type ids, as stored in "ResourceType".
enum : int {
  RESOURCE_TYPE_IMAGE = 0,
  RESOURCE_TYPE_THUMB_IMAGE = 1,
  RESOURCE_TYPE_AUDIO = 3,
  RESOURCE_TYPE_PREP_IMAGE = 4,
  // Read for a node without "ResourceType".
  RESOURCE_TYPE_NONE = 1000,
};

// Characters of the text form with its terminator.
inline constexpr int kResIDTextSize = 39;

inline bool IsNullResID(const ClResID& id) { return id == ClResID{}; }

// A new random identifier carrying the resource's type in its top 4 bits.
void NewResID(const ClResource* resource, ClResID& out);
// The same for a type id (its low 4 bits).
void NewResIDOfType(int type, ClResID& out);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into a buffer of kResIDTextSize.
void GuidToText(const ClResID& id, char* text);
