/*
 * Runs a set of pages inside one dialog, as tabs or as a wizard, and asks the pages before it acts
 * on a button. RunModal builds an empty template, runs the dialog, then frees its drawing objects
 * and may store the last page's index. Tab clicks and the wizard's Previous and Next all end in
 * SetActivePage, which resolves a link to a page index, hides the old page, shows the new one and
 * goes back if that one refuses. These steps share m_current, where -1 means that no page is
 * shown.
 */
#include "ui/tui/tui_tab_dialog.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "platform/registry.h"
#include "platform/win/common_controls.h"
#include "platform/win/gdi.h"
#include "ui/tui/tui_entry_points.h"

IMPLEMENT_DYNAMIC(CTUITabDialog, CTUIDialog)

namespace {

// Entries run from the right edge to the left, the reverse of the order seen on screen; the entry
// with id 0 ends the table.
const TabButtonEntry kDefaultButtons[] = {{kTabHelp, kTabHelpText, 0},
                                          {kTabApply, kTabApplyText, 0},
                                          {kTabCancel, kTabCancelText, 0},
                                          {kTabOk, kTabOkText, 0},
                                          {0, 0, 0}};
// Next carries the gap because Cancel stands to its right.
const TabButtonEntry kWizardButtons[] = {{kTabCancel, kTabCancelText, 0},
                                         {kTabNext, kTabNextText, kTabButtonGap},
                                         {kTabPrevious, kTabPreviousText, 0},
                                         {0, 0, 0}};

// The dialog's own template: no controls, 200 by 100 dialog units.
constexpr DWORD kDialogStyle = 0x90C80A80;  // popup, visible, caption, system menu, centred, modal frame
constexpr short kTemplateWidth = 200;
constexpr short kTemplateHeight = 100;
// The packed header takes 18 bytes and the three empty words 2 each: 18 + 6 = 24.
constexpr size_t kTemplateBytes = 24;  // header, then empty menu, class and title

constexpr int kOkResult = 1;
constexpr int kCancelResult = 0;

}  // namespace

CTUITabDialog::CTUITabDialog() = default;

// Deletes only the pages marked as owned. The pictures given to SetSidePicture and
// SetStepListPicture are not deleted here and stay with whoever set them.
CTUITabDialog::~CTUITabDialog() {
  for (CTUITabPage* page : m_pages)
    if (page && page->IsOwned()) delete page;
  if (m_checkMarks) ::DeleteObject(m_checkMarks);
  if (m_headerFont) ::DeleteObject(m_headerFont);
}

