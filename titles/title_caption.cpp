/*
 * Keeps a title's text, font and derived variables in step with the objects that draw it. An edit
 * holds m_renderLock alone, changes the members under m_lock, lets m_lock go, recomputes the
 * variables and only then notifies the objects; Render holds m_renderLock shared. Where both locks
 * are needed, m_renderLock is taken first. A std::shared_mutex cannot be relocked by its owner, so
 * an object must not call SetText, SetFont, SetFace or Load from a notification or while
 * rendering.
 */
#include "titles/title_caption.h"

#include <mutex>

#include "core/registry_access.h"
#include "core/store/store_node.h"
#include "core/store/typed_values.h"
#include "imaging/frame.h"
#include "imaging/rgb.h"
#include "platform/win/win.h"

namespace {

constexpr const char kDefaultFace[] = "Times New Roman";
// Each name ends in a null and an empty name ends the list; the order is that of the TITLE_AREA_
// bits from 1 to 32.
constexpr const char kAreaKeywords[] = "LEFT\0RIGHT\0TOP\0BOTTOM\0CENTER\0NOMASK\0";
// The face aspect is measured on a font of this cell height.
constexpr int kAspectFontHeight = 100;
constexpr int kByteMask = 0xFF;
constexpr int kGreenShift = 8;
constexpr int kBlueShift = 16;

const char* const kVariableNames[] = {"lines",     "words[1]", "words[2]", "chars", "chars[1]", "chars[2]",
                                      "intensity", "red",      "green",    "blue",  "vertical"};

void SetVariable(ClTitleVariables& variables, const char* name, int value) {
  // Names missing from the table are ignored, so the constructor creates the entries before any
  // value is set.
  const int index = variables.Find(name);
  if (index >= 0) variables.SetAt(static_cast<UINT>(index), value);
}

}  // namespace

ClTitleCaption::ClTitleCaption() {
  for (const char* name : kVariableNames) m_variables.Set(name, 0);
  SetVariable(m_variables, "lines", 1);
  SetFace(kDefaultFace);
}

ClTitleCaption::~ClTitleCaption() {
  // Cleared by hand because m_variables is declared after m_objects and would otherwise be
  // destroyed while the list still held its objects.
  m_objects.Clear();
  if (m_dc) DeleteDC(m_dc);
}

void ClTitleCaption::MeasureFaceAspect() {
  // Created on demand, since ReleaseCache deletes the context and sets it to null.
  if (!m_dc) m_dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(kAspectFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, DEFAULT_PITCH, m_font.GetFace());
  HGDIOBJ old = SelectObject(m_dc, font);
  const int mapMode = SetMapMode(m_dc, MM_TEXT);
  TEXTMETRICA metrics{};
  GetTextMetricsA(m_dc, &metrics);
  SetMapMode(m_dc, mapMode);
  // Height 100 with an average width of 40 gives 2.5; a width of 0 gives 0.0 instead of dividing
  // by it.
  m_faceAspect = metrics.tmAveCharWidth ? double(metrics.tmHeight) / metrics.tmAveCharWidth : 0.0;
  // The font must be out of the context before it is deleted.
  SelectObject(m_dc, old);
  DeleteObject(font);
}

void ClTitleCaption::SetText(const char* text) {
  std::unique_lock edit(m_renderLock);
  {
    ClAutoLock lock(m_lock);
    m_text = text ? text : "";
  }
  // The variables are refreshed before the notification that hands them to the objects, and m_lock
  // is free by then, so the objects can call the getters.
  UpdateVariables();
  m_objects.Notify(TITLE_NOTIFY_TEXT, &m_variables);
  ReleaseCache();
}

ClString ClTitleCaption::GetText() const {
  ClAutoLock lock(m_lock);
  return m_text;
}

ClString& ClTitleCaption::GetLines(ClString& out, UINT firstLine, UINT count) const {
  ClAutoLock lock(m_lock);
  return m_text.GetLines(out, firstLine, count);
}

void ClTitleCaption::SetFont(const ClTitleFont& font) {
  std::unique_lock edit(m_renderLock);
  ClTitleFont copy;
  {
    ClAutoLock lock(m_lock);
    m_font.Assign(font);
    MeasureFaceAspect();
    copy = m_font;
  }
  UpdateVariables();
  m_objects.Notify(TITLE_NOTIFY_FONT, &copy);
  m_objects.Notify(TITLE_NOTIFY_VARIABLES, &m_variables);
  ReleaseCache();
}

void ClTitleCaption::GetFont(ClTitleFont& font) const {
  ClAutoLock lock(m_lock);
  font = m_font;
}

void ClTitleCaption::SetFace(const char* face) {
  std::unique_lock edit(m_renderLock);
  ClTitleFont copy;
  {
    ClAutoLock lock(m_lock);
    m_font.SetFace(face ? face : "");
    MeasureFaceAspect();
    copy = m_font;
  }
  UpdateVariables();
  m_objects.Notify(TITLE_NOTIFY_FONT, &copy);
  ReleaseCache();
}

ClString ClTitleCaption::GetFaceName() const {
  ClAutoLock lock(m_lock);
  return m_font.GetFace();
}

