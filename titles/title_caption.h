// A scene's title: the text, its font, the style engine's two
// classification words ("Caps", "Area"), the variables derived from text and
// font, and the chain of layout objects that draws it into frames.
//
// Text, font and face aspect are guarded by a lock and handed out as copies:
// the user edits them while render threads draw.
#pragma once

#include <shared_mutex>

#include "core/string.h"
#include "core/sync.h"
#include "platform/types.h"
#include "platform/win/win_types.h"
#include "show/title_font.h"
#include "titles/title_object.h"
#include "titles/title_variables.h"

class CTAFStoreNode;
class ClFrame;
class ClResourceManager;

// Placement classes ("Area").
enum {
  TITLE_AREA_LEFT = 1,
  TITLE_AREA_RIGHT = 2,
  TITLE_AREA_TOP = 4,
  TITLE_AREA_BOTTOM = 8,
  TITLE_AREA_CENTER = 16,
  TITLE_AREA_NOMASK = 32,
};

// What one frame of a text object reads of its caption, taken at once.
struct ClTitleCaptionState {
  ClString text;  // the lines asked for
  ClString face;
  double faceAspect = 0.0;
  int style = 0;
  COLORREF color = 0;
};

class ClTitleCaption {
 public:
  ClTitleCaption();
  ClTitleCaption(const ClTitleCaption&) = delete;
  ClTitleCaption& operator=(const ClTitleCaption&) = delete;
  virtual ~ClTitleCaption();

  // Colour, face and style as they stand (no substitution), then the
  // objects are told and drop their caches.
  virtual void SetFont(const ClTitleFont& font);
  virtual void GetFont(ClTitleFont& font) const;
  virtual void SetFace(const char* face);
  virtual ClString GetFaceName() const;

  void SetText(const char* text);
  ClString GetText() const;
  // The lines from firstLine (1-based), count of them (0: to the end).
  ClString& GetLines(ClString& out, UINT firstLine, UINT count) const;
  // The lines from firstLine (count, 0: to the end) with the font as it
  // stands, consistent with each other while the user edits.
  void GetRenderState(UINT firstLine, UINT count, ClTitleCaptionState& state) const;
  COLORREF GetColor() const;
  int GetStyle() const;
  // tmHeight / tmAveCharWidth of the face at height 100.
  double GetFaceAspect() const;
  int GetCaps() const { return m_caps; }
  void SetCaps(int caps) { m_caps = caps; }
  int GetArea() const { return m_area; }
  void SetArea(int area) { m_area = area; }

  // The store of the title effect that holds the caption (not owned).
  ClResourceManager* GetResourceStore() const { return m_resourceStore; }
  void SetResourceStore(ClResourceManager* store) { m_resourceStore = store; }

  // Drops the measuring context and every object's caches; from any thread.
  void ReleaseCache();

  // False for a null node or when no object loads (text, font, Caps and
  // Area are taken even then).
  BOOL Load(CTAFStoreNode* node, int arg);
  BOOL Save(CTAFStoreNode* node, BOOL withTextAndFont, int arg);
  // Draws the objects into the frame at the title's relative time; an empty
  // text draws nothing.
  void Render(ClFrame* frame, double time);
  void UpdateVariables();

  ClTitleVariables& GetVariables() { return m_variables; }
  ClTitleObjectList& GetObjects() { return m_objects; }

 private:
  // Measures the face (lock held).
  void MeasureFaceAspect();

  mutable ClCriticalSection m_lock;  // text, font, face aspect, DC
  // Held shared by every render of the chain and alone by every edit and
  // load, so that a frame shows the title wholly before or after an edit.
  mutable std::shared_mutex m_renderLock;
  ClString m_text;
  ClTitleFont m_font;
  double m_faceAspect = 0.0;
  int m_caps = 0;
  int m_area = 0;
  ClTitleObjectList m_objects;
  ClTitleVariables m_variables{10};
  HDC m_dc = nullptr;
  ClResourceManager* m_resourceStore = nullptr;
};
