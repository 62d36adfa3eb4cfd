// The storyboard of the project: one cell per scene with its thumbnail and
// number, a transition marker after each scene, and the item operations
// mapped onto the project (move, remove, select) and the style (insert
// pictures). It also handles Edit, Rotate, Insert Scene and Delete.
#pragma once

#include <vector>

#include "wizard/storyboard/scaled_picture_cache.h"
#include "wizard/storyboard/storyboard_wnd.h"

class ClProject;
class ClResImageThumb;

class CSceneStoryboard : public CStoryboardWnd {
 public:
  // Flag of DrawItem: the cell of a drag image (no current frame).
  static constexpr int kDragImageItem = 1;

  CSceneStoryboard();
  ~CSceneStoryboard() override;

  int OnChange(int code, int param) override;
  void Refresh() override;
  void ComputeCellSize() override;
  void SyncCurrent() override;
  void DrawItem(CDC* dc, int x, int y, int index, int flags) override;
  void DrawGap(CDC* dc, const POINT* position, int index) override;
  BOOL CreateDragImage() override;
  void SetCurrent(int index, int transition) override;
  void MoveSelected(int after) override;
  void AddFiles() override;
  void DeleteSelected() override;
  void InsertFiles(int after, ClStringList* files) override;
  BOOL CanDropAt(int index) override;
  // Turns the selected scenes' pictures by quarter turns (1 clockwise, 3
  // counter-clockwise); a picture shared by several scenes turns once.
  void RotateSelected(int turn);
  // The cells' thumbnails at their drawn size.
  ClScaledPictureCache& GetPictureCache() { return m_pictures; }

 protected:
  ClProject* Project() const;
  void OnEdit();
  void OnRotateClockwise() {
    if (!m_busy) RotateSelected(1);
  }
  void OnRotateCounterClockwise() {
    if (!m_busy) RotateSelected(3);
  }
  void OnInsertScene() {
    if (!m_busy) AddFiles();
  }
  void OnDelete() {
    if (!m_busy) DeleteSelected();
  }
  void OnUpdateEdit(CCmdUI* state);
  void OnUpdateNotBusy(CCmdUI* state);
  void OnUpdateDelete(CCmdUI* state);
  // A band across the bottom of the picture box that names the file of a
  // picture that cannot be read (its stored thumbnail stays above it).
  static void DrawUnreadMark(CDC* dc, const RECT& picture, ClResImageThumb* image);
  // Draws again the cells whose pictures became known not to read (or
  // readable again) since they were painted: a picture is found unreadable
  // by whoever decodes it first (the preview, an export, a page).
  void RedrawChangedUnreadMarks();

  DECLARE_MESSAGE_MAP()

  HBITMAP m_frames = nullptr;   // unselected, selected, empty
  HBITMAP m_markers = nullptr;  // with overlap (unselected, selected), without
  int m_cellWidth = 0, m_cellHeight = 0, m_markerSide = 0;
  int m_pictureBox = 0, m_pictureInset = 0;
  // Where InsertFiles puts the picture it inserts, -1 otherwise.
  int m_insertingAt = -1;
  // Scaling a thumbnail into its box is most of a cell's painting: each is
  // scaled once and copied on later paints.
  ClScaledPictureCache m_pictures;
  // Per cell, whether it was last painted with the unread band.
  std::vector<char> m_unreadPainted;
};
