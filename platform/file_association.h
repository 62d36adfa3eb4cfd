// The desktop's file association for a document type: a MIME type for the
// file pattern (a shared-mime-info package under $XDG_DATA_HOME/mime) and an
// application entry (a .desktop file under $XDG_DATA_HOME/applications) that
// opens it. The program becomes the type's default only when no default is
// chosen for it yet; another program's default is left alone.
#pragma once

struct VrFileAssociation {
  const char* desktopName;  // file name of the entry, without ".desktop"
  const char* appName;      // the entry's Name
  const char* command;      // the program's path
  const char* mimeType;     // e.g. "application/x-vistrelle-project"
  const char* comment;      // the type's description
  const char* pattern;      // e.g. "*.vxp"
};

// True when both files are written.
bool VrRegisterFileAssociation(const VrFileAssociation& association);
