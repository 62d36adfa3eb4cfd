/*
 * Draws the project's scenes as cells with transition markers between them and carries out the
 * edits made on them: insert, move, rotate and delete. Edits go to the project, whose changes come
 * back through OnChange, which lays out or repaints cells. Cells fetch their scene by index at
 * each painting and keep no pointer to it. m_count is the number of scenes last laid out, and -1
 * there forces the next Refresh to lay out again. m_insertingAt tells OnChange where InsertFiles
 * is placing a picture, and is -1 between insertions.
 */
#include "wizard/storyboard/scene_storyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/message_word.h"
#include "core/module.h"
#include "core/string.h"
#include "core/string_list.h"
#include "media/res_image_thumb.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "shell/framework/drawing.h"
#include "shell/framework/progress_scope.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/style.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/enhance_command.h"

// Commands not listed here go on to the map of CStoryboardWnd.
BEGIN_MESSAGE_MAP(CSceneStoryboard, CStoryboardWnd)
ON_COMMAND(ID_EDIT_SCENE, CSceneStoryboard::OnEdit)
ON_COMMAND(ID_ROTATE_CLOCKWISE, CSceneStoryboard::OnRotateClockwise)
ON_COMMAND(ID_ROTATE_COUNTERCLOCKWISE, CSceneStoryboard::OnRotateCounterClockwise)
ON_COMMAND(ID_INSERT_SCENES, CSceneStoryboard::OnInsertScene)
ON_COMMAND(ID_DELETE_SCENES, CSceneStoryboard::OnDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_SCENE, CSceneStoryboard::OnUpdateEdit)
ON_UPDATE_COMMAND_UI(ID_ROTATE_CLOCKWISE, CSceneStoryboard::OnUpdateNotBusy)
ON_UPDATE_COMMAND_UI(ID_ROTATE_COUNTERCLOCKWISE, CSceneStoryboard::OnUpdateNotBusy)
ON_UPDATE_COMMAND_UI(ID_INSERT_SCENES, CSceneStoryboard::OnUpdateNotBusy)
ON_UPDATE_COMMAND_UI(ID_DELETE_SCENES, CSceneStoryboard::OnUpdateDelete)
END_MESSAGE_MAP()

namespace {

constexpr int kBackgroundColor = 32;
constexpr int kTintWholePicture = -1;
// These are positions in the frames bitmap, whose three cells lie side by side; ComputeCellSize
// divides its width by three to match.
constexpr int kFrameUnselected = 0, kFrameSelected = 1, kFrameEmpty = 2;
// These two are added together, so the markers bitmap needs four cells: plain 0, selected 1, no
// overlap 2, and both 3.
constexpr int kMarkerSelected = 1, kMarkerNoOverlap = 2;
constexpr int kStackColorIndex = 15, kStackFrameKind = 2;
constexpr int kMultiSelectBuffer = 8192;
// The band that names a picture which cannot be read: its colour, and the
// room around its text.
const COLORREF kUnreadBandColor = RGB(176, 32, 32);
constexpr int kUnreadBandPadding = 2;
// Message words: the string id, the category, the buttons.
constexpr UINT kInsertFailedWord =
    IDS_INSERT_IMAGES_FAILED | message_word::kError | message_word::kAbortButton | message_word::kIgnoreButton;
constexpr UINT kInsertFailedOptions = message_options::kNoCheckBox | message_options::kDefaultAbort;
constexpr UINT kDeleteWord =
    IDS_DELETE_SELECTED | message_word::kInfo | message_word::kOkButton | message_word::kCancelButton;
constexpr UINT kDeleteOptions = message_options::kNoCheckBox | message_options::kDefaultOk;

// The caller owns the bitmap. If the resource cannot be loaded the result is null, which SizeOf
// reports as 0 by 0 and CopyCell skips.
HBITMAP LoadTinted(UINT id) {
  auto bitmap = static_cast<HBITMAP>(
      ::LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap) _TUITintBitmap(bitmap, TUIGetColor(kBackgroundColor, 0), kTintWholePicture);
  return bitmap;
}

SIZE SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap) ::GetObjectA(bitmap, sizeof info, &info);
  return SIZE{info.bmWidth, std::abs(info.bmHeight)};
}

