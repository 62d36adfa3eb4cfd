/*
 * Walks a folder tree one file per call and keeps its place in m_pass between calls. Closed is -2,
 * a recursive walk begins at -1, pass 0 looks for sub-folders with "*.*", and passes from 1 up
 * look for files, one pattern each. A folder taken in pass 0 gets a child walker with the same
 * settings, which Next drains before its own search moves on. Start or StartInside must come
 * before Next.
 */
#include "core/dir_walker.h"

#include <cstring>

#include "core/path_aliases.h"
#include "core/path_compare.h"

ClDirWalker::ClDirWalker() = default;

ClDirWalker::~ClDirWalker() { Close(); }

bool ClDirWalker::Start(const char* folder, const char* patterns, bool recursive) {
  Close();
  m_inside = false;
  m_patterns = patterns ? patterns : "";
  m_recursive = recursive ? 1 : 0;
  m_folder = ExpandPath(folder ? folder : "");
  const UINT length = m_folder.GetLength();
  // Length 0 is tested first, since subtracting 1 from an unsigned 0 would wrap. Next joins names
  // directly to m_folder, so it must end in a separator.
  if (length == 0 || !IsPathSeparator(m_folder.GetText()[length - 1])) {
    const char separator[2] = {PathSeparatorOf(m_folder.GetText()), '\0'};
    m_folder.Append(separator);
  }
  // Next raises the pass before searching: -1 leads to pass 0, while 0 goes straight to pattern 1.
  m_pass = recursive ? -1 : 0;
  return true;
}

bool ClDirWalker::StartInside(const char* folder, const char* patterns, bool recursive) {
  Start(folder, patterns, recursive);
  // Must follow Start, which clears the flag.
  m_inside = true;
  const DWORD attributes = VrGetEntryAttributes(m_folder.GetText());
  // INVALID_FILE_ATTRIBUTES has all bits set and would otherwise pass for a link.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) m_pass = -2;
  return true;
}

void ClDirWalker::EndSearch() {
  if (m_find != INVALID_HANDLE_VALUE) FindClose(m_find);
  m_find = INVALID_HANDLE_VALUE;
}

void ClDirWalker::Close() {
  EndSearch();
  delete m_child;
  m_child = nullptr;
  m_patterns.Empty();
  m_pass = -2;
}

bool ClDirWalker::GetPattern(int n, ClString& out) const {
  out.Empty();
  if (m_patterns.IsEmpty() || n == -2 || n < 0) return false;
  if (n == 0) {
    out = "*.*";
    return true;
  }
  const char* entry = m_patterns.GetText();
  // For "*.jpg;*.png" and n = 2 one step lands behind the ';' and five characters are copied; n =
  // 3 finds no further ';' and returns false.
  for (int i = 1; i < n; ++i) {
    entry = std::strchr(entry, ';');
    if (!entry) return false;
    ++entry;
  }
  out.Assign(0, entry, static_cast<UINT>(std::strcspn(entry, ";")));
  return true;
}

bool ClDirWalker::WantedInPass(const WIN32_FIND_DATAA& entry) const {
  const char* name = entry.cFileName;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* c = name; *c; ++c)
    if (IsPathSeparator(*c)) return false;
  const bool linked = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (m_inside && linked) return false;
  const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A device, FIFO or socket named like a file is no file to read.
  const bool device = (entry.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
  if (m_pass != 0) return !folder && !device;
  // Linked folders are never walked: they may lead back up the tree.
  return folder && !linked;
}

bool ClDirWalker::Next(ClString& out) {
  for (;;) {
    out.Empty();
    if (m_pass == -2) return false;
    if (m_child) {
      if (m_child->Next(out)) return true;
      delete m_child;
      m_child = nullptr;
    }
    bool found = false;
    if (m_find != INVALID_HANDLE_VALUE) {
      while (!found && FindNextFileA(m_find, &m_entry)) found = WantedInPass(m_entry);
      if (!found) EndSearch();
    }
    if (!found && m_find == INVALID_HANDLE_VALUE) {
      ClString pattern;
      // An empty pattern list fails here even in pass 0, so a recursive walk without patterns
      // opens no search.
      if (!GetPattern(++m_pass, pattern)) {
        m_pass = -2;
        return false;
      }
      ClString search(m_folder);
      search.Append(pattern);
      m_find = FindFirstFileA(search.GetText(), &m_entry);
      // An unwanted first entry leaves the search open, and the next round continues it; a failed
      // search moves on to the next pattern.
      if (m_find == INVALID_HANDLE_VALUE || !WantedInPass(m_entry)) continue;
      found = true;
    }
    if (!found) continue;
    out = m_folder;
    out.Append(m_entry.cFileName);
    if (m_pass != 0) return true;
    if (m_entry.cFileName[0] == '.') continue;
    m_child = new ClDirWalker;
    ClString childFolder(out);
    childFolder.Append(m_folder.GetText() + m_folder.GetLength() - 1);  // the folder's own separator
    if (m_inside)
      m_child->StartInside(childFolder.GetText(), m_patterns.GetText(), m_recursive != 0);
    else
      m_child->Start(childFolder.GetText(), m_patterns.GetText(), m_recursive != 0);
  }
}
