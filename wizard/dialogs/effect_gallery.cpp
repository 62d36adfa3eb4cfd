/*
 * Keeps a window of square picture tiles and turns clicks into a selected entry. Create makes the
 * window and then has the owner read its list; the owner calls back with Layout once and
 * AddPicture once per entry, in list order. Layout must come first, because it fixes the tile size
 * and starts the image list that AddPicture fills. Painting and hit testing share the geometry
 * stored there.
 */
#include "wizard/dialogs/effect_gallery.h"

#include <algorithm>

#include "imaging/bitmap.h"
#include "wizard/dialogs/effects_dlg.h"

BEGIN_MESSAGE_MAP(CEffectGallery, CTAFWnd)
ON_MESSAGE(WM_LBUTTONDOWN, CEffectGallery::OnLButtonDown)
END_MESSAGE_MAP()

namespace {

constexpr LPCSTR kGalleryClass = "VrEffectGallery";

// A picture the gallery makes and frees.
struct TilePicture : ClBitmap {
  explicit TilePicture(int size) : ClBitmap(size, size, TPL_FORMAT_BGRA) {}
  ~TilePicture() { Free(); }
};

// Redrawn whole when its size changes; no double clicks, no background.
LPCSTR GalleryWindowClass() {
  // The static initialiser registers the class once per process; registering the same name again
  // would fail.
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &::DefWindowProcA;
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kGalleryClass;
    return ::RegisterClassA(&windowClass) != 0;
  }();
  return registered ? kGalleryClass : nullptr;
}

}  // namespace

CEffectGallery::~CEffectGallery() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_pictures) ::ImageList_Destroy(m_pictures);
}

BOOL CEffectGallery::Create(const RECT& rect, CWnd* parent, UINT id) {
  if (!CreateEx(0, GalleryWindowClass(), nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, id))
    return FALSE;
  OnCreate();
  return TRUE;
}

// The class library takes the window over once it is made: its creation
// step runs here rather than in WM_CREATE.
void CEffectGallery::OnCreate() {
  // The list is loaded before the search, which walks the entries that loading fills in.
  m_owner->LoadList(m_owner->GetListPath());
  m_selected = m_owner->FindCurrentEffect();
  EnableToolTips(TRUE);
}

void CEffectGallery::Layout(int count) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  m_count = count;
  m_geometry = LayOutGallery(count, SIZE{client.right, client.bottom});
  if (m_pictures) ::ImageList_Destroy(m_pictures);
  // An empty gallery has tile size 0, which an image list cannot have, so at least one pixel is
  // used.
  const int tile = std::max(m_geometry.tileSize, 1);
  m_pictures = ::ImageList_Create(tile, tile, ILC_COLOR32, count, 0);
  m_tilePictures.clear();
}

void CEffectGallery::AddPicture(const ClBitmap* picture) {
  // Stays -1 if any step fails and is pushed regardless: if the second of three pictures fails,
  // m_tilePictures holds 0, -1, 1.
  int added = -1;
  TilePicture tile(std::max(m_geometry.tileSize, 1));
  if (m_pictures && tile.HasPixels()) {
    // Stretched to the square: the picture's proportions are not kept.
    if (!picture || !picture->HasPixels() || TPLConvertImage(&tile, picture) != TPL_OK)
      tile.Fill(RGB(kNoPictureGrey, kNoPictureGrey, kNoPictureGrey), TPL_COLOR_RGBA);
    tile.SetOpaque();
    if (HBITMAP section = tile.CreateDIBSection()) {
      // ImageList_Add copies the bitmap's pixels, so the section can be deleted straight away.
      added = ::ImageList_Add(m_pictures, section, nullptr);
      ::DeleteObject(section);
    }
  }
  m_tilePictures.push_back(added);
}

int CEffectGallery::GetTilePicture(int entry) const {
  if (entry < 0 || entry >= static_cast<int>(m_tilePictures.size())) return -1;
  return m_tilePictures[static_cast<size_t>(entry)];
}

RECT CEffectGallery::GetTileRect(int index) const {
  if (index < 0 || index >= static_cast<int>(m_geometry.tiles.size())) return RECT{0, 0, 0, 0};
  return m_geometry.tiles[static_cast<size_t>(index)];
}

LRESULT CEffectGallery::OnLButtonDown(WPARAM, LPARAM point) {
  // The casts to short keep the sign of the coordinates: a word of 0xFFFF means -1, not 65535.
  const POINT at{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
  const int hit = HitTestGallery(m_geometry, at);
  if (hit < 0 || hit == m_selected) return 0;
  // Only the two frames repaint: the tiles inside them stay as they are.
  const int previous = m_selected;
  m_selected = hit;
  for (int index : {previous, hit}) {
    const RECT frame = GallerySelectionRect(GetTileRect(index));
    ::InvalidateRect(m_hWnd, &frame, TRUE);
  }
  // Validation waits until both frames are invalidated: with a gap under 5 pixels one tile's frame
  // reaches into its neighbour, and a later invalidation would mark that tile for repainting
  // again.
  for (int index : {previous, hit}) {
    const RECT tile = GetTileRect(index);
    ::ValidateRect(m_hWnd, &tile);
  }
  return 0;
}