// Copies one cell of a strip whose cells are all `width` wide: cell 2 at width 100 starts at x
// 200.
void CopyCell(HDC to, int x, int y, HBITMAP from, int cell, int width, int height) {
  if (!from) return;
  HDC source = ::CreateCompatibleDC(to);
  HGDIOBJ old = ::SelectObject(source, from);
  ::BitBlt(to, x, y, width, height, source, cell * width, 0, SRCCOPY);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

void FrameIn(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FrameRect(dc, &rect, brush);
  ::DeleteObject(brush);
}

// A scene of the project, released when it goes.
struct SceneHold {
  ClScene* scene = nullptr;
  // GetScene hands out a reference that the destructor gives back. A missing project or an index
  // outside the project leaves `scene` null, so callers test it, and DrawItem passes -1 on purpose
  // to get no scene. Copying is deleted because two holds would release the same reference twice.
  SceneHold(ClProject* project, int index) {
    if (project && index >= 0 && index < project->GetSceneCount()) scene = project->GetScene(index);
  }
  ~SceneHold() {
    if (scene) scene->Release();
  }
  SceneHold(const SceneHold&) = delete;
  SceneHold& operator=(const SceneHold&) = delete;
};

}  // namespace

CSceneStoryboard::CSceneStoryboard() {
  m_frames = LoadTinted(IDB_STORYBOARD_FRAMES);
  m_markers = LoadTinted(IDB_STORYBOARD_MARKERS);
  m_emptyText.LoadString(IDS_STORYBOARD_EMPTY);
  m_itemMenu = 1;
  m_markerMenu = 2;
  m_spaceMenu = 3;
}

CSceneStoryboard::~CSceneStoryboard() {
  StopListening();
  // The window goes before the bitmaps, since painting a cell copies from them.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_frames) ::DeleteObject(m_frames);
  if (m_markers) ::DeleteObject(m_markers);
}

ClProject* CSceneStoryboard::Project() const { return CSlideshowApp::Get(); }

int CSceneStoryboard::OnChange(int code, int param) {
  switch (code) {
    case CHANGE_SCENE_INSERTED:
      // The count must have grown by exactly one, say from 5 to 6; otherwise the cells before the
      // new one cannot be relied on and Refresh lays out everything.
      if (m_insertingAt >= 0 && Project() && Project()->GetSceneCount() == m_count + 1) {
        // One picture of a drop or of Files: the cells before it stay.
        m_count = Project()->GetSceneCount();
        // m_count is already the new number, so a later Refresh finds nothing to do for this
        // scene.
        RefreshFrom(m_insertingAt);
      } else {
        Refresh();
      }
      break;
    case CHANGE_SCENE_REMOVED:
      Refresh();
      break;
    case CHANGE_SCENE_MOVED:
      // A move leaves the number of scenes as it was, so Refresh would return at once; the cells
      // are repainted instead.
      RedrawAll();
      break;
    case CHANGE_SCENE_IMAGE:
      // While InsertFiles inserts, the picture is the new scene's: it gets it
      // before it joins the project, whose insertion paints its cell (and all
      // are painted again at the end).
      if (m_insertingAt < 0) RedrawAll();
      break;
    case CHANGE_CURRENT_SCENE:
      SyncCurrent();
      break;
    case CHANGE_PROJECT_MODIFIED:
      RedrawChangedUnreadMarks();
      break;
    case CHANGE_PROJECT_LOADED:
      m_pictures.Clear();
      // Another project with as many scenes is still another project: the
      // base's Refresh lays out and paints it afresh, without a selection.
      SelectAll(FALSE);
      m_count = -1;
      break;
    default:
      break;
  }
  return CStoryboardWnd::OnChange(code, param);
}

