// Making and finding resources, and the project file's "Resources" node.
#include <cstring>
#include <new>
#include <optional>

#include "core/path_aliases.h"
#include "core/path_files.h"
#include "core/progress.h"
#include "core/store/store_node.h"
#include "media/res_image_prep.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"

namespace {

// Gives a use back and lets go of the resource when its creation failed.
void Discard(ClResource* resource) {
  resource->DetachManager();
  resource->Release();
}

// A resource that came without an identifier gets a new one.
void GiveIdIfNone(ClResource* resource) {
  ClResID id;
  resource->GetResID(id);
  if (IsNullResID(id)) {
    NewResID(resource, id);
    resource->SetResID(id);
  }
}

// An entry of the "Resources" node that cannot be read, named as the user
// knows it: a picture or a sound by its file, else by its place.
ClErrProjectEntry DescribeEntry(CTAFStoreNode* entry, int type, int number) {
  const bool sound = type == RESOURCE_TYPE_AUDIO;
  const bool picture =
      type == RESOURCE_TYPE_IMAGE || type == RESOURCE_TYPE_THUMB_IMAGE || type == RESOURCE_TYPE_PREP_IMAGE;
  if (!sound && !picture) return ClErrProjectEntry(ClErrProjectEntry::kOther, nullptr, number);
  ClString name;
  name.ReadValue(entry, sound ? "AudioName" : "ResImgName");
  const ClString shown = name.IsEmpty() ? name : ExpandPath(name);
  return ClErrProjectEntry(sound ? ClErrProjectEntry::kSound : ClErrProjectEntry::kPicture, shown, number);
}

}  // namespace

ClResource* ClResourceManager::FindByFile(int list, const char* path) {
  if (!path || !*path) return nullptr;
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  char name[MAX_PATH];
  for (ClResource* resource : m_lists[list]) {
    resource->GetFileName(name);
    // File names compare exactly: this system's file names keep their case.
    if (std::strcmp(name, path) == 0) return resource;
  }
  return nullptr;
}

ClResource* ClResourceManager::CreateByType(int type) {
  ClResource* resource = nullptr;
  switch (type) {
    case RESOURCE_TYPE_IMAGE:
      resource = new (std::nothrow) ClResImage(this);
      break;
    case RESOURCE_TYPE_THUMB_IMAGE:
      resource = new (std::nothrow) ClResImageThumb(this);
      break;
    case RESOURCE_TYPE_PREP_IMAGE:
      resource = new (std::nothrow) ClResImagePrep(this);
      break;
    default: {
      const int list = ListOfType(type);
      ClResourceFactory factory = nullptr;
      if (list >= 0) factory = ClResourceManager::FactoryOf(type);
      if (!factory) throw ClErrConfiguration();
      resource = factory(this);
      break;
    }
  }
  if (!resource) throw ClErrOutOfMemory();
  Append(resource);
  return resource;
}

template <typename Kind, typename Setup>
Kind* ClResourceManager::CreatePicture(Setup setup) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  Kind* resource = new (std::nothrow) Kind(this);
  if (!resource) throw ClErrOutOfMemory();
  Append(resource);
  try {
    setup(resource);
    GiveIdIfNone(resource);
  } catch (...) {
    RemoveFromList(resource);
    Discard(resource);
    throw;
  }
  return resource;
}

ClResImagePrep* ClResourceManager::GetPrepImageByFile(const char* path, ClProgress* progress) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  if (ClResource* found = FindByFile(kPrepList, path)) {
    found->AddUser();
    return static_cast<ClResImagePrep*>(found);
  }
  return CreatePicture<ClResImagePrep>([&](ClResImagePrep* resource) {
    resource->SetSourceMode(IMAGE_SOURCE_LINKED);
    resource->SetFromFile(path, progress);
  });
}

ClResImageThumb* ClResourceManager::GetThumbImageByFile(const char* path, ClProgress* progress) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  if (ClResource* found = FindByFile(kThumbList, path)) {
    found->AddUser();
    return static_cast<ClResImageThumb*>(found);
  }
  return CreatePicture<ClResImageThumb>([&](ClResImageThumb* resource) {
    resource->SetSourceMode(IMAGE_SOURCE_LINKED);
    resource->SetFromFile(path, progress);
  });
}

ClResImage* ClResourceManager::CreateImageFromBitmap(const ClBitmap* bitmap) {
  return CreatePicture<ClResImage>([&](ClResImage* resource) {
    resource->SetSourceMode(IMAGE_SOURCE_TEMP);
    resource->SetFromBitmap(bitmap, nullptr, false);
  });
}

ClResImagePrep* ClResourceManager::CreatePrepImage(const ClBitmap* bitmap, ClProgress* progress) {
  if (!bitmap || !bitmap->HasPixels()) return nullptr;
  return CreatePicture<ClResImagePrep>([&](ClResImagePrep* resource) {
    resource->SetSourceMode(IMAGE_SOURCE_TEMP);
    resource->SetFromBitmap(bitmap, progress, false);
  });
}