// Leaves the page's ownership mark as it is. When memory runs out the list is unchanged and the
// result is FALSE.
BOOL CTUITabDialog::AppendPage(CTUITabPage* page) {
  if (!page) return FALSE;
  try {
    m_pages.push_back(page);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

// An owned page must come from `new` and be added once, since the destructor deletes each owned
// entry. The mark is set only after the page is in the list, so after FALSE the page is still the
// caller's.
BOOL CTUITabDialog::AddPage(CTUITabPage* page, BOOL owned) {
  if (!AppendPage(page)) return FALSE;
  page->SetOwned(owned);
  return TRUE;
}

// Id 0 is refused because it ends button tables and stands for "no button" in DefaultButton.
BOOL CTUITabDialog::AddButton(UINT id, UINT captionId, UINT options) {
  if (id == 0) return FALSE;
  try {
    m_buttons.push_back({id, captionId, options});
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

// Stops at the first entry that fails; the buttons added before it stay. A null or empty table
// counts as success.
BOOL CTUITabDialog::AddButtons(const TabButtonEntry* table) {
  BOOL result = TRUE;
  for (; table && table->id != 0; ++table) {
    result = AddButton(table->id, table->captionId, table->options);
    if (!result) break;
  }
  return result;
}

BOOL CTUITabDialog::AddDefaultButtons() { return AddButtons(kDefaultButtons); }

// FALSE with `add` off means only that no buttons were added.
BOOL CTUITabDialog::AddWizardButtons(BOOL add) { return add ? AddButtons(kWizardButtons) : FALSE; }

bool CTUITabDialog::IsButton(UINT id) const {
  for (const TabButtonEntry& entry : m_buttons)
    if (entry.id == id) return true;
  return false;
}

UINT CTUITabDialog::DefaultButton() const {
  // A wizard goes on with Next while there is a next step, then finishes
  // with OK; a tabbed dialog ends with OK. A shown button that is greyed
  // stays the default (Enter then only beeps); a hidden one is none.
  const bool wizard = (m_options & kTabWizard) != 0;
  const UINT order[] = {wizard ? static_cast<UINT>(kTabNext) : 0u, static_cast<UINT>(kTabOk)};
  auto shown = [&](UINT id) {
    HWND button = id && IsButton(id) ? ::GetDlgItem(m_hWnd, static_cast<int>(id)) : nullptr;
    return button && ::IsWindowVisible(button) ? button : nullptr;
  };
  // The first pass wants a button that is shown and enabled, the second takes one that is just
  // shown. In a wizard with Next greyed and OK enabled the first pass gives OK; with both greyed
  // the second gives Next. In a tabbed dialog the leading 0 is skipped.
  for (UINT id : order)
    if (HWND button = shown(id); button && ::IsWindowEnabled(button)) return id;
  for (UINT id : order)
    if (shown(id)) return id;
  return 0;
}

// With 5 pages, a relative step of 1 from base 2 gives page 3, and a step of -1 from the end gives
// 5 - 1 = 4. A step of 0 from the end gives 5, which is no page, so the result is -1. The open end
// is tested first because it is a marker, not a number to calculate with.
int CTUITabDialog::ResolveLink(int step, int kind, int base) const {
  if (step == kOpenEndStep) return -1;
  int index;
  switch (kind) {
    case kLinkAbsolute:
      index = step;
      break;
    case kLinkRelative:
      index = step + (base < 0 ? m_current : base);
      break;
    case kLinkFromEnd:
      index = step + GetPageCount();
      break;
    default:
      return -1;
  }
  return IsPage(index) ? index : -1;
}

// OnSetActive runs while the page is still hidden and may refuse, in which case the window is not
// shown.
BOOL CTUITabDialog::ShowPage(int index) {
  CTUITabPage* page = GetPage(index);
  if (!page || !page->OnSetActive()) return FALSE;
  if (page->m_hWnd) ::ShowWindow(page->m_hWnd, SW_SHOW);
  return TRUE;
}

// `index` must be a valid page, as it is used without a check; SetActivePage has resolved it by
// then.
void CTUITabDialog::KeepFocusShown(int index) {
  if (!m_hWnd) return;
  HWND focus = ::GetFocus();
  // IsWindowVisible also looks at the parents, so a control on a hidden page counts as hidden.
  if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)) && ::IsWindowVisible(focus) && ::IsWindowEnabled(focus))
    return;
  // The focus was on a page now hidden or a button now greyed, where keys
  // would go unseen: the shown page's first control takes it, else the
  // default button.
  HWND page = m_pages[static_cast<size_t>(index)]->m_hWnd;
  HWND target = page ? ::GetNextDlgTabItem(page, nullptr, FALSE) : nullptr;
  if (!target || !::IsWindowVisible(target) || !::IsWindowEnabled(target))
    target = ::GetDlgItem(m_hWnd, static_cast<int>(DefaultButton()));
  if (target) ::SetFocus(target);
}

// The page can veto leaving through OnKillActive; its window then stays visible.
BOOL CTUITabDialog::HidePage(int index) {
  CTUITabPage* page = GetPage(index);
  if (!page || !page->OnKillActive()) return FALSE;
  if (page->m_hWnd) ::ShowWindow(page->m_hWnd, SW_HIDE);
  return TRUE;
}

// Each tab carries its page index in lParam, so tab positions and page indexes may differ and have
// to be translated here.
int CTUITabDialog::FindTab(int index) const {
  HWND strip = m_hWnd ? ::GetDlgItem(m_hWnd, kTabStripId) : nullptr;
  if (!strip) return -1;
  const int count = static_cast<int>(::SendMessageA(strip, TCM_GETITEMCOUNT, 0, 0));
  for (int position = 0; position < count; ++position) {
    TCITEMA item{};
    item.mask = TCIF_PARAM;
    if (::SendMessageA(strip, TCM_GETITEMA, position, reinterpret_cast<LPARAM>(&item)) && item.lParam == index)
      return position;
  }
  return -1;
}

BOOL CTUITabDialog::SetActivePage(int step, int kind) {
  const int index = ResolveLink(step, kind, -1);
  if (index < 0) return FALSE;
  const bool wizard = (m_options & kTabWizard) != 0;
  int tab = -1;
  if (!wizard) {
    // Looked up before anything changes, so a page without a tab fails while the old page is still
    // shown.
    tab = FindTab(index);
    if (tab < 0) return FALSE;
    ::SetFocus(::GetDlgItem(m_hWnd, kTabStripId));
  }
  const int old = m_current;
  // Choosing the current page again does not ask it to leave, but it is activated once more below.
  if (IsPage(old) && old != index && !HidePage(old)) return FALSE;
  // Done before ShowPage, so that button changes made by the page's OnSetActive are not
  // overwritten.
  if (wizard) UpdateNavButtons(index);
  m_current = index;
  if (!ShowPage(index)) {
    if (!IsPage(old)) {
      m_current = old;
    } else {
      // With no current page the nested call does not try to hide the page that has just refused.
      // If the old page refuses as well, the nested call takes the branch above and leaves -1, so
      // this goes only one level deep.
      m_current = -1;
      SetActivePage(old, kLinkAbsolute);
    }
    return FALSE;
  }
  UpdateProgress(index);
  if (wizard) KeepFocusShown(index);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not come back through OnTabChanged.
  if (!wizard) ::SendDlgItemMessageA(m_hWnd, kTabStripId, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
  m_nIDHelp = m_pages[static_cast<size_t>(index)]->GetHelpId();
  RefreshDecorations();
  m_buttonAccepted = FALSE;
  return TRUE;
}

void CTUITabDialog::EnableButton(UINT id, BOOL enable) {
  if (!m_hWnd) return;
  if (HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::EnableWindow(item, enable);
}

// A page must update its own flag before it reports FALSE, because all pages are asked again here.
// If pages 0 and 2 are modified and page 0 is cleared, page 2 keeps Apply enabled.
void CTUITabDialog::OnPageModified(BOOL modified) {
  if ((m_pageModified != FALSE) == (modified != FALSE)) return;
  if (modified) {
    m_pageModified = TRUE;
    EnableButton(kTabApply, TRUE);
    return;
  }
  bool any = false;
  for (CTUITabPage* page : m_pages) any = any || page->IsModified();
  m_pageModified = any;
  if (!any) EnableButton(kTabApply, FALSE);
}

// The first page never gets Previous. Only the link's step is compared with the page count,
// whatever its kind; ResolveLink settles the real target when the button is pressed.
void CTUITabDialog::UpdateNavButtons(int index) {
  if (!m_hWnd) return;
  const int count = GetPageCount();
  const CTUITabPage* page = GetPage(index);
  EnableButton(kTabPrevious, index > 0 && page && page->GetPreviousLink().step < count);
  EnableButton(kTabNext, page && page->GetNextLink().step < count);
}

void CTUITabDialog::UpdateProgress(int index) {
  if (!(m_options & kTabProgress)) return;
  const CTUITabPage* page = GetPage(index);
  double fraction = 0.0;
  // A page that gives a position of 0 or more sets the bar itself; a negative one asks for the
  // calculation below.
  if (page && page->GetProgressPosition() >= 0.0) {
    fraction = page->GetProgressPosition();
  } else {
    // Walk the chain from the first page: the page's place in it over the
    // number of steps. A cycle ends the walk where it comes back.
    const int count = GetPageCount();
    int steps = 0;
    // Stays in use when the walk does not reach the page.
    int position = index;
    std::set<int> visited;
    for (int at = 0; steps < count && IsPage(at) && visited.insert(at).second;) {
      if (at == index) position = steps;
      const TabPageLink next = m_pages[static_cast<size_t>(at)]->GetNextLink();
      if (next.step == kOpenEndStep) {
        // An open end counts as many further steps, so the bar stays well short of full. With 4
        // pages and page 1 open-ended, steps becomes 1 + 5 = 6 and page 1 shows 1 / 5, or 20
        // percent.
        steps += count + 1;
        break;
      }
      ++steps;
      at = ResolveLink(next.step, next.kind, at);
    }
    // With 4 pages linked in a row and no open end, page 2 gives 2 / 3, set as 66 after
    // truncation, and page 3 gives 100. The test avoids dividing by zero when there is a single
    // step.
    fraction = steps > 1 ? static_cast<double>(position) / (steps - 1) : 0.0;
  }
  constexpr double kPercent = 100.0;
  ::SendDlgItemMessageA(m_hWnd, kTabProgressId, PBM_SETPOS, static_cast<WPARAM>(static_cast<int>(fraction * kPercent)),
                        1);
}

// Brings step list, buttons and progress up to date for the current page without activating it
// again.
void CTUITabDialog::RefreshNav() {
  if (!m_hWnd) return;
  if (m_options & kTabStepList) ::InvalidateRect(::GetDlgItem(m_hWnd, kTabStepListId), nullptr, TRUE);
  UpdateNavButtons(m_current);
  UpdateProgress(m_current);
}

void CTUITabDialog::RefreshDecorations() {
  if (!m_hWnd) return;
  // The side picture belongs to the first page; on other pages the side pane or step list is shown
  // instead. The pane wins when both options are set.
  if (m_sidePicture && (m_options & (kTabStepList | kTabSidePane))) {
    const bool first = m_current == 0;
    const int sideId = (m_options & kTabSidePane) ? kTabSidePaneId : kTabStepListId;
    if (HWND picture = ::GetDlgItem(m_hWnd, kTabSidePictureId)) ::ShowWindow(picture, first ? SW_SHOW : SW_HIDE);
    if (HWND side = ::GetDlgItem(m_hWnd, sideId)) ::ShowWindow(side, first ? SW_HIDE : SW_SHOW);
  }
  for (int id : {kTabHeaderId, kTabStepListId}) {
    const UINT option = id == kTabHeaderId ? kTabHeader : kTabStepList;
    HWND item = (m_options & option) ? ::GetDlgItem(m_hWnd, id) : nullptr;
    if (item) {
      ::InvalidateRect(item, nullptr, TRUE);
      ::UpdateWindow(item);
    }
  }
}

// Empty here; a derived class using kTabSidePane overrides it to make the control that
// RefreshDecorations looks up.
void CTUITabDialog::CreateSidePane(int, int, int, int) {}

// WindowProc calls this only after the pages have agreed. Apply has no case, so nothing more
// happens for it unless a derived class adds it.
BOOL CTUITabDialog::OnButton(UINT id) {
  CTUITabPage* current = GetPage(m_current);
  switch (id) {
    case kTabOk:
      EndDialog(kOkResult);
      break;
    case kTabCancel:
      EndDialog(kCancelResult);
      break;
    case kTabPrevious:
      if (current) SetActivePage(current->GetPreviousLink().step, current->GetPreviousLink().kind);
      break;
    case kTabNext:
      if (current) {
        const TabPageLink next = current->GetNextLink();
        const int target = ResolveLink(next.step, next.kind, m_current);
        // The back link must be set before the switch, because UpdateNavButtons reads it to enable
        // Previous. If page 1 leads to page 3, Previous on page 3 returns to page 1.
        if (target >= 0) {
          // Previous leads back to where Next came from.
          m_pages[static_cast<size_t>(target)]->SetPreviousPage(m_current, kLinkAbsolute);
          SetActivePage(next.step, next.kind);
        }
      }
      break;
    case kTabHelp:
      SendMessage(WM_HELP);
      break;
    default:
      break;
  }
  return TRUE;
}

// The strip has already moved its selection when this runs, so a refused change has to be undone
// on the strip.
void CTUITabDialog::OnTabChanged() {
  HWND strip = ::GetDlgItem(m_hWnd, kTabStripId);
  const int position = static_cast<int>(::SendMessageA(strip, TCM_GETCURSEL, 0, 0));
  TCITEMA item{};
  item.mask = TCIF_PARAM;
  if (position < 0 || !::SendMessageA(strip, TCM_GETITEMA, position, reinterpret_cast<LPARAM>(&item))) return;
  // A page that refuses the change keeps its tab selected.
  if (!SetActivePage(static_cast<int>(item.lParam), kLinkAbsolute) && IsPage(m_current))
    ::SendMessageA(strip, TCM_SETCURSEL, static_cast<WPARAM>(FindTab(m_current)), 0);
}

LRESULT CTUITabDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORDLG:
      // The dialog keeps ownership of the brush, which must live as long as the window can ask for
      // it.
      if (m_backgroundBrush) return reinterpret_cast<LRESULT>(m_backgroundBrush);
      break;
    case WM_DRAWITEM:
      if (lParam) {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlID == kTabHeaderId || item.CtlID == kTabSidePictureId || item.CtlID == kTabStepListId) {
          OnDrawItem(item);
          return TRUE;
        }
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->idFrom == kTabStripId && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        OnTabChanged();
        return 0;
      }
      break;
    }
    // The low word carries the button id and the high word the marker that one exists; with no
    // default button the base class answers.
    case DM_GETDEFID:
      // Enter presses the default button, which follows the page.
      if (const UINT id = DefaultButton()) return MAKELONG(id, DC_HASDEFID);
      break;
    case WM_COMMAND: {
      // Zero is a button click or a menu choice; other notification codes go to the base class.
      if (HIWORD(wParam) != 0) break;
      const UINT id = LOWORD(wParam);
      if (IsButton(id)) {
        // Without a current page the pages are not asked.
        m_buttonAccepted = TRUE;
        // A wizard asks only the current page and counts just the lowest bit of its answer, so 2
        // refuses and 3 accepts. A tabbed dialog asks the pages in order until one answers 0,
        // telling each whether it is the current one.
        if (IsPage(m_current) && (m_options & kTabWizard))
          m_buttonAccepted = m_pages[static_cast<size_t>(m_current)]->OnButton(id, TRUE) & 1;
        else if (IsPage(m_current))
          for (int i = 0; i < GetPageCount() && m_buttonAccepted; ++i)
            m_buttonAccepted = m_pages[static_cast<size_t>(i)]->OnButton(id, i == m_current);
        return m_buttonAccepted ? OnButton(id) : 0;
      }
      // Commands that are not from the dialog's own buttons belong to the shown page.
      if (CTUITabPage* page = GetPage(m_current)) return page->SendMessage(WM_COMMAND, wParam, lParam);
      break;
    }
    default:
      break;
  }
  return CTUIDialog::WindowProc(message, wParam, lParam);
}

