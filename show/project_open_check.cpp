/*
 * Tries a project file by loading it into a scratch project that is then thrown away, and turns
 * the outcome into an answer or into the load's own exception. A failure is kept as an exception
 * pointer, so the scratch project is gone and the silence over errors has ended before it is
 * judged. The sound copies are listed while the scratch project still exists and removed after it.
 */
#include "show/project_open_check.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "core/exception.h"
#include "media/resource.h"
#include "platform/native_path.h"
#include "show/project.h"

namespace {

// Answers every question for a linked file with "gave up", remembering
// that one was asked.
class ScratchProject : public ClProject {
 public:
  ScratchProject() { EnableNotify(0); }
  using ClProject::LocateAudioFile;
  using ClProject::LocateImageFile;
  int LocateImageFile(ClString&, int) override { return GiveUp(); }
  int LocateAudioFile(ClString&, int) override { return GiveUp(); }
  bool AskedForLinks() const { return m_askedForLinks; }

  // The temporary copies its embedded sounds were written to.
  std::vector<std::string> EmbeddedSoundCopies() {
    char folder[MAX_PATH] = "";
    ClResourceManager::GetTempFolder(folder);
    std::vector<std::string> copies;
    ClResourceManager* store = GetResourceManager();
    for (int i = 0; i < store->GetCount(ClResourceManager::kAudioList); ++i) {
      ClResource* sound = store->GetAt(ClResourceManager::kAudioList, i);
      char name[MAX_PATH] = "";
      if (!sound || !sound->IsEmbedded()) continue;
      sound->GetFileName(name);
      // An empty folder name would match every path, and CheckProjectOpens deletes what is listed
      // here, so the first test keeps sounds outside the temporary folder off the list.
      if (folder[0] && std::strncmp(name, folder, std::strlen(folder)) == 0) copies.emplace_back(name);
    }
    return copies;
  }

 private:
  int GiveUp() {
    m_askedForLinks = true;
    return LOCATE_GAVE_UP;
  }
  bool m_askedForLinks = false;
};

}  // namespace

ClProjectOpenCheck CheckProjectOpens(const char* path, ClProgress* progress) {
  std::exception_ptr failure;
  bool askedForLinks = false;
  std::vector<std::string> copies;
  {
    ScratchProject scratch;
    ClException::SilentScope silent;
    try {
      scratch.LoadFile(path, progress);
    } catch (...) {
      failure = std::current_exception();
    }
    askedForLinks = scratch.AskedForLinks();
    if (!failure) copies = scratch.EmbeddedSoundCopies();
  }
  // The real load writes its own copies.
  for (const std::string& copy : copies) std::remove(VrNativePath(copy.c_str()).c_str());
  if (!failure) return ClProjectOpenCheck::kOpens;
  try {
    std::rethrow_exception(failure);
  } catch (const ClErrOutOfMemory&) {
    // Running out of memory is passed on even when a link was asked for, so it is not mistaken for
    // a missing file.
    throw;
  } catch (const ClException&) {
    if (askedForLinks) return ClProjectOpenCheck::kNeedsLinks;
    throw;
  }
}
