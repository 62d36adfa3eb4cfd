// The resource store: the one owner of a project's resources. It makes
// resources for files, bitmaps and project nodes, finds an existing one
// again instead of making a second, keeps each kind in a list ordered by
// last use (most recent first), loads data on demand (on the caller's
// thread or on one background loader thread at a time), unloads pictures
// when a memory budget is exceeded, deletes resources nothing uses any
// more, reads and writes the project file's "Resources" node, and names the
// program's temporary files.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/exception.h"
#include "media/resource.h"
#include "media/resource_project.h"
#include "platform/serving_waits.h"

class ClBitmap;
class ClResImage;
class ClResImagePrep;
class ClResImageThumb;

// Makes an empty resource of a kind that lives outside the store's own
// code (the audio resource registers itself this way).
typedef ClResource* (*ClResourceFactory)(ClResourceManager* manager);

class ClResourceManager {
 public:
  // Lists by kind, in the order the store walks them.
  enum : int { kImageList, kAudioList, kThumbList, kSpareList, kPrepList, kListCount };

  // Default limit of a decoded picture's longer side.
  static constexpr int kDefaultMaxPictureSide = 2500;
  // Recent pictures that the default trim never unloads, by kind.
  static constexpr int kKeepImages = 4;
  static constexpr int kKeepPrepared = 7;
  static constexpr int kKeepThumbs = 3;
  // What a thumbnail costs in the budget besides its picture.
  static constexpr int64_t kThumbnailBytes = 120000;

  ClResourceManager();
  ClResourceManager(const ClResourceManager&) = delete;
  ClResourceManager& operator=(const ClResourceManager&) = delete;
  // Waits for the background loader, purges, and lets go of the rest.
  virtual ~ClResourceManager();

  void SetProject(ClResourceProject* project) { m_project = project; }
  ClResourceProject* GetProject() const { return m_project; }
  // Registers the maker of a kind the store does not build itself.
  static void RegisterFactory(int type, ClResourceFactory factory);

  // Creation and lookup; each returns a resource with one use for the caller.
  ClResource* GetOrCreate(CTAFStoreNode* node, bool withInfo);
  ClResource* CreateByType(int type);
  ClResImagePrep* GetPrepImageByFile(const char* path, ClProgress* progress);
  ClResImageThumb* GetThumbImageByFile(const char* path, ClProgress* progress);
  ClResImage* CreateImageFromBitmap(const ClBitmap* bitmap);
  // Null for a null bitmap or one without pixels.
  ClResImagePrep* CreatePrepImage(const ClBitmap* bitmap, ClProgress* progress);
  ClResImageThumb* CreateThumbImage(const ClBitmap* bitmap, ClProgress* progress, bool keepInMemory);
  // Replaces the resource in the slot by the one the named reference child
  // of the parent describes; false when there is none or it fails.
  bool LoadChildResource(ClResource** slot, CTAFStoreNode* parent, const char* childName);
  // The thumbnail image linked to the path, with one more reference that
  // the caller releases; null when there is none.
  ClResImageThumb* FindThumbImageByFile(const char* path);
  // A resource of the list whose file name is the path; null when none.
  ClResource* FindByFile(int list, const char* path);

  // Data and caching.
  void Acquire(ClResource* resource, ClProgress* progress);
  void Release(ClResource* resource);
  void MoveToFront(ClResource* resource);
  void TrimDefault() { Trim(kKeepImages, kKeepPrepared, kKeepThumbs, true); }
  void Trim(int keepImages, int keepPrepared, int keepThumbs, bool budgetCheck);
  // Bytes of decoded data held, with the thumbnails' share.
  int64_t GetMemoryInUse();
  void RequestBackgroundLoad(ClResource* resource);
  void ClearBusy();
  bool IsBusy();
  void SetBackgroundLoading(bool on) { m_backgroundLoading.store(on ? 1 : 0); }
  bool IsBackgroundLoading() const { return m_backgroundLoading.load() != 0; }
  // Releases every resource that has no use, no load and no view out.
  void PurgeUnused();
  // Clears the list of pictures the export met that could not be read, and
  // drops the idle photos loaded at a size other than the export decodes
  // them at, so that it decodes its own.
  void BeginExportMode(int outputWidth, int outputHeight);
  void EndExportMode();
  bool IsExportMode() const { return m_exportMode.load() != 0; }
  void TouchEffect(ClCachedEffect* effect);
  void ForgetEffect(ClCachedEffect* effect);

  // A use of the pictures begins (an export, a play of the preview, a page
  // shown): a failure that may pass (a reader that did not answer, memory
  // short, a read error) is tried again once in it, and only once.
  void BeginPictureUse() { m_pictureUse.fetch_add(1); }
  int GetPictureUse() const { return m_pictureUse.load(); }

  // Errors of background loads wait here for the user-interface thread.
  // An error whose report mark was used already, or that shares it with
  // one waiting, is not queued: it would show nothing.
  void QueueLoadError(const ClException& error);
  // A load of the resource failed where nobody could tell it (a frame drew
  // the background instead, a background or look-ahead load): queued for
  // the user-interface thread, or during an export listed for the
  // exporter's last page instead (once a picture). Nothing for a resource
  // the user went without.
  void NoteLoadFailure(ClResource* resource, const std::exception_ptr& failure);
  // A picture of the list: its file (or its place in the show) and why it
  // could not be read.
  struct FailedPicture {
    ClString name;
    ClString reason;
  };
  // The pictures the running or last export met that could not be read,
  // in the order met.
  std::vector<FailedPicture> GetExportFailures();
  // Shows the queued errors in the error box (user-interface thread);
  // returns how many there were.
  int ReportLoadErrors(HWND owner);
  // Takes the oldest queued error; false when there is none.
  bool TakeLoadError(ClException& out);

