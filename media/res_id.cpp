/*
 * Takes a fresh GUID and overwrites the top four bits of its first field with the resource type.
 */
#include "media/res_id.h"

#include "media/resource.h"

namespace {
constexpr uint32_t kTypeShift = 28;
constexpr uint32_t kTypeMask = 0xF;
constexpr uint32_t kRandomBits = (1u << kTypeShift) - 1;
}  // namespace

void NewResIDOfType(int type, ClResID& out) {
  CoCreateGuid(&out);
  // With type 3, a Data1 of 0xABCDEF01 becomes 0x3BCDEF01.
  out.Data1 = (out.Data1 & kRandomBits) | ((static_cast<uint32_t>(type) & kTypeMask) << kTypeShift);
}

void NewResID(const ClResource* resource, ClResID& out) { NewResIDOfType(resource->GetType(), out); }

void GuidToText(const ClResID& id, char* text) { VrGuidToText(id, text); }
