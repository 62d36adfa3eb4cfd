/*
 * Turns a caller's OPENFILENAMEA into a plain request, gets the chosen paths from a hook or a
 * QFileDialog, and packs them back into the caller's buffers. Both entry points go through Run,
 * which differs between them only in the save flag. RequestOf reads the input fields, and Answer
 * writes the result only once the whole text is known to fit. The error code is kept per thread
 * and cleared at the start of every Run, so CommDlgExtendedError must be called on the same
 * thread, before its next dialog.
 */
#include "platform/win/file_dialog.h"

#include <QFileDialog>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/gui_thread.h"
#include "platform/win/test_support.h"

namespace {

thread_local DWORD t_lastError = 0;

// Walks the packed list by string length plus one for each NUL, and stops at the empty description
// that ends it. A null filter gives an empty list. A last description without patterns is kept
// with empty ones, and the break then stops the walk before it reads past the terminator.
std::vector<std::pair<std::string, std::string>> ParseFilters(LPCSTR filter) {
  std::vector<std::pair<std::string, std::string>> filters;
  for (const char* p = filter; p && *p;) {
    std::string description = p;
    p += description.size() + 1;
    std::string patterns = p;
    p += patterns.size() + 1;
    filters.emplace_back(description, patterns);
    if (patterns.empty()) break;
  }
  return filters;
}

// "Pictures (*.jpg *.png)" as the toolkit writes a filter.
QString ToolkitFilter(const std::pair<std::string, std::string>& filter) {
  QString patterns = QString::fromUtf8(filter.second.c_str());
  patterns.replace(';', ' ');
  return QString::fromUtf8(filter.first.c_str()) + " (" + patterns + ")";
}

// Keeps the slash only for the root: "/a.txt" gives "/", "/home/a.txt" gives "/home", and a bare
// name gives an empty folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

VrFileDialogRequest RequestOf(const OPENFILENAMEA& r, bool save) {
  VrFileDialogRequest request;
  request.save = save;
  // Saving yields a single path even when the caller sets the multi-select flag.
  request.multiple = !save && (r.Flags & OFN_ALLOWMULTISELECT);
  request.title = r.lpstrTitle ? r.lpstrTitle : "";
  const std::string proposed = r.lpstrFile ? r.lpstrFile : "";
  request.folder = r.lpstrInitialDir && *r.lpstrInitialDir ? r.lpstrInitialDir : FolderOf(proposed);
  request.name = NameOf(proposed);
  request.filters = ParseFilters(r.lpstrFilter);
  request.filter = static_cast<int>(r.nFilterIndex ? r.nFilterIndex : 1);
  return request;
}

std::vector<std::string> RunToolkitDialog(const VrFileDialogRequest& request, int* filter) {
  std::vector<std::string> chosen;
  // The lambda fills `chosen` and `filter` by reference, so RunOnGui must not return before it has
  // run.
  vrwin::RunOnGui([&] {
    QFileDialog dialog(nullptr, QString::fromUtf8(request.title.c_str()), QString::fromUtf8(request.folder.c_str()));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save       ? QFileDialog::AnyFile
                       : request.multiple ? QFileDialog::ExistingFiles
                                          : QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& f : request.filters) filters << ToolkitFilter(f);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      if (request.filter >= 1 && request.filter <= filters.size()) dialog.selectNameFilter(filters[request.filter - 1]);
    }
    if (!request.name.empty()) dialog.selectFile(QString::fromUtf8(request.name.c_str()));
    if (dialog.exec() != QDialog::Accepted) return;
    for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toUtf8().toStdString());
    // The caller's index is 1-based and the list's 0-based. A filter that is not found leaves
    // `*filter` as it came in.
    const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    if (index >= 0) *filter = index + 1;
  });
  return chosen;
}

// Looks at the name alone, so the dot in "/a.b/c" does not count and "c" still gets the default
// extension.
bool HasExtension(const std::string& name) { return NameOf(name).find('.') != std::string::npos; }

// Writes the answer into the caller's buffer: one path, or the folder and
// the names of several, each ended by a NUL and the whole by another.
BOOL Answer(OPENFILENAMEA* r, std::vector<std::string> files, bool multiple) {
  if (r->lpstrDefExt && *r->lpstrDefExt)
    for (std::string& f : files)
      if (!HasExtension(f)) f += std::string(".") + r->lpstrDefExt;
  std::string out;
  WORD nameOffset = 0, extensionOffset = 0;
  if (multiple && files.size() > 1) {
    const std::string folder = FolderOf(files.front());
    out = folder + '\0';
    nameOffset = static_cast<WORD>(folder.size() + 1);
    for (const std::string& f : files) out += NameOf(f) + '\0';
  } else {
    out = files.front();
    nameOffset = static_cast<WORD>(out.size() - NameOf(out).size());
    // For "/home/u/a.txt" the name starts at 8 and the dot is at 9, so the extension offset is 10.
    // A dot before the name belongs to a folder and gives 0.
    const size_t dot = out.find_last_of('.');
    extensionOffset = dot != std::string::npos && dot >= nameOffset ? static_cast<WORD>(dot + 1) : 0;
    // A caller that allowed several files reads up to a double NUL, so a single path needs the
    // second one too.
    if (multiple) out += '\0';
  }
  out += '\0';
  // `out` already holds its NULs, so its size is the exact need: 14 bytes for "/home/u/a.txt" in
  // single mode, 15 in multiple.
  if (!r->lpstrFile || r->nMaxFile < out.size()) {
    t_lastError = FNERR_BUFFERTOOSMALL;
    if (r->lpstrFile && r->nMaxFile >= sizeof(WORD)) {
      // The size goes back in two bytes, so it is capped at 65535 instead of wrapping to a small
      // number.
      const WORD needed = static_cast<WORD>(std::min<size_t>(out.size(), 0xFFFF));
      memcpy(r->lpstrFile, &needed, sizeof needed);
    }
    return FALSE;
  }
  memcpy(r->lpstrFile, out.data(), out.size());
  r->nFileOffset = nameOffset;
  r->nFileExtension = extensionOffset;
  if (r->lpstrFileTitle && r->nMaxFileTitle > 0) {
    const std::string title = NameOf(files.front());
    // One byte is held back for the NUL, so a longer title is cut.
    const size_t n = std::min<size_t>(title.size(), r->nMaxFileTitle - 1);
    memcpy(r->lpstrFileTitle, title.data(), n);
    r->lpstrFileTitle[n] = '\0';
  }
  return TRUE;
}

BOOL Run(OPENFILENAMEA* r, bool save) {
  t_lastError = 0;
  // Callers may pass a structure that ends before the last three fields, because nothing here
  // reads them.
  if (!r || r->lStructSize < offsetof(OPENFILENAMEA, pvReserved)) return FALSE;
  const VrFileDialogRequest request = RequestOf(*r, save);
  int filter = request.filter;
  std::vector<std::string> chosen;
  // A hook that returns true has supplied the answer, and no dialog is shown.
  if (!vrwin::RunFileDialogHook(request, &chosen, &filter)) chosen = RunToolkitDialog(request, &filter);
  if (chosen.empty()) return FALSE;  // cancelled
  if (!request.filters.empty()) r->nFilterIndex = static_cast<DWORD>(filter);
  return Answer(r, chosen, request.multiple);
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* request) { return Run(request, false); }

BOOL GetSaveFileNameA(OPENFILENAMEA* request) { return Run(request, true); }

DWORD CommDlgExtendedError() { return t_lastError; }
