/*
 * Lets the user choose a title font's face, colour and styles with a live preview. Each change is
 * stored and repaints the owner-drawn preview, whose WM_DRAWITEM leads to DrawPreview; that also
 * refreshes the style buttons for the current face. The font passed to the constructor is only
 * read, and the choice reaches a caller through GetFont. Two sets of style state exist: m_bold,
 * m_italic and m_underline hold the choice, while the check binders hold what the buttons show,
 * including styles a face forces.
 */
#include "wizard/dialogs/font_dlg.h"

#include "core/module.h"
#include "core/string.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/title_font.h"
#include "ui/classlib/dc.h"
#include "ui/tui/tui_api.h"
#include "wizard/dialogs/font_preview.h"

BEGIN_MESSAGE_MAP(CFontDlg, CGradientDialog)
ON_CONTROL(CBN_SELCHANGE, IDC_FONT_FACE, CFontDlg::OnFaceChanged)
ON_MESSAGE(WM_DRAWITEM, CFontDlg::OnDrawItem)
END_MESSAGE_MAP()

namespace {

constexpr int kStyleCell = 32;
// Each button's pictures start 6 cells after the previous button's: bold at cell 0, italic at 6,
// underline at 12.
constexpr int kCellsPerStyleButton = 6;
constexpr WORD kPressedAndDisabledPictures = 1;  // normal, pressed, disabled
constexpr COLORREF kPictureMask = RGB(255, 0, 255);
constexpr BYTE kCheckBit = 1;

std::string SampleText() {
  ClString sample;
  sample.LoadString(IDS_FONT_PREVIEW_SAMPLE);
  return sample.GetText();
}

}  // namespace

CFontDlg::CFontDlg(CWnd*, const ClTitleFont& font, const char* previewText)
    : CGradientDialog(IDD_FONT),
      m_face(font.GetFace().GetText()),
      m_previewText(FontPreviewText(previewText, SampleText().c_str())),
      m_bold((font.GetStyle() & ClTitleFont::kBold) != 0),
      m_italic((font.GetStyle() & ClTitleFont::kItalic) != 0),
      m_underline((font.GetStyle() & ClTitleFont::kUnderline) != 0) {
  struct {
    ClCheckBinder* binder;
    int id;
    int flag;
  } const checks[] = {{&m_boldCheck, IDC_FONT_BOLD, m_bold},
                      {&m_italicCheck, IDC_FONT_ITALIC, m_italic},
                      {&m_underlineCheck, IDC_FONT_UNDERLINE, m_underline}};
  // The one-bit mask and value make each binder a plain on or off switch, starting from the font's
  // own style.
  for (const auto& c : checks) {
    c.binder->SetMask(kCheckBit);
    c.binder->SetValue(c.flag ? kCheckBit : 0);
    c.binder->Bind(this, c.id, 0);
  }
  m_color.BindExtraControl(IDC_FONT_COLOR_SWATCH);
  m_color.SetValue(static_cast<COLORREF>(font.GetColor()));
  m_color.Bind(this, IDC_FONT_COLOR, 0);
  Append(&m_boldCheck);
  Append(&m_italicCheck);
  Append(&m_underlineCheck);
  Append(&m_color);
}

CFontDlg::~CFontDlg() {
  if (m_previewFont) ::DeleteObject(m_previewFont);
}

void CFontDlg::GetFont(ClTitleFont& font) const {
  font.SetFace(m_face.c_str());
  font.SetColor(static_cast<int32_t>(m_color.GetValue()));
  // Only the three styles offered here are cleared and set again; other style bits already in the
  // font survive. The buttons are read rather than the members, so a style the face forces on is
  // part of the result.
  int32_t style = font.GetStyle() & ~(ClTitleFont::kBold | ClTitleFont::kItalic | ClTitleFont::kUnderline);
  if (m_boldCheck.GetValue()) style |= ClTitleFont::kBold;
  if (m_italicCheck.GetValue()) style |= ClTitleFont::kItalic;
  if (m_underlineCheck.GetValue()) style |= ClTitleFont::kUnderline;
  font.SetStyle(style);
}

BOOL CFontDlg::OnInitDialog() {
  CGradientDialog::OnInitDialog();
  FillFaceList();
  PutPicturesOnStyleButtons();
  ::ShowWindow(m_hWnd, SW_SHOW);
  HWND list = ::GetDlgItem(m_hWnd, IDC_FONT_FACE);
  ::ShowWindow(list, SW_SHOW);
  // The face itself, never one that merely begins with its name.
  const LRESULT found =
      ::SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_face.c_str()));
  // A face that is not installed leaves the list without a selection, but m_face keeps its name,
  // so GetFont still returns it unless the user picks another.
  if (found != CB_ERR) {
    ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    ::SendMessageA(list, CB_SETTOPINDEX, static_cast<WPARAM>(found), 0);
  }
  return TRUE;
}

void CFontDlg::FillFaceList() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_FONT_FACE);
  LOGFONTA all{};
  // DEFAULT_CHARSET with an empty face name enumerates every font in every character set, so one
  // face can be reported several times.
  all.lfCharSet = DEFAULT_CHARSET;
  CClientDC dc(m_hWnd);
  EnumFontFamiliesExA(
      dc.GetSafeHdc(), &all,
      [](const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param) {
        const HWND faces = reinterpret_cast<HWND>(param);
        // Only TrueType faces are listed. Returning 1 continues the enumeration; 0 would end it at
        // the first face skipped.
        if (!(type & TRUETYPE_FONTTYPE) || font->lfCharSet == DEFAULT_CHARSET) return 1;
        const LPARAM name = reinterpret_cast<LPARAM>(font->lfFaceName);
        // Drops the repeats that come with several character sets. The match must be exact: a
        // prefix search for "Arial" would stop at "Arial Black" and leave "Arial" out.
        if (::SendMessageA(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), name) == CB_ERR)
          ::SendMessageA(faces, CB_ADDSTRING, 0, name);
        return 1;
      },
      reinterpret_cast<LPARAM>(list), 0);
}

