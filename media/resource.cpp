#include "media/resource.h"

#include <exception>
#include <new>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "media/resource_manager.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {
// Waits while another thread finishes a load.
constexpr DWORD kLoadWaitMs = 10;
constexpr DWORD kDestroyWaitMs = 50;
}  // namespace

ClResource::ClResource(ClResourceManager* manager) : m_manager(manager) {}

ClResource::~ClResource() {
  m_manager.store(nullptr);
  while (GetLoadState() == RESOURCE_LOADING) Sleep(kDestroyWaitMs);
  if (m_loaderThread) CloseHandle(m_loaderThread);
}

bool ClResource::LoadInfo(CTAFStoreNode* node) {
  if (!node) return false;
  ClResID id{};
  const ClResID none{};
  node->GetGuid("ResID", &id, &none);
  if (!IsNullResID(id)) SetResID(id);
  node->GetDword("ResourceType", RESOURCE_TYPE_NONE);  // read for its own sake, ignored
  ClearGivenUp();
  return true;
}

bool ClResource::SaveInfo(CTAFStoreNode* node) {
  if (!node) return false;
  ClResID id;
  GetResID(id);
  node->SetGuid("ResID", id);
  node->SetDword("ResourceType", static_cast<DWORD>(GetType()));
  return true;
}

bool ClResource::MatchesNode(CTAFStoreNode* node, bool includePrivate) {
  if (!node) return false;
  if (IsPrivate() && !includePrivate) return false;
  if (!node->ValueExists("ResID")) return false;
  ClResID id{};
  const ClResID none{};
  node->GetGuid("ResID", &id, &none);
  // No identifier (missing, empty or unreadable) names no resource.
  if (IsNullResID(id)) return false;
  ClResID own;
  GetResID(own);
  return id == own;
}

void ClResource::Relink(const char*) { throw ClErrConfiguration(); }

void ClResource::GetResID(ClResID& out) const {
  std::lock_guard<VrRecursiveMutex> hold(m_stateLock);
  out = m_resId;
}

void ClResource::SetResID(const ClResID& id) {
  std::lock_guard<VrRecursiveMutex> hold(m_stateLock);
  if (IsNullResID(m_resId)) m_resId = id;
}

void ClResource::AddUser() {
  std::lock_guard<VrRecursiveMutex> hold(m_useLock);
  ++m_useCount;
}

void ClResource::RemoveUser() {
  std::lock_guard<VrRecursiveMutex> hold(m_useLock);
  --m_useCount;
}

int ClResource::IsInUse() const {
  std::lock_guard<VrRecursiveMutex> hold(m_useLock);
  return m_useCount;
}

void ClResource::AddLoad(ClProgress* progress) {
  std::lock_guard<VrRecursiveMutex> hold(m_loadLock);
  if (m_loadCount++ != 0) return;
  try {
    // The loader thread takes no resource lock, so waiting here with the
    // load lock held keeps later holders behind this one. A background
    // load that failed leaves the data unloaded: this holder loads it (and
    // meets the failure) itself.
    while (GetLoadState() == RESOURCE_LOADING) Sleep(kLoadWaitMs);
    if (GetLoadState() == RESOURCE_NOT_LOADED) {
      LoadData(progress);
      SetLoadState(RESOURCE_LOADED);
      TellPictureLoaded();
    }
  } catch (...) {
    --m_loadCount;
    throw;
  }
}

void ClResource::TellPictureLoaded() {
  // What was drawn from a picture's thumbnail meanwhile (a page's stand-in)
  // is drawn again from the picture, as after a background load. An export
  // decodes for itself only: nothing is redrawn meanwhile.
  const int type = GetType();
  if (type != RESOURCE_TYPE_IMAGE && type != RESOURCE_TYPE_THUMB_IMAGE && type != RESOURCE_TYPE_PREP_IMAGE) return;
  ClResourceManager* manager = GetManager();
  if (!manager || manager->IsExportMode()) return;
  if (ClResourceProject* project = manager->GetProject()) project->OnResourceChanged();
}

void ClResource::DropLoad() {
  std::lock_guard<VrRecursiveMutex> hold(m_loadLock);
  if (m_loadCount > 0) --m_loadCount;
}

