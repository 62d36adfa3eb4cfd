// Folder aliases in stored paths: {TMP}, {PRG}, {CMN}, {IMG}, {CFG} and
// {USR} stand for folders of this installation or this user. A path is
// encoded with the alias whose folder it lies in before it is stored, and
// expanded again before it is used, so stored documents survive a move of
// these folders. '\' and '/' both separate folders; alias names compare
// without regard to case, folders as file names do (with case).
#pragma once

#include "core/string.h"
#include "core/text_pairs.h"

class ClPathAliases {
 public:
  ClPathAliases();
  ClPathAliases(const ClPathAliases&) = delete;
  ClPathAliases& operator=(const ClPathAliases&) = delete;
  virtual ~ClPathAliases();

  // The process's one table, built on first use (also during static
  // initialisation) and destroyed at exit.
  static ClPathAliases& Get();

  // Replaces any alias of the name; the folder is stored without one
  // trailing separator. Nothing happens when either is null.
  void Define(const char* name, const char* folder);
  void Remove(const char* name);
  // The index of the alias, searching from the last defined; -1 when none.
  int Find(const char* name) const;
  // The folder of an alias by name, or null.
  const char* GetFolder(const char* name) const;

  // "{NAME}" + the rest after the folder of the last defined alias whose
  // folder begins the path at a folder boundary, the rest written with '\'
  // as stored paths are; the path unchanged when no alias fits.
  ClString Encode(const char* path) const;
  // The folder + the rest of a path that begins with a known "{NAME}", the
  // rest written with the folder's separator; anything else unchanged.
  ClString Expand(const char* path) const;

 private:
  ClTextPairs m_aliases;  // {name without braces, folder without a trailing separator}
};

ClString EncodePath(const char* path);
ClString ExpandPath(const char* path);

// Fills the table at library start, in this order: TMP (user value
// "TempDir", else the temporary folder), PRG (installation value "DestDir",
// else the program's folder), CMN (common program files), IMG (pictures),
// CFG (user value "ConfigDir", else the common application data folder +
// "\Talvane\Vistrelle Rizurez\", else "DestDir", else the user's
// configuration folder), USR (user value "UserDir", else documents).
void DefinePathAliases();
