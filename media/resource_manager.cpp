// The store's lists, caching, trimming, background loading and export mode.
#include "media/resource_manager.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/module.h"
#include "media/res_image.h"
#include "media/res_image_thumb.h"
#include "platform/thread.h"

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
// Physical memory at or above each threshold gives its budget.
struct BudgetStep {
  // Both columns count MiB, and BudgetForPhysicalMemory scales them to bytes.
  int64_t physicalMiB;
  int64_t budgetMiB;
};
// Order matters: the first row that fits wins, so thresholds must fall from row to row. 600 MiB of
// memory misses 750, meets 500 and gives a budget of 350 MiB.
constexpr BudgetStep kBudgetSteps[] = {{750, 475}, {500, 350}, {350, 275}, {256, 200}};
// Used below 256 MiB, and also when the memory size could not be read and came back as 0.
constexpr int64_t kSmallestBudgetMiB = 150;
// The export's share of the budget, in percent.
constexpr int64_t kExportBudgetPercent = 65;
// Pictures the end of an export keeps decoded.
constexpr int kKeepAfterExport = 10;
constexpr DWORD kBusyWaitMs = 10;

// sysconf gives -1 on failure, which becomes 0 here and so leads to the smallest budget. The cast
// comes before the multiplication so that the product is computed in 64 bits even where long has
// 32.
int64_t SystemPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<int64_t>(pages) * pageSize;
}

std::atomic<int64_t (*)()> g_physicalMemoryQuery{nullptr};

constexpr int kFactorySlots = 16;
// Static storage starts out as null pointers, so a type nobody registered yields a null factory
// from FactoryOf.
std::atomic<ClResourceFactory> g_factories[kFactorySlots];

}  // namespace

int64_t ClResourceManager::BudgetForPhysicalMemory(int64_t physicalBytes) {
  for (const BudgetStep& step : kBudgetSteps) {
    if (physicalBytes >= step.physicalMiB * kMiB) return step.budgetMiB * kMiB;
  }
  return kSmallestBudgetMiB * kMiB;
}

// The query runs afresh on each call. A replacement query therefore affects stores made later and
// the next start or end of an export, not a budget already set.
int64_t ClResourceManager::MemoryBudget() {
  int64_t (*query)() = g_physicalMemoryQuery.load();
  return BudgetForPhysicalMemory(query ? query() : SystemPhysicalMemory());
}

void ClResourceManager::SetPhysicalMemoryQuery(int64_t (*query)()) { g_physicalMemoryQuery.store(query); }

// A type outside 0 to 15 is ignored without notice; registering a type again replaces its earlier
// maker.
void ClResourceManager::RegisterFactory(int type, ClResourceFactory factory) {
  if (type >= 0 && type < kFactorySlots) g_factories[type].store(factory);
}

ClResourceFactory ClResourceManager::FactoryOf(int type) {
  return type >= 0 && type < kFactorySlots ? g_factories[type].load() : nullptr;
}

ClResourceManager::ClResourceManager() : m_budget(MemoryBudget()) {}

// The wait comes first and without the list lock: ClearBusy is the loader thread's last call on
// the store, so once the mark is down the lists can be taken apart.
ClResourceManager::~ClResourceManager() {
  while (IsBusy()) Sleep(kBusyWaitMs);
  PurgeUnused();
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  // Resources still in use live on with their holders; they no longer
  // reach the store.
  for (auto& list : m_lists) {
    // From here GetManager returns null, so a ClResourceLock that outlives the store gives its
    // hold back through DropLoad instead.
    for (ClResource* resource : list) resource->DetachManager();
    list.RemoveAll();
  }
}

// Gives -1 for a kind that has no list. MoveToFront checks for that, but Append and RemoveFromList
// use the result directly as an index, so they must only be given the four kinds named here.
int ClResourceManager::ListOfType(int type) {
  switch (type) {
    case RESOURCE_TYPE_IMAGE:
      return kImageList;
    case RESOURCE_TYPE_THUMB_IMAGE:
      return kThumbList;
    case RESOURCE_TYPE_AUDIO:
      return kAudioList;
    case RESOURCE_TYPE_PREP_IMAGE:
      return kPrepList;
    default:
      return -1;
  }
}

int ClResourceManager::GetCount(int list) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  return static_cast<int>(m_lists[list].GetCount());
}