ClResImageThumb* ClResourceManager::CreateThumbImage(const ClBitmap* bitmap, ClProgress* progress, bool keepInMemory) {
  if (!bitmap || !bitmap->HasPixels()) return nullptr;
  return CreatePicture<ClResImageThumb>([&](ClResImageThumb* resource) {
    resource->SetSourceMode(IMAGE_SOURCE_TEMP);
    resource->SetFromBitmap(bitmap, progress, keepInMemory);
  });
}

ClResImageThumb* ClResourceManager::FindThumbImageByFile(const char* path) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  ClResource* found = FindByFile(kThumbList, path);
  if (found) found->AddRef();
  return static_cast<ClResImageThumb*>(found);
}

ClResource* ClResourceManager::FindByNode(CTAFStoreNode* node, bool includePrivate) {
  const int list = ListOfType(static_cast<int>(node->GetDword("ResourceType", RESOURCE_TYPE_NONE)));
  if (list < 0) throw ClErrConfiguration();
  for (ClResource* resource : m_lists[list]) {
    if (resource->MatchesNode(node, includePrivate)) return resource;
  }
  return nullptr;
}

ClResource* ClResourceManager::CopyOfPrivate(ClResource* source, int type) {
  // The picture an owner edited for itself is never shared: others get a
  // copy of it as it is now.
  ClResourceLock hold(source, nullptr);
  const ClBitmap* picture = static_cast<ClResImage*>(source)->GetBitmap();
  switch (type) {
    case RESOURCE_TYPE_IMAGE:
      return CreateImageFromBitmap(picture);
    case RESOURCE_TYPE_THUMB_IMAGE:
      return CreateThumbImage(picture, nullptr, false);
    default:
      return CreatePrepImage(picture, nullptr);
  }
}

ClResource* ClResourceManager::GetOrCreate(CTAFStoreNode* node, bool withInfo) {
  if (!node) throw ClErrProgram();
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  if (ClResource* found = FindByNode(node, false)) {
    found->AddUser();
    return found;
  }
  const int type = static_cast<int>(node->GetDword("ResourceType", RESOURCE_TYPE_NONE));
  ClResource* resource = nullptr;
  if (type == RESOURCE_TYPE_IMAGE || type == RESOURCE_TYPE_THUMB_IMAGE || type == RESOURCE_TYPE_PREP_IMAGE) {
    if (ClResource* edited = FindByNode(node, true)) resource = CopyOfPrivate(edited, type);
  }
  if (!resource) resource = CreateByType(type);
  if (withInfo) {
    try {
      resource->LoadInfo(node);
      GiveIdIfNone(resource);
    } catch (...) {
      RemoveFromList(resource);
      Discard(resource);
      throw;
    }
  }
  return resource;
}

bool ClResourceManager::LoadChildResource(ClResource** slot, CTAFStoreNode* parent, const char* childName) {
  if (!slot || !parent) return false;
  CTAFNodeRef child(parent->OpenKey(childName));
  if (!child) return false;
  ClResource* resource;
  try {
    resource = GetOrCreate(child.get(), true);
  } catch (const ClErrNonFatal&) {
    return false;
  }
  if (*slot) (*slot)->RemoveUser();
  *slot = resource;
  return true;
}

bool ClResourceManager::Relink(ClResource* resource) {
  ClResourceProject* project = m_project;
  if (!project) return false;
  char oldName[MAX_PATH];
  resource->GetFileName(oldName);
  const bool audio = resource->GetType() == RESOURCE_TYPE_AUDIO;
  for (int retry = 0;; retry = 1) {
    ClString path(oldName);
    const int answer = audio ? project->LocateAudioFile(path, retry) : project->LocateImageFile(path, retry);
    if (answer == LOCATE_GAVE_UP) {
      // A replacement that failed changed nothing: the resource stays as
      // the project file names it.
      resource->GiveUp();
      return false;
    }
    try {
      resource->Relink(path);
    } catch (const ClErrConfiguration&) {
      throw;  // a kind that cannot be relinked
    } catch (const ClErrNonFatal& error) {
      // The chosen file is refused with the reason (not there, no picture
      // or sound that can be read), and the question comes back.
      if (answer == LOCATE_CHOSEN) error.Report(nullptr);
      continue;
    }
    if (answer == LOCATE_CHOSEN) project->AddPathRelocation(oldName, path);
    m_relinkedAtLoad = true;
    return true;
  }
}

