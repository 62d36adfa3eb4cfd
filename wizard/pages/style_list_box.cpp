/*
 * Lists style files by name and ties the highlighted row to a path held in a record. The list box
 * orders the rows itself, so a row number says nothing about the path: each row's item data
 * carries an index into m_paths, and m_selected holds that index, not the row. Load finds the row
 * for the record's path, a selection change updates m_selected, and Store writes the path back.
 */
#include "wizard/pages/style_list_box.h"

#include <strings.h>

#include "core/dir_walker.h"
#include "core/path_aliases.h"
#include "show/style_file.h"

namespace {

// A description keeps its line breaks as the two characters "\n".
std::string WithLineBreaks(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    // At the last character c[1] is the terminating null, so a lone backslash at the end is copied
    // as it is. A backslash followed by n or N becomes CR LF, and the extra step skips the letter.
    if (c[0] == '\\' && (c[1] == 'n' || c[1] == 'N')) {
      out += "\r\n";
      ++c;
    } else {
      out += *c;
    }
  }
  return out;
}

}  // namespace

void CStyleListBox::Bind(ClDlgBinderRoot* root, int listId, int recordOffset, int descriptionId) {
  ClCtrlBinder::Bind(root, listId, recordOffset);
  m_descriptionId = descriptionId;
  if (Dialog()) {
    m_description = Item(m_descriptionId);
    FillList();
  }
}

BOOL CStyleListBox::Attach(HWND dialog, LPARAM lParam) {
  const BOOL attached = ClCtrlBinder::Attach(dialog, lParam);
  m_description = Item(m_descriptionId);
  FillList();
  return attached;
}

void CStyleListBox::FillList() {
  HWND list = List();
  if (!list) return;
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // Rows and paths are emptied together, because the item data of a row left over would point into
  // the new list.
  m_paths.clear();
  m_selected = -1;
  ClDirWalker walker;
  walker.Start(kStyleFolder, kStylePattern, true);
  ClString path;
  while (walker.Next(path)) AddStyle(path.GetText());
  walker.Close();
  // Index 0 is the first file found, which sorting may have put further down than the top row.
  // With no styles there is no row to match and m_selected stays -1.
  SelectByData(0);
}

void CStyleListBox::AddStyle(const char* path) {
  ClStyleFile file;
  if (!file.Open(path, 1)) return;
  ClString name;
  file.GetName(name);
  file.Close();
  if (name.IsEmpty()) return;
  const LRESULT item = SendMessageA(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetText()));
  // A refused row adds no path, which keeps one path for each row.
  if (item < 0) return;
  m_paths.emplace_back(path);
  // The row is where the list box placed the name; the index is that of the path just added, so
  // the third path gets 2 wherever its name is sorted.
  SendMessageA(List(), LB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(m_paths.size() - 1));
}

void CStyleListBox::SelectByData(int index) {
  HWND list = List();
  if (!list) return;
  for (LRESULT item = SendMessageA(list, LB_GETCOUNT, 0, 0) - 1; item >= 0; --item) {
    if (SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0) != index) continue;
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(item), 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the index and the description are brought up to date
    // here.
    m_selected = index;
    ShowDescription();
    return;
  }
}

void CStyleListBox::SelectByPath(const char* path) {
  if (!path) return;
  for (int i = static_cast<int>(m_paths.size()) - 1; i >= 0; --i)
    if (m_paths[static_cast<size_t>(i)] == path) return SelectByData(i);
  for (int i = static_cast<int>(m_paths.size()) - 1; i >= 0; --i)
    if (strcasecmp(m_paths[static_cast<size_t>(i)].c_str(), path) == 0) return SelectByData(i);
}

void CStyleListBox::ShowDescription() {
  const std::string* path = GetSelectedPath();
  if (!m_description || !path) return;
  ClStyleFile file;
  if (!file.Open(path->c_str(), 1)) return;
  ClString description;
  file.GetDescription(description);
  file.Close();
  if (description.IsEmpty()) return;
  SetWindowTextA(m_description, WithLineBreaks(description.GetText()).c_str());
}

const std::string* CStyleListBox::GetSelectedPath() const {
  if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_paths.size()) return nullptr;
  return &m_paths[static_cast<size_t>(m_selected)];
}

int CStyleListBox::OnCommand(HWND, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != LBN_SELCHANGE) return 0;
  const LRESULT item = SendMessageA(List(), LB_GETCURSEL, 0, 0);
  if (item < 0) return 1;
  m_selected = static_cast<int>(SendMessageA(List(), LB_GETITEMDATA, static_cast<WPARAM>(item), 0));
  if (GetSelectedPath()) {
    ShowDescription();
    // Only a user's choice reports a change; Load and FillList highlight through SelectByData,
    // which does not.
    Changed(FALSE);
  }
  return 1;
}

void CStyleListBox::Load(const void* record) {
  if (record) SelectByPath(At<std::string>(record)->c_str());
  ClCtrlBinder::Load(record);
}

void CStyleListBox::Store(void* record) {
  const std::string* path = GetSelectedPath();
  if (record) *At<std::string>(record) = path ? *path : std::string();
  ClCtrlBinder::Store(record);
}