// The pointer comes without a reference of its own, so the caller needs something else that keeps
// the resource alive. Index 0 is the most recently used.
ClResource* ClResourceManager::GetAt(int list, int index) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  if (index < 0 || index >= static_cast<int>(m_lists[list].GetCount())) return nullptr;
  return m_lists[list][static_cast<UINT>(index)];
}

// A new resource enters at the end, the least recent place, and moves up only through MoveToFront.
void ClResourceManager::Append(ClResource* resource) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  m_lists[ListOfType(resource->GetType())].Add(resource);
}

// Takes out the list entry only: the reference count and the resource's link to the store stay as
// they are.
void ClResourceManager::RemoveFromList(ClResource* resource) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  auto& list = m_lists[ListOfType(resource->GetType())];
  for (UINT i = 0; i < list.GetCount(); ++i) {
    if (list[i] == resource) {
      list.RemoveAt(i, 1);
      return;
    }
  }
}

void ClResourceManager::Acquire(ClResource* resource, ClProgress* progress) {
  if (!resource) return;
  // The load runs before the list lock is taken, so lookups on other
  // threads never wait behind a decode.
  const bool decoded = resource->GetLoadState() == RESOURCE_NOT_LOADED;
  const int type = resource->GetType();
  const bool picture =
      type == RESOURCE_TYPE_IMAGE || type == RESOURCE_TYPE_THUMB_IMAGE || type == RESOURCE_TYPE_PREP_IMAGE;
  // The state was read without a lock, so another thread may load the data in between; that costs
  // no more than a needless trim. Sounds skip this step, as the cast below holds for pictures
  // only.
  if (decoded && picture) {
    // A picture decoded before comes back at its old size: make room for
    // it first, so that the store stays within its budget during the decode.
    const int64_t expected = static_cast<ClResImage*>(resource)->GetExpectedMemorySize();
    if (expected > 0) TrimLeavingRoom(kKeepImages, kKeepPrepared, kKeepThumbs, true, expected);
  }
  // When loading throws, AddLoad has already given the count back, so the caller must not call
  // Release for a failed Acquire.
  resource->AddLoad(progress);
  // This precedes the trim below because trimming never touches index 0 and takes the least recent
  // entries first.
  MoveToFront(resource);
  // A picture just decoded may have taken the store over its budget: the
  // least recent ones make room now rather than at the next release.
  if (decoded) TrimDefault();
}

// The count drops before the trim, so that the resource just released can itself be unloaded if it
// lies deep enough in its list.
void ClResourceManager::Release(ClResource* resource) {
  if (!resource) return;
  resource->DropLoad();
  TrimDefault();
}

void ClResourceManager::MoveToFront(ClResource* resource) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  const int index = ListOfType(resource->GetType());
  if (index < 0) return;
  auto& list = m_lists[index];
  for (UINT i = 0; i < list.GetCount(); ++i) {
    if (list[i] == resource) {
      if (i) {
        // The ranges overlap, hence memmove. With A B C D and C found at i = 2, the shift gives A
        // A B D, and storing C in front gives C A B D.
        std::memmove(list.GetData() + 1, list.GetData(), sizeof(ClResource*) * i);
        list[0] = resource;
      }
      return;
    }
  }
}

int64_t ClResourceManager::GetMemoryInUse() {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  int64_t total = 0;
  for (auto& list : m_lists) {
    for (ClResource* resource : list) total += resource->GetMemorySize();
  }
  // Charged for each entry, loaded or not: 100 thumbnails cost 12,000,000 bytes. Trimming cannot
  // lower this part, since it unloads data but leaves the entries listed.
  total += kThumbnailBytes * static_cast<int64_t>(m_lists[kThumbList].GetCount());
  return total;
}

void ClResourceManager::Trim(int keepImages, int keepPrepared, int keepThumbs, bool budgetCheck) {
  TrimLeavingRoom(keepImages, keepPrepared, keepThumbs, budgetCheck, 0);
}

