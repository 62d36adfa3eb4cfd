/*
 * Replaces folder prefixes by short names in braces and turns them back, using one table shared by
 * the process. DefinePathAliases fills the table at library start; until then both directions
 * return paths as they came. Searches run from the last definition to the first, so the order of
 * the Define calls decides which name wins when folders nest or coincide.
 */
#include "core/path_aliases.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/path_compare.h"
#include "core/registry_access.h"
#include "platform/library.h"
#include "platform/shell_folders.h"
#include "platform/temp_path.h"

namespace {

// The rest of a path with every separator made the given one.
void AppendWithSeparator(ClString& out, const char* rest, char separator) {
  ClString converted(rest);
  // The copy is edited, since `rest` points into the caller's path; a null buffer ends the loop at
  // once.
  for (char* p = converted.GetBuffer(); p && *p; ++p)
    if (IsPathSeparator(*p)) *p = separator;
  out.Append(converted);
}

}  // namespace

ClPathAliases::ClPathAliases() = default;

ClPathAliases::~ClPathAliases() = default;

ClPathAliases& ClPathAliases::Get() {
  static ClPathAliases table;
  return table;
}

void ClPathAliases::Define(const char* name, const char* folder) {
  if (!name || !folder) return;
  // Removing the old entry first makes a redefined name the newest one, which Encode tries before
  // the others.
  Remove(name);
  ClString stored(folder);
  const UINT length = stored.GetLength();
  // Encode expects a separator right after the folder: with "/tmp/" stored, "/tmp/a" would show
  // 'a' there and be refused. The length test keeps a lone "/" from becoming empty.
  if (length > 1 && IsPathSeparator(stored.GetText()[length - 1])) stored.Truncate(length - 1);
  m_aliases.Add(name, stored.GetText());
}

void ClPathAliases::Remove(const char* name) {
  const int index = Find(name);
  if (index >= 0) m_aliases.RemoveAt(static_cast<UINT>(index));
}

int ClPathAliases::Find(const char* name) const {
  if (!name) return -1;
  // The count is made signed so that an empty table starts at -1 and skips the loop.
  for (int i = static_cast<int>(m_aliases.GetCount()) - 1; i >= 0; --i)
    if (strcasecmp(m_aliases[i].first, name) == 0) return i;
  return -1;
}

const char* ClPathAliases::GetFolder(const char* name) const {
  const int index = Find(name);
  return index < 0 ? nullptr : m_aliases[index].second;
}

ClString ClPathAliases::Encode(const char* path) const {
  if (!path) return ClString();
  // The order of definition decides, not the length of the match.
  for (int i = static_cast<int>(m_aliases.GetCount()) - 1; i >= 0; --i) {
    const auto& [name, folder] = m_aliases[i];
    const size_t length = std::strlen(folder);
    // An empty folder would match the start of every path, so aliases whose folder could not be
    // found are passed over here.
    if (length == 0 || !PathStartsWith(path, folder, length)) continue;
    // The match has shown that the path has at least `length` characters, so this reads at worst
    // its terminator.
    const char next = path[length];
    if (next && !IsPathSeparator(next)) continue;  // Temp2 is not inside Temp
    ClString encoded;
    encoded.Format("{%s}", name);
    // With TMP as "/tmp", "/tmp/a/b.png" leaves "/a/b.png" after the folder and becomes
    // "{TMP}\a\b.png".
    AppendWithSeparator(encoded, path + length, '\\');
    return encoded;
  }
  return ClString(path);
}

ClString ClPathAliases::Expand(const char* path) const {
  if (!path) return ClString();
  if (m_aliases.GetCount() > 0 && path[0] == '{') {
    for (int i = static_cast<int>(m_aliases.GetCount()) - 1; i >= 0; --i) {
      const auto& [name, folder] = m_aliases[i];
      const size_t length = std::strlen(name);
      // The closing brace must follow directly, so "{TMPX}" does not match TMP. It is read only
      // after the name has matched, which keeps the index inside the path.
      if (strncasecmp(path + 1, name, length) != 0 || path[1 + length] != '}') continue;
      ClString expanded(folder);
      // The 2 skips both braces: for "{TMP}\a.png" the rest starts at index 5, and a folder "/tmp"
      // gives "/tmp/a.png".
      AppendWithSeparator(expanded, path + length + 2, PathSeparatorOf(folder));
      return expanded;
    }
  }
  return ClString(path);
}

ClString EncodePath(const char* path) { return ClPathAliases::Get().Encode(path); }

ClString ExpandPath(const char* path) { return ClPathAliases::Get().Expand(path); }

void DefinePathAliases() {
  ClPathAliases& aliases = ClPathAliases::Get();
  // Registry reads are limited to MAX_PATH, which leaves the extra 64 bytes for the subfolder
  // appended below, at most 27 characters and the terminator.
  char folder[MAX_PATH + 64];
  const char none[] = "";

  // An empty registry value counts as missing, here and in the reads below.
  if (!RegReadUser(REG_SZ, nullptr, "TempDir", folder, MAX_PATH, none) || !folder[0])
    GetTempPathA(sizeof folder, folder);
  aliases.Define("TMP", folder);

  // The installation folder; a build-tree run has none and uses its own.
  char installation[MAX_PATH + 64] = "";
  if (!RegReadMachine(REG_SZ, nullptr, "DestDir", installation, MAX_PATH, none) || !installation[0]) {
    ClString program;
    char file[4096];
    // If the program's own path cannot be read either, `program` stays empty and PRG is defined
    // with an empty folder.
    if (GetModuleFileNameA(nullptr, file, sizeof file)) ClString(file).Folder(program);
    std::snprintf(installation, sizeof installation, "%s", program.GetText());
  }
  aliases.Define("PRG", installation);

  // A failed lookup defines the name with an empty folder instead of whatever the shared buffer
  // still holds.
  aliases.Define("CMN",
                 SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, folder) == S_OK ? folder : "");
  aliases.Define("IMG", SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, 0, folder) == S_OK ? folder : "");

  if (!RegReadUser(REG_SZ, nullptr, "ConfigDir", folder, MAX_PATH, none) || !folder[0]) {
    if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder) == S_OK) {
      std::strcat(folder, "\\Talvane\\Vistrelle Rizurez\\");
    } else if (!RegReadMachine(REG_SZ, nullptr, "DestDir", folder, MAX_PATH, none) || !folder[0]) {
      // Never the folder of the alias before: the user's own configuration folder.
      if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder) == S_OK)
        std::strcat(folder, "/Talvane/Vistrelle Rizurez");
      else
        folder[0] = '\0';
    }
  }
  // The branches above may or may not leave a trailing separator; Define evens that out.
  aliases.Define("CFG", folder);

  if (!RegReadUser(REG_SZ, nullptr, "UserDir", folder, MAX_PATH, none) || !folder[0])
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, folder) != S_OK) folder[0] = '\0';
  aliases.Define("USR", folder);
}
