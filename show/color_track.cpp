/*
 * Packs a track's interpolated colour into one DWORD, turning each channel fraction into a byte,
 * for example 0.5 into 127.
 */
#include "show/color_track.h"

namespace {

DWORD ChannelByte(double fraction) {
  const double scaled = fraction * 255.0;
  if (!(scaled > 0.0)) return 0;  // also NaN
  if (scaled >= 255.0) return 255;
  return static_cast<DWORD>(scaled);
}

}  // namespace

DWORD ClColorTrack::GetColor(double t) const {
  const ClVector3 color = GetValue(t);
  return ChannelByte(color.x) | ChannelByte(color.y) << 8 | ChannelByte(color.z) << 16;
}
