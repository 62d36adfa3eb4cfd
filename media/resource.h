// The base of every resource: one picture or sound file of a project, owned
// and cached by the resource store (ClResourceManager). A resource has two
// counters: the use count (owners that refer to it: scenes, clips, effects;
// at 0 the store's purge deletes it) and the load count (holders that need
// its decoded data now). Its load state says whether the data is in memory:
// 0 not loaded, 1 being loaded by its background loader thread, 2 loaded.
//
// The three locks are re-entrant: a thread that holds one may take it again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/ref_object.h"
#include "media/res_id.h"
#include "platform/serving_waits.h"
#include "platform/types.h"

class CTAFStoreNode;
class ClProgress;
class ClResourceManager;

// Load states.
enum : int {
  RESOURCE_NOT_LOADED = 0,
  RESOURCE_LOADING = 1,
  RESOURCE_LOADED = 2,
};

class ClResource : public ClRefObject {
 public:
  explicit ClResource(ClResourceManager* manager);
  ClResource(const ClResource&) = delete;
  ClResource& operator=(const ClResource&) = delete;
  // Waits for a running background load to end.
  ~ClResource() override;

  // The description (identity, source, sizes) written into an owner's
  // reference node, and read when the store makes a resource for one.
  // False for a null node.
  virtual bool LoadInfo(CTAFStoreNode* node);
  virtual bool SaveInfo(CTAFStoreNode* node);
  // Bytes of decoded data held.
  virtual int64_t GetMemorySize() = 0;
  // The source file's path into a buffer of MAX_PATH characters.
  virtual void GetFileName(char* buffer) = 0;
  virtual int GetType() const = 0;
  // Whether the node describes this resource (same "ResID"); a private
  // resource matches only when the caller asks for private ones too.
  virtual bool MatchesNode(CTAFStoreNode* node, bool includePrivate);
  // The full entry under the project file's "Resources".
  virtual void Load(CTAFStoreNode* node) = 0;
  virtual void Save(CTAFStoreNode* node) = 0;
  // Brings the decoded data into memory / drops it.
  virtual void LoadData(ClProgress* progress) = 0;
  virtual void UnloadData() = 0;
  // Links the resource to a replacement for its missing file and checks
  // that the file can be used; a non-fatal exception when it cannot. Kinds
  // that cannot be relinked throw ClErrConfiguration.
  virtual void Relink(const char* path);
  // Unloads unless that would mean waiting for someone; false when nothing
  // was unloaded. Trimming uses it.
  virtual bool TryUnloadData() {
    UnloadData();
    return true;
  }
  // True while loading the data now would fail as the last load did
  // (nothing about its source changed since); the background loader is not
  // started for it. Never waits.
  virtual bool IsKnownUnloadable() { return false; }

  // The user chose to go on without this resource's file when the project
  // was loaded (Skip or Skip All at the relink question): the resource
  // stays as the project file names it, missing, and keeps what the load
  // read of it (link, times, stored thumbnail), which a save writes back.
  // It stays given up until it is loaded again or gets a file (a relink
  // that works, a new source); the file coming back by itself is read
  // again, but the resource stays given up.
  bool IsGivenUp() const { return m_givenUp.load() != 0; }
  // The store marks the resource when the user gives it up; a kind may
  // record more (a picture remembers that it cannot be read).
  virtual void GiveUp() { m_givenUp.store(1); }

  void GetResID(ClResID& out) const;
  // Sets the identifier only while it is still null.
  void SetResID(const ClResID& id);
  void SetEmbedded() { m_embedded.store(1); }
  bool IsEmbedded() const { return m_embedded.load() != 0; }
  // Marks the resource as edited by its owner for itself.
  void SetPrivate() { m_private.store(1); }
  bool IsPrivate() const { return m_private.load() != 0; }

  void AddUser();
  // Use count - 1; nothing else happens at 0 (the store's purge deletes).
  void RemoveUser();
  // The use count.
  int IsInUse() const;

  // Load count + 1; the first holder loads the data (or waits for the
  // background load to finish, and loads it itself when that failed). When
  // loading throws, the count is given back and the exception passes on.
  void AddLoad(ClProgress* progress);
  // Load count - 1; the data stays until the store trims it.
  void DropLoad();
  int GetLoadState() const;
  void SetLoadState(int state);
  // The load count when the load lock is free at once, else -1; never waits.
  int TryGetLoadCount();
  // Unloads unless another thread holds the load lock or a holder needs
  // the data; never waits.
  void UnloadIfIdle();
  // Starts the background loader thread when background loading is on and
  // the resource is not loaded; false when nothing was started.
  bool StartBackgroundLoad();

  ClResourceManager* GetManager() const { return m_manager.load(); }
  // The store lets go of the resource (its own destruction).
  void DetachManager() { m_manager.store(nullptr); }

 protected:
  // The lock that a kind may take around its own data; never held by the
  // base across a virtual call except LoadData in AddLoad.
  VrRecursiveMutex& LoadLock() { return m_loadLock; }
  // The resource has a source again (loaded, relinked or given a new one).
  void ClearGivenUp() { m_givenUp.store(0); }

 private:
  static DWORD BackgroundLoad(LPVOID parameter);
  void RunBackgroundLoad();
  // Tells the project that a picture's data has been loaded.
  void TellPictureLoaded();

  int m_loadCount = 0;
  int m_useCount = 1;
  ClResID m_resId{};
  int m_loadState = RESOURCE_NOT_LOADED;
  std::atomic<int> m_embedded{0};
  std::atomic<int> m_private{0};
  std::atomic<int> m_givenUp{0};
  mutable VrRecursiveMutex m_stateLock;
  VrRecursiveMutex m_loadLock;
  mutable VrRecursiveMutex m_useLock;
  std::atomic<ClResourceManager*> m_manager;
  HANDLE m_loaderThread = nullptr;
};

// Holds a resource's decoded data for a scope: the store loads it when
// needed and makes it the most recently used of its kind; the hold is given
// back on destruction.
class ClResourceLock {
 public:
  // Throws ClErrProgram for a null resource.
  ClResourceLock(ClResource* resource, ClProgress* progress);
  ClResourceLock(const ClResourceLock&) = delete;
  ClResourceLock& operator=(const ClResourceLock&) = delete;
  virtual ~ClResourceLock();

 private:
  ClResource* m_resource;
};
