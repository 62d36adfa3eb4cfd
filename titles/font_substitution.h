// Which title faces are installed, and the face that stands in for one that
// is not: the program's font substitution table "{PRG}\Presets\FontTable.xml".
#pragma once

#include "core/string.h"

// An outline font whose full name is the face (case-insensitively) is the
// first the system reports for it; an empty face counts as installed.
bool IsTitleFaceInstalled(const char* face);
// The first installed face of the table that the face's mapping names;
// "Times New Roman" when there is none or the table cannot be read. True
// when the face was kept or replaced by a table entry.
bool SubstituteTitleFace(ClString& face);
// The same with another table file.
bool SubstituteTitleFace(ClString& face, const char* tablePath);
// Installs both as the title font's queries.
void RegisterTitleFonts();