// Lays out again only when the number of scenes differs from m_count; no project counts as no
// scenes. A caller that needs a new layout with the same number sets m_count to -1 first, as
// DeleteSelected does.
void CSceneStoryboard::Refresh() {
  ClProject* project = Project();
  const int scenes = project ? project->GetSceneCount() : 0;
  if (scenes == m_count) return;
  m_count = scenes;
  CStoryboardWnd::Refresh();
}

// All measures follow from the two bitmaps. With frames of 300 by 86 and markers 16 high, a cell
// is 100 by 86, the picture box 80 and the inset (100 - 86 + 6) / 2 = 10, which leaves a square of
// 80 in the middle. A cell with its border is then 102 by 88, the gap 18, and the pitch 120 across
// and 98 down.
void CSceneStoryboard::ComputeCellSize() {
  const SIZE frames = SizeOf(m_frames);
  m_cellWidth = frames.cx / 3;
  m_cellHeight = frames.cy;
  m_markerSide = SizeOf(m_markers).cy;
  m_pictureBox = m_cellHeight - 6;
  // Copies scaled for the former box would not fit the new one, so they are dropped now instead of
  // one by one as cells are drawn.
  m_pictures.Clear();
  m_pictureInset = (m_cellWidth - m_cellHeight + 6) / 2;
  m_cells.thumbWidth = m_cellWidth + 2;
  m_cells.thumbHeight = m_cellHeight + 2;
  m_cells.pitchY = m_cellHeight + 12;
  m_cells.gapWidth = m_markerSide + 2;
  m_cells.pitchX = m_cells.gapWidth + m_cellWidth + 2;
}

void CSceneStoryboard::SyncCurrent() {
  ClProject* project = Project();
  if (!project) return;
  int transition = 0;
  const int current = project->GetCurrentScene(&transition);
  ShowCurrent(current, transition);
}

// Hands the choice to the project and leaves m_current alone; SyncCurrent takes the new scene over
// when CHANGE_CURRENT_SCENE arrives. The unsigned comparison also turns away negative indexes,
// since -1 becomes the largest unsigned value.
void CSceneStoryboard::SetCurrent(int index, int transition) {
  ClProject* project = Project();
  if (project && static_cast<unsigned>(index) < static_cast<unsigned>(m_count)) project->SelectScene(index, transition);
}