void CFontDlg::PutPicturesOnStyleButtons() {
  HIMAGELIST pictures = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_FONT_STYLES), kStyleCell, 0,
                                             kPictureMask, IMAGE_BITMAP, 0);
  if (!pictures) return;
  const int buttons[] = {IDC_FONT_BOLD, IDC_FONT_ITALIC, IDC_FONT_UNDERLINE};
  // The low word of WPARAM is the button's first cell, 0, 6 or 12, and the high word says which
  // state pictures follow.
  for (int i = 0; i < 3; ++i)
    ::SendMessageA(::GetDlgItem(m_hWnd, buttons[i]), TUI_BM_SETIMAGELIST,
                   MAKEWPARAM(kCellsPerStyleButton * i, kPressedAndDisabledPictures),
                   reinterpret_cast<LPARAM>(pictures));
  ImageList_Destroy(pictures);
}

void CFontDlg::OnFaceChanged() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_FONT_FACE);
  const LRESULT selected = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (selected != CB_ERR) {
    const LRESULT length = ::SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length != CB_ERR) {
      // CB_GETLBTEXT also writes a terminating null that the length leaves out: "Arial" reports 5,
      // needs 6 bytes, and is cut back to 5 afterwards.
      std::string text(static_cast<size_t>(length) + 1, '\0');
      ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<size_t>(length));
      m_face = text;
    }
  }
  RepaintPreview();
}

void CFontDlg::OnChanged(UINT controlId, BOOL) {
  // Only the member of the changed button is updated, so a style forced on another button is not
  // mistaken for the user's choice. A colour change needs no case, since DrawPreview reads the
  // colour from its binder.
  switch (controlId) {
    case IDC_FONT_BOLD:
      m_bold = m_boldCheck.GetValue() != 0;
      break;
    case IDC_FONT_ITALIC:
      m_italic = m_italicCheck.GetValue() != 0;
      break;
    case IDC_FONT_UNDERLINE:
      m_underline = m_underlineCheck.GetValue() != 0;
      break;
    default:
      break;
  }
  RepaintPreview();
}

void CFontDlg::RepaintPreview() {
  // The handle is remembered at the first WM_DRAWITEM; until then the control is looked up by id.
  // UpdateWindow paints at once instead of waiting for the queue.
  HWND preview = m_preview ? m_preview : ::GetDlgItem(m_hWnd, IDC_FONT_PREVIEW);
  if (!preview) return;
  ::InvalidateRect(preview, nullptr, TRUE);
  ::UpdateWindow(preview);
}

LRESULT CFontDlg::OnDrawItem(WPARAM id, LPARAM item) {
  if (static_cast<int>(id) != IDC_FONT_PREVIEW || !item) return FALSE;
  DrawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(item));
  return TRUE;
}

void CFontDlg::UpdateStyleButtons() {
  // The buttons first go back to the user's own choice, so a style forced by the previous face
  // does not linger under the new one.
  m_boldCheck.SetValue(m_bold ? kCheckBit : 0);
  m_italicCheck.SetValue(m_italic ? kCheckBit : 0);
  m_underlineCheck.SetValue(m_underline ? kCheckBit : 0);
  CClientDC dc(m_hWnd);
  const FaceStyles styles = ProbeFaceStyles(dc.GetSafeHdc(), m_face.c_str());
  // A face that is not installed tells nothing: every style stays free.
  struct {
    ClCheckBinder* binder;
    bool optional;
  } const checks[] = {{&m_boldCheck, !styles.found || styles.regular},
                      {&m_italicCheck, !styles.found || styles.upright},
                      {&m_underlineCheck, !styles.found || styles.plain}};
  for (const auto& c : checks) {
    // A found face without a regular variant has its bold button checked and disabled. m_bold is
    // left alone, so the earlier choice returns with a face that allows both.
    if (!c.optional) c.binder->SetValue(kCheckBit);
    c.binder->Enable(c.optional);
  }
}

void CFontDlg::DrawPreview(const DRAWITEMSTRUCT& item) {
  if (!m_preview) m_preview = item.hwndItem;
  // Refreshing the buttons here means a change of face needs nothing more than a repaint to update
  // them.
  UpdateStyleButtons();
  const RECT& r = item.rcItem;
  // The font's cell height is half the preview's height, so a preview 80 pixels high shows text 40
  // high.
  HFONT font = ::CreateFontA((r.bottom - r.top) / 2, 0, 0, 0, m_bold ? FW_BOLD : FW_NORMAL, m_italic != 0,
                             m_underline != 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DRAFT_QUALITY, VARIABLE_PITCH, m_face.c_str());
  // One preview font is kept at a time: each repaint replaces the last, and the destructor deletes
  // the final one.
  if (m_previewFont) ::DeleteObject(m_previewFont);
  m_previewFont = font;
  const COLORREF color = m_color.GetValue();
  CDC dc;
  dc.Attach(item.hDC);
  dc.FillSolidRect(r, FontPreviewBackground(color));
  {
    // The inner block ends the guard's life before the wrapper gives up the device context below.
    CSelectGuard selected(item.hDC, m_previewFont);
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, color);
    RECT text = r;
    ::DrawTextA(item.hDC, m_previewText.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The device context came with the draw request and is not this dialog's to release.
  dc.Detach();
}