// Walks the three picture lists together from the deepest index towards the front, so the least
// recent entries of each kind go first. With 6 images, 9 prepared pictures and 2 thumbnails under
// the default limits, it tries prepared 8 and 7, then images 5 and 4.
void ClResourceManager::TrimLeavingRoom(int keepImages, int keepPrepared, int keepThumbs, bool budgetCheck,
                                        int64_t reserve) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  const int lists[] = {kImageList, kPrepList, kThumbList};
  const int keep[] = {keepImages, keepPrepared, keepThumbs};
  int d = 0;
  for (int list : lists) d = std::max(d, static_cast<int>(m_lists[list].GetCount()));
  // Stops before index 0, so the front entry of each list stays even with a keep count of 0. With
  // all lists empty d becomes -1 and nothing runs.
  for (--d; d > 0; --d) {
    // Measured once per depth, so up to three pictures may go before the next look. Usage exactly
    // at the budget still trims.
    if (budgetCheck && GetMemoryInUse() + reserve < GetBudget()) return;
    for (int k = 0; k < 3; ++k) {
      auto& list = m_lists[lists[k]];
      if (d < keep[k] || d >= static_cast<int>(list.GetCount())) continue;
      ClResource* resource = list[static_cast<UINT>(d)];
      // A count of -1 means another thread has the load lock, perhaps for a whole decode; skipping
      // the entry avoids waiting for it with the list lock held. UnloadIfIdle checks the count
      // again under the load lock.
      if (resource->GetLoadState() == RESOURCE_LOADED && resource->TryGetLoadCount() == 0) resource->UnloadIfIdle();
    }
  }
}

void ClResourceManager::RequestBackgroundLoad(ClResource* resource) {
  if (!resource || !IsBackgroundLoading()) return;
  {
    std::lock_guard<VrMutex> hold(m_busyLock);
    if (m_busy) return;  // dropped, not queued
    // The mark is claimed before the thread starts, so two callers cannot both start one.
    m_busy = 1;
  }
  // After a successful start the loader thread clears the mark; only a failed start clears it
  // here. The thread may finish and drop its reference before MoveToFront runs, so the caller must
  // hold its own.
  if (resource->StartBackgroundLoad()) {
    MoveToFront(resource);
  } else {
    ClearBusy();
  }
}

// A store being destroyed may go away as soon as the mark is down, so the loader thread must not
// touch the store after this call.
void ClResourceManager::ClearBusy() {
  std::lock_guard<VrMutex> hold(m_busyLock);
  m_busy = 0;
}

bool ClResourceManager::IsBusy() {
  std::lock_guard<VrMutex> hold(m_busyLock);
  return m_busy != 0;
}

void ClResourceManager::PurgeUnused() {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  const int order[] = {kImageList, kPrepList, kAudioList, kThumbList, kSpareList};
  for (int index : order) {
    auto& list = m_lists[index];
    // Runs backwards because RemoveAt shifts the later entries down, which would make a forward
    // walk skip one.
    for (int i = static_cast<int>(list.GetCount()) - 1; i >= 0; --i) {
      ClResource* resource = list[static_cast<UINT>(i)];
      // A resource being loaded in the background is passed over too, as StartBackgroundLoad adds
      // a use. So is one whose load lock is taken, with a count of -1.
      if (resource->IsInUse() != 0 || resource->TryGetLoadCount() != 0) continue;
      // A view opened with noLoad borrows a bitmap without adding to the load count, so the test
      // above does not see it.
      if (index == kThumbList && static_cast<ClResImageThumb*>(resource)->HasViewsOut()) continue;
      list.RemoveAt(static_cast<UINT>(i), 1);
      // Unlisted and detached first, since Release may delete the resource.
      resource->DetachManager();
      resource->Release();
    }
  }
}

void ClResourceManager::BeginExportMode(int outputWidth, int outputHeight) {
  {
    std::lock_guard<VrMutex> errors(m_errorLock);
    m_exportFailures.clear();
  }
  BeginPictureUse();
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  m_exportMode.store(1);
  // Multiplies before dividing to keep the precision: a budget of 475 MiB becomes 308.75 MiB.
  SetBudget(MemoryBudget() * kExportBudgetPercent / 100);
  for (ClResource* resource : m_lists[kThumbList]) {
    // The cast relies on ListOfType putting nothing but thumbnail images in this list.
    auto* thumb = static_cast<ClResImageThumb*>(resource);
    thumb->SetExportMark(true);
    thumb->ComputeExportSize(outputWidth, outputHeight);
    // Every export draws a photo from the copy it decodes for itself, not
    // from one the preview or an earlier export left at another size, so
    // the same show exports the same frames whatever was shown before.
    const bool otherSize = thumb->GetExportWidth() > 0 || thumb->IsReducedForExport();
    // A photo that someone holds, or whose load lock is taken, keeps its present copy.
    if (otherSize && thumb->GetLoadState() == RESOURCE_LOADED && thumb->TryGetLoadCount() == 0) {
      thumb->UnloadIfIdle();
    }
  }
}