void CSceneStoryboard::DrawItem(CDC* dc, int x, int y, int index, int flags) {
  HDC hdc = dc->GetSafeHdc();
  // An index at or past the last scene gets no scene, which draws the empty cell with its hint
  // text and ends there.
  SceneHold hold(Project(), index < m_count ? index : -1);
  ClScene* scene = hold.scene;
  const bool dragImage = flags & kDragImageItem;
  // The drag bitmap has no room for the one-pixel border, so the cell moves up and left by one and
  // its inner part starts at 0, 0.
  if (dragImage) {
    --x;
    --y;
  }
  const RECT frame{x, y, x + m_cells.thumbWidth, y + m_cells.thumbHeight};
  RECT inner = frame;
  ::InflateRect(&inner, -1, -1);
  const int cell = !scene ? kFrameEmpty : IsSelected(index) ? kFrameSelected : kFrameUnselected;
  CopyCell(hdc, inner.left, inner.top, m_frames, cell, m_cellWidth, m_cellHeight);
  if (!dragImage) {
    const bool current = index == m_current && !m_currentIsTransition;
    FrameIn(hdc, frame, current ? m_currentColor : m_background);
  }
  RECT picture = inner;
  ::InflateRect(&picture, -m_pictureInset, -3);
  if (!scene) {
    ::SetTextColor(hdc, m_text);
    ::SetBkMode(hdc, TRANSPARENT);
    ::DrawTextA(hdc, m_emptyText.GetText(), -1, &picture,
                DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    return;
  }
  // A thumbnail that is not made yet leaves the box as the frame shows it.
  // Its change value is read first: a copy made from newer pixels under an
  // older value is only made again, never kept over a change.
  const ClResImageThumb* image = scene->GetImage();
  const uint64_t change = image ? image->GetThumbnailChange() : 0;
  const ClBitmap* thumb = scene->GetImageInfo();
  if (thumb && thumb->HasPixels() && thumb->width > 0 && thumb->height > 0) {
    const int box = m_pictureBox;
    int left = picture.left, top = picture.top, width = box, height = box;
    // The longer side fills the box and the shorter one is centred: a thumbnail of 160 by 120 in a
    // box of 80 becomes 80 by 60, moved down by 10. A very flat one can round to height 0, a
    // target that the cache passes straight to StretchPicture.
    if (thumb->width > thumb->height) {
      height = thumb->height * box / thumb->width;
      top += (box - height) / 2;
    } else {
      width = thumb->width * box / thumb->height;
      left += (box - width) / 2;
    }
    const RECT target{left, top, left + width, top + height};
    // Without an image there is no change value to name a copy by, so the picture is scaled
    // directly.
    if (image)
      m_pictures.Draw(hdc, *thumb, change, target);
    else
      StretchPicture(hdc, *thumb, target);
  }
  const bool unread = scene->GetImage() && scene->GetImage()->IsKnownNotToRead();
  if (unread) DrawUnreadMark(dc, picture, scene->GetImage());
  // Records what the window now shows, for RedrawChangedUnreadMarks to compare with. A drag image
  // is painted elsewhere and must not alter the record.
  if (!dragImage && index >= 0) {
    if (static_cast<size_t>(index) >= m_unreadPainted.size()) m_unreadPainted.resize(static_cast<size_t>(index) + 1);
    m_unreadPainted[static_cast<size_t>(index)] = unread;
  }
  // The number is drawn last, on its own black ground, so that it stays readable over the picture;
  // scene 0 shows as 1.
  char number[16];
  std::snprintf(number, sizeof number, "%i", index + 1);
  ::SetTextColor(hdc, RGB(255, 255, 255));
  ::SetBkColor(hdc, RGB(0, 0, 0));
  ::SetBkMode(hdc, OPAQUE);
  ::TextOutA(hdc, picture.left, picture.top, number, static_cast<int>(std::strlen(number)));
}

void CSceneStoryboard::DrawUnreadMark(CDC* dc, const RECT& picture, ClResImageThumb* image) {
  HDC hdc = dc->GetSafeHdc();
  char path[MAX_PATH] = "";
  image->GetFileName(path);
  ClString name;
  ClString(path).FileName(name, TRUE);
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(hdc, &metrics);
  // The band is as high as a line of the font now selected plus the padding above and below: a
  // 13-pixel font gives 17 pixels, measured up from the bottom of the picture box.
  const RECT band{picture.left, picture.bottom - metrics.tmHeight - 2 * kUnreadBandPadding, picture.right,
                  picture.bottom};
  dc->FillSolidRect(band, kUnreadBandColor);
  ::SetTextColor(hdc, RGB(255, 255, 255));
  ::SetBkMode(hdc, TRANSPARENT);
  RECT text = band;
  ::DrawTextA(hdc, name.GetText(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Invalidates just the cells whose picture became readable or unreadable since they were painted.
// The record is left as it is, because DrawItem updates it when the cell is really painted.
void CSceneStoryboard::RedrawChangedUnreadMarks() {
  ClProject* project = Project();
  if (!project || !m_hWnd) return;
  // Cells past the end of the record have not been painted yet and will get the right mark when
  // they are.
  const int painted = std::min(m_count, static_cast<int>(m_unreadPainted.size()));
  for (int i = 0; i < painted; ++i) {
    SceneHold hold(project, i);
    ClResImageThumb* image = hold.scene ? hold.scene->GetImage() : nullptr;
    const bool unread = image && image->IsKnownNotToRead();
    if (unread != (m_unreadPainted[static_cast<size_t>(i)] != 0)) InvalidateItem(i);
  }
}

void CSceneStoryboard::DrawGap(CDC* dc, const POINT* position, int index) {
  HDC hdc = dc->GetSafeHdc();
  const int left = position->x, top = position->y;
  const int gap = m_cells.gapWidth, height = m_cells.thumbHeight;
  // The last scene has no transition after it, so its gap is plain background.
  if (index >= m_count - 1) {
    dc->FillSolidRect(RECT{left, top, left + gap, top + height}, m_background);
    return;
  }
  // The marker is a square in the middle of the gap: with height 88 and gap 18 there are 35 pixels
  // above it and 35 below.
  const int above = (height - gap) / 2;
  dc->FillSolidRect(RECT{left, top, left + gap, top + above}, m_background);
  dc->FillSolidRect(RECT{left, top + above + gap, left + gap, top + height}, m_background);
  SceneHold hold(Project(), index);
  int cell = IsSelected(index) ? kMarkerSelected : 0;
  if (hold.scene && hold.scene->GetOverlapWithNext() == 0) cell += kMarkerNoOverlap;
  CopyCell(hdc, left + 1, top + above + 1, m_markers, cell, m_markerSide, m_markerSide);
  const bool current = index == m_current && m_currentIsTransition;
  FrameIn(hdc, RECT{left, top + above, left + gap, top + above + gap}, current ? m_currentColor : m_background);
}

BOOL CSceneStoryboard::CanDropAt(int index) {
  if (!CStoryboardWnd::CanDropAt(index)) return FALSE;
  // Index -1 is the place before the first scene. It is refused when that scene is a title page,
  // and also when there is no first scene.
  if (index != -1) return TRUE;
  SceneHold first(Project(), 0);
  return first.scene && !(first.scene->GetFlags() & SCENE_TITLE_PAGE);
}

// Builds a colour bitmap and a mask of the same size for the image list. The mask starts white,
// which is transparent, and is blackened wherever something is drawn; the colour bitmap is black
// in the transparent parts, as the image list needs. Only the first selected scene is drawn, with
// two blank sheets behind it standing for the others.
BOOL CSceneStoryboard::CreateDragImage() {
  const int first = m_selection.FirstSelected();
  if (first < 0) return FALSE;
  const bool several = GetSelectedCount() > 1;
  const int width = several ? m_cells.thumbWidth + 4 : m_cells.thumbWidth - 2;
  const int height = several ? m_cells.thumbHeight + 4 : m_cells.thumbHeight - 2;
  HDC screen = ::GetDC(m_hWnd);
  HDC colorDc = ::CreateCompatibleDC(screen);
  HDC maskDc = ::CreateCompatibleDC(screen);
  HBITMAP color = ::CreateCompatibleBitmap(screen, width, height);
  HBITMAP mask = ::CreateBitmap(width, height, 1, 1, nullptr);
  HGDIOBJ oldColor = ::SelectObject(colorDc, color);
  HGDIOBJ oldMask = ::SelectObject(maskDc, mask);
  const RECT whole{0, 0, width, height};
  ::FillRect(maskDc, &whole, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::FillRect(colorDc, &whole, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  if (several) {
    // The rear sheet comes first. With cells of 102 by 88 the bitmap is 106 wide: the sheets span
    // 6 to 106 and 3 to 103, and the item covers 0 to 100.
    for (int shift : {0, 3}) {
      const RECT stack{6 - shift, 6 - shift, width - shift, height - shift};
      HBRUSH base = ::CreateSolidBrush(m_base);
      ::FillRect(colorDc, &stack, base);
      ::DeleteObject(base);
      ::FillRect(maskDc, &stack, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      TUIDraw3DFrame(colorDc, &stack, kStackFrameKind, kStackColorIndex, 0);
    }
  }
  const RECT item{0, 0, m_cells.thumbWidth - 2, m_cells.thumbHeight - 2};
  ::FillRect(maskDc, &item, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  // The wrapper only lends colorDc to DrawItem; it is detached again because colorDc is deleted by
  // hand below.
  CDC cdc;
  cdc.Attach(colorDc);
  HGDIOBJ oldFont = ::SelectObject(colorDc, ::GetStockObject(DEFAULT_GUI_FONT));
  DrawItem(&cdc, 0, 0, first, kDragImageItem);
  ::SelectObject(colorDc, oldFont);
  cdc.Detach();
  ::SelectObject(colorDc, oldColor);
  ::SelectObject(maskDc, oldMask);
  ::DeleteDC(colorDc);
  ::DeleteDC(maskDc);
  ::ReleaseDC(m_hWnd, screen);
  if (m_dragImage) ImageList_Destroy(m_dragImage);
  m_dragImage = ImageList_Create(width, height, ILC_COLORDDB | ILC_MASK, 1, 0);
  // The image list copies the pixels, so both bitmaps can be deleted afterwards. They were taken
  // out of their device contexts before this, since a bitmap can be selected into only one at a
  // time.
  const bool added = m_dragImage && ImageList_Add(m_dragImage, color, mask) >= 0;
  ::DeleteObject(color);
  ::DeleteObject(mask);
  if (!added && m_dragImage) {
    ImageList_Destroy(m_dragImage);
    m_dragImage = nullptr;
  }
  return added;
}

// Moves the selected scenes so that they stand together behind scene `after`, where -1 puts them
// first. `target` follows the scene they go behind as its index shifts. With five scenes, 1 and 4
// selected and `after` 2, the calls are MoveScene(3, 4) and MoveScene(3, 1); target ends at 1 and
// cells 2 to 3 are selected.
void CSceneStoryboard::MoveSelected(int after) {
  ClProject* project = Project();
  if (!project || GetSelectedCount() == 0) return;
  ClChangeBatch batch;
  int target = std::min(after, m_count - 1);
  int moved = 0;
  for (int i = m_count - 1; i >= 0; --i) {
    if (!IsSelected(i)) continue;
    // Each scene already brought forward has pushed those behind the target up by one. With 3 and
    // 4 selected and target 0, scene 4 moves first, and scene 3 is then found at 4.
    const int present = target < i ? i + moved : i;
    try {
      project->MoveScene(target + 1, present);
      ++moved;
      // A scene taken from at or before the target pulls the target down by one.
      if (target >= present) --target;
    } catch (const ClException& error) {
      // A scene that fails to move is reported and not counted, and the rest go on.
      ClModule::ShowError(MainWindowOr(m_hWnd), error);
    }
  }
  SelectAll(FALSE);
  SelectRange(target + 1, target + moved, TRUE);
  batch.Close();
  RedrawAll();
}

void CSceneStoryboard::AddFiles() {
  CSlideshowApp* app = CSlideshowApp::Get();
  if (m_busy || !app) return;
  std::vector<char> buffer(kMultiSelectBuffer, '\0');
  if (!app->BrowseImageFiles(buffer.data(), kMultiSelectBuffer, m_hWnd)) return;
  // The pictures go behind the current scene, or at the end when there is none.
  const int point = m_current >= 0 ? m_current : m_count - 1;
  ClStringList files;
  const char* folder = buffer.data();
  const char* name = folder + std::strlen(folder) + 1;
  // One file comes as a full path followed by an empty name; several come as the folder, then each
  // name, closed by an empty one. "C:/pics", "a.jpg", "b.jpg" gives C:/pics/a.jpg and
  // C:/pics/b.jpg.
  if (*name == '\0') {
    files.Add(folder);
  } else {
    // Several files: the folder, then each name.
    for (; *name; name += std::strlen(name) + 1) files.Add((std::string(folder) + "/" + name).c_str());
  }
  InsertFiles(point, &files);
  // Replaces the choice InsertFiles made with the first new scene. If nothing was inserted behind
  // the last scene, the index is out of range and SetCurrent ignores it.
  SetCurrent(point + 1, 0);
}

void CSceneStoryboard::InsertFiles(int after, ClStringList* files) {
  CSlideshowApp* app = CSlideshowApp::Get();
  if (!app) return;
  after = std::min(after, m_count - 1);
  const UINT total = files ? files->GetCount() : 0;
  if (total == 0) return;
  try {
    // Declared inside the try block, so the progress is gone before the handler below shows its
    // error.
    CProgressScope progress;
    ClString title;
    title.LoadString(IDS_LOADING_IMAGE);
    if (progress.Get()) {
      progress->Start(title.GetText());
      progress->Set(0);
    }
    int inserted = 0;
    for (UINT k = 0; k < total; ++k) {
      // Only the user's Cancel ends the insert here (also one pressed while
      // a failure was asked about); the cancel a failed step left was told
      // and answered, and is taken back.
      if (progress.Get() && !progress->ResumeAfterFailure()) break;
      const char* path = files->GetAt(k);
      if (progress.Get()) {
        progress->BeginStep(100.0 / total, path);
        progress->EnableCancel(true);
      }
      bool stop = false;
      try {
        // Set before the call, because OnChange reads it while the scene is being inserted. A file
        // that fails does not use up a place: behind scene 3, a good, a bad and a good file are
        // tried at 4, 5 and 5.
        m_insertingAt = after + 1 + inserted;
        app->GetStyleHolder().InsertImageFile(path, m_insertingAt, progress.Get());
        m_insertingAt = -1;
        ++inserted;
      } catch (const ClErrResource& error) {
        m_insertingAt = -1;
        // The failed load ended its steps as failed, which marks the
        // progress cancelled too: only a Cancel the user pressed ends the
        // insert without a word.
        if (progress.Get() && progress->IsCancelRequested()) {
          stop = true;
        } else {
          stop = ClModule::ShowRememberedMessage(MainWindowOr(m_hWnd), kInsertFailedWord, kInsertFailedOptions, path,
                                                 error.GetText()) != IDIGNORE;
        }
      }
      // Closes the step begun for this file whether it succeeded or failed, and before a stop
      // leaves the loop.
      if (progress.Get()) progress->EndStep(true);
      if (stop) break;
    }
  } catch (const ClException& error) {
    ClModule::ShowError(m_hWnd, error);
  }
  // An exception that leaves the loop skips the resets inside it; a value left here would make
  // OnChange treat later changes as part of this insert.
  m_insertingAt = -1;
  Refresh();
  SetCurrent(after < 0 ? 0 : after, 0);
  SelectAll(FALSE);
  EnsureVisible(m_current);
  RedrawAll();
}

void CSceneStoryboard::DeleteSelected() {
  ClProject* project = Project();
  if (!project || m_count == 0 || m_current < 0) return;
  // With nothing selected the current scene is meant, and it is selected before the question so
  // that the user sees which one.
  if (GetSelectedCount() == 0) SetSelected(m_current, TRUE);
  if (ClModule::ShowRememberedMessage(MainWindowOr(m_hWnd), kDeleteWord, kDeleteOptions) != IDOK) return;
  ClChangeBatch batch;
  // From the last to the first, so that a removal does not shift the indexes still to be visited.
  for (int i = m_count - 1; i >= 0; --i) {
    if (!IsSelected(i)) continue;
    try {
      project->RemoveScene(i);
    } catch (const ClException& error) {
      ClModule::ShowError(MainWindowOr(m_hWnd), error);
    }
  }
  SelectAll(FALSE);
  // Forces the layout even if every removal failed and the number of scenes is unchanged.
  m_count = -1;
  Refresh();
  batch.Close();
  SetSelected(m_current, TRUE);
  EnsureVisible(m_current);
  RedrawAll();
}

void CSceneStoryboard::RotateSelected(int turn) {
  ClProject* project = Project();
  if (!project || m_count == 0) return;
  if (GetSelectedCount() == 0) SetSelected(m_current, TRUE);
  const int selected = GetSelectedCount();
  if (selected == 0) return;
  HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  try {
    CProgressScope progress;
    // The rotations are noted before anything is turned, so the second loop can tell an image that
    // was turned in the meantime.
    std::vector<int> recorded(static_cast<size_t>(m_count), 0);
    for (int i = 0; i < m_count; ++i) {
      SceneHold hold(project, i);
      if (IsSelected(i) && hold.scene) recorded[static_cast<size_t>(i)] = hold.scene->GetImageRotation();
    }
    for (int i = 0; i < m_count; ++i) {
      if (!IsSelected(i)) continue;
      // A cancel takes effect between scenes; those already turned stay turned.
      if (progress.Get() && progress->IsCancelled()) break;
      SceneHold hold(project, i);
      ClScene* scene = hold.scene;
      if (!scene) continue;
      char name[1024] = "";
      scene->GetImageName(name);
      if (progress.Get()) progress->BeginStep(100.0 / selected, name);
      const int rotation = scene->GetImageRotation();
      // Rotations stay within 0 to 3: 3 turned by 1 gives 0, and 0 turned by -1 gives 3.
      const int turned = (rotation + turn) & 3;
      // A rotation that differs from the one noted has already been changed, as when an earlier
      // scene in the loop shares the image. Turning the image again would turn it twice, so only
      // this scene's hot spot follows.
      if (rotation == recorded[static_cast<size_t>(i)] && scene->GetImage()) {
        if (progress.Get()) progress->Set(5);
        {
          // Under the project's edit lock: the preview's renders never see
          // the hot spot turned without the picture.
          ClProjectEditGuard edit(*project);
          scene->RotateHotSpot(turned);
          scene->GetImage()->SetRotation(turned);
        }
        if (progress.Get()) {
          progress->Set(10);
          // A nested step: the turn itself took the first 10 percent of this scene's share and the
          // refresh gets the other 90. It has its own EndStep, besides the one that closes the
          // scene.
          progress->BeginStep(90, name);
        }
        // The edit lock was released at the end of the block above, so it is not held while the
        // picture is refreshed.
        scene->RefreshImage(progress.Get());
        if (progress.Get()) progress->EndStep(true);
      } else if (scene->IsHotSpotActive()) {
        ClProjectEditGuard edit(*project);
        scene->RotateHotSpot(turned);
      }
      if (progress.Get()) progress->EndStep(true);
    }
  } catch (const ClException& error) {
    // An error ends the whole loop, and the scenes after it are not turned. The cursor and the
    // cells are still brought up to date below.
    ClModule::ShowError(m_hWnd, error);
  }
  ::SetCursor(old);
  RedrawAll();
}

void CSceneStoryboard::OnEdit() {
  // Tested here as well as in OnUpdateEdit, so that a command arriving before the button is
  // updated does nothing.
  if (!m_busy) EnhanceSelectedImage();
}

void CSceneStoryboard::OnUpdateEdit(CCmdUI* state) { state->Enable(!m_busy); }

void CSceneStoryboard::OnUpdateNotBusy(CCmdUI* state) { state->Enable(!m_busy); }

void CSceneStoryboard::OnUpdateDelete(CCmdUI* state) {
  // The count is tested first because an m_count of -1 would become a huge unsigned number and let
  // a wrong index pass.
  state->Enable(!m_busy && m_count > 0 && static_cast<unsigned>(m_current) < static_cast<unsigned>(m_count));
}