int ClResource::GetLoadState() const {
  std::lock_guard<VrRecursiveMutex> hold(m_stateLock);
  return m_loadState;
}

void ClResource::SetLoadState(int state) {
  std::lock_guard<VrRecursiveMutex> hold(m_stateLock);
  m_loadState = state;
}

int ClResource::TryGetLoadCount() {
  std::unique_lock<VrRecursiveMutex> hold(m_loadLock, std::try_to_lock);
  return hold.owns_lock() ? m_loadCount : -1;
}

void ClResource::UnloadIfIdle() {
  std::unique_lock<VrRecursiveMutex> hold(m_loadLock, std::try_to_lock);
  // A holder may have come between the store's look at the count and now.
  if (!hold.owns_lock() || m_loadCount != 0) return;
  const int state = GetLoadState();
  SetLoadState(RESOURCE_NOT_LOADED);
  if (!TryUnloadData()) SetLoadState(state);
}

bool ClResource::StartBackgroundLoad() {
  ClResourceManager* manager = GetManager();
  if (!manager || !manager->IsBackgroundLoading()) return false;
  // A load known to fail is not started again for every frame that asks.
  if (IsKnownUnloadable()) return false;
  {
    std::lock_guard<VrRecursiveMutex> hold(m_stateLock);
    if (m_loadState != RESOURCE_NOT_LOADED) return false;
    m_loadState = RESOURCE_LOADING;
    if (m_loaderThread) {
      CloseHandle(m_loaderThread);
      m_loaderThread = nullptr;
    }
  }
  // The thread keeps the resource alive and out of the purge until it ends.
  AddUser();
  AddRef();
  HANDLE thread = CreateThread(nullptr, 0, &ClResource::BackgroundLoad, this, CREATE_SUSPENDED, nullptr);
  if (!thread) {
    SetLoadState(RESOURCE_NOT_LOADED);
    RemoveUser();
    Release();
    return false;
  }
  SetThreadPriority(thread, manager->IsExportMode() ? THREAD_PRIORITY_ABOVE_NORMAL : THREAD_PRIORITY_BELOW_NORMAL);
  {
    std::lock_guard<VrRecursiveMutex> hold(m_stateLock);
    m_loaderThread = thread;
  }
  ResumeThread(thread);
  return true;
}

DWORD ClResource::BackgroundLoad(LPVOID parameter) {
  static_cast<ClResource*>(parameter)->RunBackgroundLoad();
  return 0;
}

void ClResource::RunBackgroundLoad() {
  // Every failure is caught here: a loader thread must never end the
  // process, and it hands errors on without waiting for anyone.
  bool failed = true;
  std::exception_ptr error;
  try {
    LoadData(nullptr);
    failed = false;
  } catch (const ClException&) {
    error = std::current_exception();
  } catch (const std::bad_alloc&) {
    error = std::make_exception_ptr(ClErrOutOfMemory());
  } catch (...) {
    error = std::make_exception_ptr(ClErrProgram());
  }
  // Data that failed to load is not loaded: a holder that needs it loads
  // it and meets the failure itself, never a picture without pixels.
  SetLoadState(failed ? RESOURCE_NOT_LOADED : RESOURCE_LOADED);
  ClResourceManager* manager = GetManager();
  if (manager) {
    if (failed) manager->NoteLoadFailure(this, error);
    if (ClResourceProject* project = manager->GetProject()) {
      project->OnResourceChanged();
      if (failed) project->OnLoadErrorQueued();
    }
  }
  RemoveUser();
  // The busy mark goes last: a store being destroyed waits for it, so the
  // store is still there for everything above.
  if (manager) manager->ClearBusy();
  Release();
}

ClResourceLock::ClResourceLock(ClResource* resource, ClProgress* progress) : m_resource(resource) {
  if (!resource) throw ClErrProgram();
  if (ClResourceManager* manager = resource->GetManager()) {
    manager->Acquire(resource, progress);
  } else {
    resource->AddLoad(progress);
  }
}

ClResourceLock::~ClResourceLock() {
  if (ClResourceManager* manager = m_resource->GetManager()) {
    manager->Release(m_resource);
  } else {
    m_resource->DropLoad();
  }
}