void ClResourceManager::LoadAll(const char* path, CTAFStoreNode* root, ClProgress* progress) {
  if (!root) throw ClErrProgram();
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  SetProjectPath(path);
  m_relinkedAtLoad = false;
  CTAFNodeRef resources(root->CreateKey("Resources"));
  if (!resources) throw ClErrConfigKeyMissing();
  DWORD count = 0;
  char name[kStoreNameBufferSize];
  while (resources->GetChildName(count, name, sizeof name)) ++count;
  ClProgressSteps steps(progress);
  steps.Begin(100);
  for (DWORD i = 0; i < count; ++i) {
    if (progress) progress->Set(static_cast<double>(i) * 100 / count);
    if (!resources->GetChildName(i, name, sizeof name)) throw ClErrProgram();
    CTAFNodeRef child(resources->OpenKey(name));
    if (!child) throw ClErrProgram();
    ClResource* resource = nullptr;
    try {
      resource = GetOrCreate(child.get(), false);
    } catch (const ClErrOutOfMemory&) {
      throw;
    } catch (const ClErrNonFatal&) {
      // An entry of no kind the store knows.
      throw DescribeEntry(child.get(), static_cast<int>(child->GetDword("ResourceType", RESOURCE_TYPE_NONE)),
                          static_cast<int>(i) + 1);
    }
    try {
      try {
        resource->Load(child.get());
      } catch (const ClErrOutOfMemory&) {
        throw;
      } catch (const ClErrNonFatal&) {
        // An entry that holds its own bytes has no file to look for. A
        // sound whose bytes cannot be used is a missing, silent sound, told
        // once, and its entry is saved as it came.
        if (resource->IsEmbedded() && resource->GetType() != RESOURCE_TYPE_AUDIO) throw;
        if (resource->IsEmbedded()) {
          DescribeEntry(child.get(), resource->GetType(), static_cast<int>(i) + 1).Report(nullptr);
        } else if (resource->GetType() == RESOURCE_TYPE_AUDIO || resource->GetType() == RESOURCE_TYPE_IMAGE ||
                   resource->GetType() == RESOURCE_TYPE_THUMB_IMAGE ||
                   resource->GetType() == RESOURCE_TYPE_PREP_IMAGE) {
          // Without a replacement the resource stays as the file names it,
          // a missing picture or a silent sound, and is saved unchanged.
          (void)Relink(resource);
        } else {
          throw ClErrConfiguration();
        }
      }
    } catch (const ClErrOutOfMemory&) {
      resource->RemoveUser();
      throw;
    } catch (const ClErrNonFatal&) {
      // The user is told which entry could not be read.
      const int type = resource->GetType();
      resource->RemoveUser();
      throw DescribeEntry(child.get(), type, static_cast<int>(i) + 1);
    } catch (...) {
      resource->RemoveUser();
      throw;
    }
    // An entry without an identifier gets its own: saved under none, two
    // such entries would overwrite each other.
    GiveIdIfNone(resource);
    resource->RemoveUser();
  }
  steps.End();
}

void ClResourceManager::SaveAll(const char* path, CTAFStoreNode* root, ClProgress* progress) {
  if (!root) throw ClErrProgram();
  std::optional<ClException> failure;
  {
    std::lock_guard<VrRecursiveMutex> hold(m_listLock);
    SaveEntries(root, progress, failure);
  }
  if (!failure) return;
  // What could not be written is named first (its picture or sound), then
  // the save fails: the caller keeps the previous file.
  failure->Report(nullptr);
  throw ClErrFileSave(path);
}

void ClResourceManager::SaveEntries(CTAFStoreNode* root, ClProgress* progress, std::optional<ClException>& failure) {
  ClProgressSteps steps(progress);
  steps.Begin(10);
  PurgeUnused();
  if (m_project) m_project->InvalidateStoreFileCache();
  CTAFNodeRef resources(root->CreateKey("Resources"));
  if (!resources) throw ClErrConfigKeyMissing();
  steps.End();
  steps.Begin(10);
  ClArray<ClResource*> snapshot;
  const int order[] = {kImageList, kPrepList, kAudioList, kThumbList, kSpareList};
  for (int list : order) {
    for (ClResource* resource : m_lists[list]) snapshot.Add(resource);
  }
  steps.End();
  steps.Begin(80);
  const UINT count = snapshot.GetCount();
  for (UINT i = 0; i < count; ++i) {
    if (progress) progress->Set(static_cast<double>(i) * 100 / count);
    ClResource* resource = snapshot[i];
    // A linked picture whose file is gone keeps its entry (its link, its
    // thumbnail and corrections): the next load asks for the file again.
    ClResID id;
    resource->GetResID(id);
    char name[kResIDTextSize];
    GuidToText(id, name);
    try {
      CTAFNodeRef child(resources->CreateKey(name));
      if (!child) throw ClErrConfiguration();
      resource->Save(child.get());
    } catch (const ClErrNonFatal& error) {
      if (!failure) failure = error;  // the others are still saved
    }
  }
  steps.End();
}