// One hold of m_lock covers all the fields; separate getter calls could pair old text with a new
// font when an edit falls between them.
void ClTitleCaption::GetRenderState(UINT firstLine, UINT count, ClTitleCaptionState& state) const {
  ClAutoLock lock(m_lock);
  m_text.GetLines(state.text, firstLine, count);
  state.face = m_font.GetFace();
  state.faceAspect = m_faceAspect;
  state.style = m_font.GetStyle();
  state.color = static_cast<COLORREF>(m_font.GetColor());
}

COLORREF ClTitleCaption::GetColor() const {
  ClAutoLock lock(m_lock);
  return static_cast<COLORREF>(m_font.GetColor());
}

int ClTitleCaption::GetStyle() const {
  ClAutoLock lock(m_lock);
  return m_font.GetStyle();
}

double ClTitleCaption::GetFaceAspect() const {
  ClAutoLock lock(m_lock);
  return m_faceAspect;
}

// ResetAll runs after m_lock is released, and m_renderLock is not taken because edits call this
// while holding it.
void ClTitleCaption::ReleaseCache() {
  {
    ClAutoLock lock(m_lock);
    if (m_dc) DeleteDC(m_dc);
    m_dc = nullptr;
  }
  m_objects.ResetAll();
}

// Writes m_variables without a lock of its own; the callers here hold m_renderLock alone.
void ClTitleCaption::UpdateVariables() {
  ClString text;
  COLORREF color = 0;
  bool vertical = false;
  {
    ClAutoLock lock(m_lock);
    text = m_text;
    color = static_cast<COLORREF>(m_font.GetColor());
    vertical = m_font.IsVertical();
  }
  // A COLORREF keeps red in the lowest byte: 0x00408020 gives red 32, green 128 and blue 64.
  const int red = int(color & kByteMask);
  const int green = int((color >> kGreenShift) & kByteMask);
  const int blue = int((color >> kBlueShift) & kByteMask);
  SetVariable(m_variables, "lines", int(text.CountLines()));
  SetVariable(m_variables, "words[1]", text.CountWords(0));
  SetVariable(m_variables, "words[2]", text.CountWords(1));
  SetVariable(m_variables, "chars", int(text.GetLength()));
  SetVariable(m_variables, "chars[1]", text.CountChars(0));
  SetVariable(m_variables, "chars[2]", text.CountChars(1));
  SetVariable(m_variables, "intensity", ClRgb(uint8_t(red), uint8_t(green), uint8_t(blue), 0).GetLevel());
  SetVariable(m_variables, "red", red);
  SetVariable(m_variables, "green", green);
  SetVariable(m_variables, "blue", blue);
  SetVariable(m_variables, "vertical", vertical ? 1 : 0);
}

BOOL ClTitleCaption::Load(CTAFStoreNode* node, int arg) {
  if (!node) return FALSE;
  std::unique_lock edit(m_renderLock);
  // The font is loaded into a copy and stored back only on success; m_renderLock, held throughout,
  // keeps another edit from slipping in between.
  ClTitleFont font;
  {
    ClAutoLock lock(m_lock);
    m_text.ReadValue(node, "Text");
    font = m_font;
  }
  // Substitution asks the system's fonts: outside the lock.
  const bool fontRead = font.Load(node) != 0;
  {
    ClAutoLock lock(m_lock);
    if (fontRead) {
      m_font = font;
      MeasureFaceAspect();
    }
    if (IsInternalMode()) m_text.ToCRLF();
  }
  m_caps = static_cast<int>(node->GetDword("Caps", 0));
  m_area = static_cast<int>(ReadFlagsValue(node, "Area", kAreaKeywords, 0));
  const BOOL loaded = m_objects.Load(node, this, arg);
  // The variables follow the text and font even when no object loaded.
  UpdateVariables();
  if (!loaded) return FALSE;
  ClTitleFont copy;
  GetFont(copy);
  m_objects.Notify(TITLE_NOTIFY_TEXT, &m_variables);
  m_objects.Notify(TITLE_NOTIFY_FONT, &copy);
  m_objects.Notify(TITLE_NOTIFY_VARIABLES, &m_variables);
  return TRUE;
}

BOOL ClTitleCaption::Save(CTAFStoreNode* node, BOOL withTextAndFont, int arg) {
  if (!node) return FALSE;
  if (withTextAndFont) {
    ClAutoLock lock(m_lock);
    node->SetString("Text", m_text);
    m_font.Save(node);
  }
  node->SetDword("Caps", static_cast<DWORD>(m_caps));
  node->SetDword("Area", static_cast<DWORD>(m_area));
  m_objects.Save(node, arg);
  return TRUE;
}

void ClTitleCaption::Render(ClFrame* frame, double time) {
  if (!frame) return;
  // Held to the end, so an edit waits until the whole chain has drawn, while m_lock covers just
  // the empty test and does not make parallel frames queue.
  std::shared_lock render(m_renderLock);
  {
    ClAutoLock lock(m_lock);
    if (m_text.IsEmpty()) return;
  }
  const TitleRenderContext context{frame, time};
  m_objects.Render(context);
}