void ClResourceManager::EndExportMode() {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  m_exportMode.store(0);
  for (ClResource* resource : m_lists[kThumbList]) {
    auto* thumb = static_cast<ClResImageThumb*>(resource);
    thumb->SetExportMark(false);
    // A picture decoded for the export's size is too small for anything
    // else: it decodes afresh when next needed.
    if (thumb->IsReducedForExport() && thumb->GetLoadState() == RESOURCE_LOADED && thumb->TryGetLoadCount() == 0) {
      thumb->UnloadIfIdle();
    }
  }
  // Worked out anew from physical memory; a budget set through SetBudget before the export does
  // not come back.
  SetBudget(MemoryBudget());
  // Without the budget check, idle pictures beyond the limits go even when memory is plentiful: of
  // 12 loaded images, those at 11 and 10. Of the prepared pictures only the front one is sure to
  // stay.
  Trim(kKeepAfterExport, 0, kKeepAfterExport, false);
}

// Keeps the effects in order of last use. With A B C in the slots, touching D releases C's cache
// and leaves D A B, while touching C just reorders them to C A B.
void ClResourceManager::TouchEffect(ClCachedEffect* effect) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  int at = kCachedEffects - 1;
  for (int i = 0; i < kCachedEffects; ++i) {
    if (m_effects[i] == effect) {
      at = i;
      break;
    }
  }
  // True only for an effect not found above, where `at` is still the last slot; one found again
  // must keep its cache.
  if (m_effects[at] != effect && m_effects[at]) m_effects[at]->ReleaseCache();
  for (int i = at; i > 0; --i) m_effects[i] = m_effects[i - 1];
  m_effects[0] = effect;
}

// The slots hold plain pointers, so an effect has to be forgotten before it is destroyed, or a
// later TouchEffect would call into a dead object. Its cache is not released here.
void ClResourceManager::ForgetEffect(ClCachedEffect* effect) {
  std::lock_guard<VrRecursiveMutex> hold(m_listLock);
  for (auto& slot : m_effects) {
    if (slot == effect) slot = nullptr;
  }
}

void ClResourceManager::QueueLoadError(const ClException& error) {
  if (!error.IsReportDue()) return;
  std::lock_guard<VrMutex> hold(m_errorLock);
  for (const ClException& waiting : m_loadErrors)
    if (waiting.SharesReportMark(error)) return;
  // The queue stores ClException by value, so of a derived error only the base part is kept.
  m_loadErrors.push_back(error);
}

void ClResourceManager::NoteLoadFailure(ClResource* resource, const std::exception_ptr& failure) {
  if (!resource || !failure || resource->IsGivenUp()) return;
  FailedPicture picture;
  try {
    // Rethrowing is how the stored failure's type is found. The handler for unusable pictures must
    // stand before the general one, or it would never be reached.
    std::rethrow_exception(failure);
  } catch (const ClErrPictureUnusable& error) {
    // QueueLoadError takes the error lock itself, so it has to be called before this method locks
    // it below.
    if (!IsExportMode()) return QueueLoadError(error);
    picture = {error.GetName(), error.GetReasonText()};
  } catch (const ClException& error) {
    if (!IsExportMode()) return QueueLoadError(error);
    char name[MAX_PATH] = "";
    resource->GetFileName(name);
    picture = {name, error.GetText()};
  } catch (...) {
    // Other exception types are dropped. The background loader has already turned those into the
    // program's own errors before it calls here.
    return;
  }
  std::lock_guard<VrMutex> hold(m_errorLock);
  for (const auto& listed : m_exportFailures)
    if (listed.first == resource) return;
  m_exportFailures.emplace_back(resource, std::move(picture));
}

std::vector<ClResourceManager::FailedPicture> ClResourceManager::GetExportFailures() {
  std::lock_guard<VrMutex> hold(m_errorLock);
  std::vector<FailedPicture> pictures;
  for (const auto& listed : m_exportFailures) pictures.push_back(listed.second);
  return pictures;
}

bool ClResourceManager::TakeLoadError(ClException& out) {
  std::lock_guard<VrMutex> hold(m_errorLock);
  if (m_loadErrors.empty()) return false;
  out = m_loadErrors.front();
  m_loadErrors.pop_front();
  return true;
}

int ClResourceManager::ReportLoadErrors(HWND owner) {
  int count = 0;
  ClException error;
  // The error lock is free while each box is shown, so loads can go on queuing errors meanwhile;
  // those are shown by the same loop and counted.
  while (TakeLoadError(error)) {
    error.Report(owner);
    ++count;
  }
  return count;
}