  // The project file. An entry whose file cannot be loaded is asked for
  // (the project's relink questions); one the user does not find stays in
  // the store as missing, under the name the file gives it.
  void LoadAll(const char* path, CTAFStoreNode* root, ClProgress* progress);
  // The last LoadAll linked a missing file to one found elsewhere (chosen
  // by the user or by a folder it learnt): the store no longer says what
  // the file says, and the next save writes the new links.
  bool RelinkedAtLoad() const { return m_relinkedAtLoad.load(); }
  // Writes every entry; an entry that cannot be written (a picture whose
  // bytes cannot be read) is reported and fails the save with
  // ClErrFileSave after the others are written. The project path stays:
  // the caller sets it once the saved file is in place.
  void SaveAll(const char* path, CTAFStoreNode* root, ClProgress* progress);
  void ClearProjectPath();
  void GetProjectPath(char* buffer);
  void SetProjectPath(const char* path);

  // Temporary files: new empty files in the temporary folder, whose names
  // are returned in a buffer of MAX_PATH characters. Each is created
  // exclusively (never an existing name, never through a link), and the
  // descriptor of that creation, open for writing, is returned for the
  // caller to write through and close. Throw ClErrFileSave when no file can
  // be made.
  [[nodiscard]] int MakeTempFile(const char* extension, char* buffer);
  // A file named like `fileName` (its first free form "name_N.ext").
  [[nodiscard]] int MakeTempFileLike(const char* fileName, char* buffer);
  // The user's own temporary folder "{TMP}/Vistrelle Rizurez", made
  // owner-only when missing; when that name is taken by anything not ours
  // alone, a fresh folder beside it, the same one for the whole run. The
  // first call for a {TMP} removes the fresh folders earlier runs made and
  // left there when they crashed or were killed (VrRemoveEndedFreshFolders:
  // only folders that hold the program's mark).
  static void GetTempFolder(char* buffer);
  // Removes the fresh folders this process made, with their files (never
  // the usual folder, nothing through a link, nothing no longer this user's
  // alone); a later temporary file gets a new one. Runs when the process
  // ends normally.
  static void RemoveFreshTempFolders();

  // The budget the machine's physical memory gives.
  static int64_t MemoryBudget();
  static int64_t BudgetForPhysicalMemory(int64_t physicalBytes);
  // Where the physical memory is read from (null: the system's); for tests.
  static void SetPhysicalMemoryQuery(int64_t (*query)());
  int64_t GetBudget() const { return m_budget.load(); }
  void SetBudget(int64_t bytes) { m_budget.store(bytes); }
  int GetMaxPictureSide() const { return m_maxPictureSide; }
  void SetMaxPictureSide(int side) { m_maxPictureSide = side; }

  // The list's resources in order (for tests and the export).
  int GetCount(int list);
  ClResource* GetAt(int list, int index);

 private:
  static int ListOfType(int type);
  // Trim that also leaves room for `reserve` more bytes under the budget.
  void TrimLeavingRoom(int keepImages, int keepPrepared, int keepThumbs, bool budgetCheck, int64_t reserve);
  static ClResourceFactory FactoryOf(int type);
  ClResource* FindByNode(CTAFStoreNode* node, bool includePrivate);
  ClResource* CopyOfPrivate(ClResource* source, int type);
  void Append(ClResource* resource);
  void RemoveFromList(ClResource* resource);
  // Appends a new picture resource, runs the setup, and takes it out again
  // when that throws.
  template <typename Kind, typename Setup>
  Kind* CreatePicture(Setup setup);
  // Asks the project for a missing file and links the answer; false when
  // the user gave up, the resource then given up and as the file names it.
  bool Relink(ClResource* resource);
  // SaveAll's entries, under the list lock; the first error is kept.
  void SaveEntries(CTAFStoreNode* root, ClProgress* progress, std::optional<ClException>& failure);

  ClArray<ClResource*> m_lists[kListCount];
  // The counter and the project path have locks of their own, taken last:
  // pictures ask for them while they hold their own locks.
  VrMutex m_tempLock;
  int m_tempCounter = 0;
  VrMutex m_pathLock;
  char m_projectPath[MAX_PATH] = {};
  ClResourceProject* m_project = nullptr;
  VrRecursiveMutex m_listLock;
  VrMutex m_busyLock;
  int m_busy = 0;
  static constexpr int kCachedEffects = 3;
  ClCachedEffect* m_effects[kCachedEffects] = {};
  std::atomic<int> m_backgroundLoading{0};
  std::atomic<int64_t> m_budget;
  int m_maxPictureSide = kDefaultMaxPictureSide;
  std::atomic<int> m_exportMode{0};
  std::atomic<bool> m_relinkedAtLoad{false};
  VrMutex m_errorLock;
  std::deque<ClException> m_loadErrors;
  // The export's pictures that could not be read, by resource (compared,
  // never followed); under the error lock.
  std::vector<std::pair<const ClResource*, FailedPicture>> m_exportFailures;
  std::atomic<int> m_pictureUse{0};
};
