/*
 * Paints pictures from pixel copies already scaled to the size they are drawn at. Draw looks a
 * copy up by its change value, has Make scale a new one when the size differs, and then sends the
 * stored rows to the device context; Trim runs after each new copy to keep the map within its
 * budget. The byte total must match the pixels held in the map, so each step that adds or drops
 * pixels adjusts it too.
 */
#include "wizard/storyboard/scaled_picture_cache.h"

#include <cstring>

#include "shell/framework/drawing.h"

namespace {

constexpr int kBytesPerPixel = 4;

BITMAPINFOHEADER TopDownHeader(int width, int height) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  // The negative height puts the top row first in memory, both for the section Make fills and for
  // the rows Draw sends.
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(width * height * kBytesPerPixel);
  return header;
}

}  // namespace

bool ClScaledPictureCache::Make(Copy& copy, const TPLImage& picture, int width, int height) {
  // Scaled by the very call that paints without the cache, into pixels of
  // our own, so the copy holds exactly what that call would paint.
  BITMAPINFOHEADER header = TopDownHeader(width, height);
  void* bits = nullptr;
  HBITMAP section =
      ::CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) {
    if (section) ::DeleteObject(section);
    return false;
  }
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, section);
  const bool drawn = StretchPicture(dc, picture, RECT{0, 0, width, height});
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  if (drawn) {
    copy.width = width;
    copy.height = height;
    const auto* first = static_cast<const uint8_t*>(bits);
    // Rows of 32-bit pixels need no padding, so the section is one unbroken block: 100 by 75 gives
    // 30,000 bytes.
    copy.pixels.assign(first, first + static_cast<size_t>(width) * height * kBytesPerPixel);
  }
  ::DeleteObject(section);
  return drawn;
}

BOOL ClScaledPictureCache::Draw(HDC dc, const TPLImage& picture, uint64_t change, const RECT& target) {
  const int width = target.right - target.left, height = target.bottom - target.top;
  // Mirrored or empty targets are rare: they are painted straight.
  if (width <= 0 || height <= 0) return StretchPicture(dc, picture, target);
  if (!picture.pixels || picture.width <= 0 || picture.height <= 0 || picture.bitsPerPixel <= 0) return FALSE;
  Copy& copy = m_copies[change];
  if (copy.width != width || copy.height != height || copy.pixels.empty()) {
    // The old bytes leave the total before Make runs, so the entry erased when it fails no longer
    // counts.
    m_bytes -= copy.pixels.size();
    copy.pixels.clear();
    if (!Make(copy, picture, width, height)) {
      m_copies.erase(change);
      return StretchPicture(dc, picture, target);
    }
    m_bytes += copy.pixels.size();
    Trim(change);
  }
  copy.lastUse = ++m_uses;
  // A one-to-one copy of 32-bit rows; the stretch mode would only ask for
  // scaling that is not needed.
  const BITMAPINFOHEADER header = TopDownHeader(width, height);
  const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
  const int rows = ::SetDIBitsToDevice(
      dc, target.left, target.top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
      static_cast<UINT>(height), copy.pixels.data(), reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS);
  if (oldMode) ::SetStretchBltMode(dc, oldMode);
  return rows != 0;
}

void ClScaledPictureCache::Trim(uint64_t keep) {
  while (m_bytes > m_budget && m_copies.size() > 1) {
    auto oldest = m_copies.end();
    for (auto it = m_copies.begin(); it != m_copies.end(); ++it) {
      // A copy just made for a new picture still has lastUse 0 and would look oldest; leaving out
      // `keep` saves it and the reference Draw holds to it.
      if (it->first != keep && (oldest == m_copies.end() || it->second.lastUse < oldest->second.lastUse)) oldest = it;
    }
    if (oldest == m_copies.end()) break;
    m_bytes -= oldest->second.pixels.size();
    m_copies.erase(oldest);
  }
}

void ClScaledPictureCache::Clear() {
  m_copies.clear();
  m_bytes = 0;
}