int CTUITabDialog::RunModal(UINT options) {
  m_options = options;
  // The brush exists only for a real colour; the default background has the no-colour bits set and
  // gives none.
  if (!(m_background & kTabNoColor)) m_backgroundBrush = ::CreateSolidBrush(m_background);
  // The trailing parentheses zero the buffer, which makes the words after the header an empty
  // menu, class and title.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kTemplateBytes]());
  if (!bytes) return 0;
  DLGTEMPLATE header{};
  header.style = kDialogStyle;
  header.dwExtendedStyle = WS_EX_CONTROLPARENT | ((options & kTabClientEdge) ? WS_EX_CLIENTEDGE : 0);
  header.cx = kTemplateWidth;
  header.cy = kTemplateHeight;
  std::memcpy(bytes.get(), &header, sizeof header);
  InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.get()), m_pParentWnd);
  const int result = static_cast<int>(DoModal());
  // Cleared before the buffer is freed, so that the object keeps no pointer into it.
  m_lpDialogTemplate = nullptr;
  bytes.reset();
  if (m_backgroundBrush) ::DeleteObject(m_backgroundBrush);
  m_backgroundBrush = nullptr;
  if (m_headerFont) ::DeleteObject(m_headerFont);
  // Set to null so that the destructor does not delete the font a second time.
  m_headerFont = nullptr;
  // The index is stored after Cancel as well as after OK, and only when both key and value names
  // are set. A registry failure does not affect the result.
  if (UseRegistry()) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, m_registryKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      // If no page was shown, -1 is stored as 0xFFFFFFFF.
      const DWORD index = static_cast<DWORD>(m_current);
      ::RegSetValueExA(key, m_registryValue.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&index), sizeof index);
      ::RegCloseKey(key);
    }
  }
  return result;
}
