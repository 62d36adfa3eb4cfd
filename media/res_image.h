// An image resource: one picture of the project. It knows where the
// picture's encoded bytes are (its source mode), decodes them on demand into
// a bitmap no larger than the store's picture-side limit, drops the pixels
// when the store trims its cache, and reads and writes its entry of the
// project file, optionally carrying the image file's bytes inside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

#include "core/buffer.h"
#include "core/exception.h"
#include "imaging/bitmap.h"
#include "media/resource.h"
#include "platform/serving_waits.h"

class CTAFStoreFile;

// Where the encoded bytes live.
enum : int {
  IMAGE_SOURCE_PROJECT = 0,  // "OrigImgData" of this resource's node in the project file
  IMAGE_SOURCE_TEMP = 1,     // "OrigImgData" of "ResImage" in a temporary container file
  IMAGE_SOURCE_LINKED = 2,   // the linked image file
  IMAGE_SOURCE_MEMORY = 3,   // nowhere: the decoded bitmap is the only copy
  IMAGE_SOURCE_UNSET = 1000,
};

class ClResImage : public ClResource {
 public:
  explicit ClResImage(ClResourceManager* manager);
  // Deletes the temporary store file.
  ~ClResImage() override;

  bool LoadInfo(CTAFStoreNode* node) override;
  bool SaveInfo(CTAFStoreNode* node) override;
  int64_t GetMemorySize() override;
  // What the next decode will hold, from the size of the last one (0 when
  // the picture was never decoded).
  virtual int64_t GetExpectedMemorySize() const;
  void GetFileName(char* buffer) override;
  int GetType() const override { return RESOURCE_TYPE_IMAGE; }
  bool MatchesNode(CTAFStoreNode* node, bool includePrivate) override;
  void Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void LoadData(ClProgress* progress) override;
  void UnloadData() override;
  // Takes a copy of the bitmap: kept in memory (mode 3), or encoded as JPEG
  // into a temporary store (mode 1).
  virtual void SetFromBitmap(const ClBitmap* bitmap, ClProgress* progress, bool keepInMemory);
  // Links the file (the caller set mode 2 first).
  virtual void SetFromFile(const char* path, ClProgress* progress);
  // Links the replacement file once it decodes; its picture error (saying
  // why), with nothing changed, when it is missing or no picture.
  void Relink(const char* path) override;
  // Given up, the picture is one that cannot be read (its picture error
  // remembered as a failed decode's) until its file is there again.
  void GiveUp() override;
  // A decode now would fail as the last one did: its picture error is
  // remembered and the file that holds the bytes is as it was then (for a
  // failure that may pass, also in the same use of the pictures). False,
  // without waiting, while another thread decodes the picture.
  bool IsKnownUnloadable() override;
  // The same, for a failure of the bytes themselves (or a missing file)
  // only: the stored thumbnail shows nothing that can be had.
  bool IsKnownNotToRead();
  // Throws the remembered picture error while IsKnownUnloadable().
  void ThrowIfKnownUnloadable();

  // The decoded picture; ClErrBitmap when it has no pixels.
  ClBitmap* GetBitmap();
  // Decodes the source into the target descriptor (its format is kept for
  // file sources). Bytes that do not decode (or a missing file) give the
  // same error at once, without another decode, until the source or the
  // file that holds them changes; any other failure (a file or store that
  // could not be read, a reader that did not answer, memory) the same way
  // until the next use of the pictures (ClResourceManager::BeginPictureUse).
  // The errors name the picture and say why (ClErrPictureUnusable). One
  // failure of the same bytes is told once, wherever it is reported (the
  // errors share a report mark), and none is told of a picture the user
  // went without (IsGivenUp).
  void DecodeInto(ClBitmap& target, ClProgress* progress);
  // A private full-size 32-bit B,G,R,A copy of the picture.
  void LoadCopy(ClBitmap& target);
  // Exactly the encoded file's bytes; false when there are none.
  bool ReadOriginalBytes(ClDataBuffer& buffer);
  // Writes the edited decoded picture back to its source; a linked file is
  // never overwritten: the picture moves into a temporary store instead.
  bool StoreBitmap();
  void GetTempStorePath(char* buffer);

  int GetSourceMode() const { return m_sourceMode; }
  void SetSourceMode(int mode) {
    m_sourceMode = mode;
    ForgetFailedDecode();
  }
  int GetBufferWidth() const { return m_bufferWidth; }
  int GetBufferHeight() const { return m_bufferHeight; }
  // The linked file's last-write time in 100-ns units since 1601.
  int64_t GetModifiedTime() const { return m_modifiedTime; }

  // Counts decodes of every image resource (tests check that a reopened
  // project shows its thumbnails without decoding).
  static int GetDecodeCount();
  static void CountDecode();

 protected:
  // Decodes a picture file as a relink checks it: a JPEG at the decoder's
  // reduced scale no smaller than minSide on its longer side (when minSide
  // > 0), anything else whole, into a new B,G,R,A picture; the picture's
  // full size comes back. Its picture error, naming the file and saying
  // why, when it gives none.
  static void DecodeFile(const char* path, int minSide, ClBitmap& out, int* fullWidth, int* fullHeight);
  // The longer side a relink decodes a JPEG at to check it.
  static constexpr int kRelinkCheckSide = 400;
  // Shrinks a decoded picture to the store's picture-side limit.
  void LimitSize(ClBitmap& picture);
  // Decodes a JPEG source into the own bitmap at the decoder's smallest
  // reduced scale no smaller than minSide on the longer side; false, with
  // nothing decoded, when the source is no JPEG. The sizes of a full decode
  // that the store expects stay as they were.
  bool LoadReducedJpeg(int minSide);
  VrRecursiveMutex& ImageLock() { return m_imageLock; }
  // The own bitmap, under the image lock of the caller.
  ClBitmap& OwnBitmap() { return m_bitmap; }
  void SetMemorySize(int64_t bytes) { m_memorySize = bytes; }
  int64_t GetMemorySizeField() const { return m_memorySize; }
  int MaxPictureSide() const;
  // A reduced decode of the source gave no picture for this reason: when
  // the bytes are to blame (a reader that broke or hung on them), the full
  // decode that follows in the same load is not tried, but fails as it
  // would.
  void NoteReducedDecode(ClPictureFailure failure);

 private:
  void OpenStore(bool create);
  void CloseStore();
  void DecodeFromNode(ClBitmap& target, CTAFStoreNode* node, ClProgress* progress);
  // The picture error of this picture, named by its link, or by its place
  // in the show when the project file keeps it.
  [[noreturn]] void ThrowPictureError(ClErrPictureUnusable::Reason reason);
  // The number (from 1) of the first scene that shows this picture, else 0.
  int PlaceInShow();
  // Copies the node's picture bytes into a temporary store of their own
  // (mode 1); false, with the mode as it was, when there are none to copy.
  bool CopyIntoTempStore(CTAFStoreNode* node);
  void EmbedLinkedFile(CTAFStoreNode* node, ClProgress* progress);
  void EmbedInMemoryPicture(CTAFStoreNode* node);
  // Copies the bytes of a project file's entry or a temporary store.
  void EmbedStoredPicture(CTAFStoreNode* node);
  void EnsureTempStorePath(const char* extension);
  void ReadBufferSize(CTAFStoreNode* node);
  // A linked file written since the project was saved is decoded as a
  // relink checks it: bytes that are no picture any more are remembered as
  // a failed decode, so the picture is known not to read from the open on
  // (its stored thumbnail shows what it was).
  void CheckRewrittenFile();
  // The source changed: a decode that failed is tried again, and told again.
  void ForgetFailedDecode();
  // The remembered picture error while the file that holds the bytes is as
  // it was when it was met, else null; under the image lock.
  std::exception_ptr CurrentFailure();
  // The mark the picture errors of these bytes and this reason share
  // (kOtherFailure for an error of no reason), closed for a picture the
  // user went without; under the image lock.
  struct FileStamp;
  static constexpr int kOtherFailure = -1;
  const ClException::ReportMark& FailureMark(const FileStamp& stamp, int reason);
  // Keeps the failure met with the bytes as the stamp says.
  void RememberFailure(std::exception_ptr failure, const FileStamp& stamp, bool lasting);
  // The store's use of the pictures now (0 without a store).
  int PictureUse() const;
  void DecodeSource(ClBitmap& target, ClProgress* progress);

  // What a file was when it was looked at: which file, its size and its
  // last-write time. An empty stamp for a file that cannot be read.
  struct FileStamp {
    bool exists = false;
    int64_t device = 0;
    int64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    static FileStamp Of(const char* path);
    // The last-write time in the platform's file-time units.
    int64_t FileTime() const;
    bool operator==(const FileStamp&) const = default;
  };
  // The stamp of the file that holds the bytes: the linked file, the
  // temporary store or the project file (none in memory).
  FileStamp SourceStamp();

  char m_name[MAX_PATH] = {};
  char m_tempStorePath[MAX_PATH] = {};
  int64_t m_modifiedTime = 0;
  ClBitmap m_bitmap;
  // Mode 3: the picture as it was given; the decoded bitmap is a copy of
  // it, so corrections applied at each decode never pile up.
  ClBitmap m_inMemory;
  // Written under the image lock, read by the store's trimming without it.
  std::atomic<int64_t> m_memorySize{0};
  std::atomic<int> m_bufferWidth{0};
  std::atomic<int> m_bufferHeight{0};
  int m_sourceMode = IMAGE_SOURCE_UNSET;
  // The open store (temporary container or project file) and its data
  // node: valid during one operation on the bytes.
  CTAFStoreFile* m_store = nullptr;
  CTAFStoreNode* m_storeData = nullptr;
  // The picture error of the last decode of this source, what the file
  // that holds its bytes was then, whether it lasts as long as those bytes
  // do, and the use of the pictures it was met in; under the image lock.
  std::exception_ptr m_failedDecode;
  FileStamp m_failedStamp;
  bool m_failureLasts = false;
  int m_failedUse = 0;
  // A reduced decode of these bytes, as the file that holds them was then,
  // that the bytes refused; under the image lock.
  bool m_reducedRefused = false;
  FileStamp m_reducedStamp;
  // The report mark, and the bytes and reason it stands for.
  ClException::ReportMark m_failureMark;
  FileStamp m_markStamp;
  int m_markReason = kOtherFailure;
  // The project file's entry of this picture held no picture bytes: a save
  // that finds none has lost nothing.
  bool m_entryWithoutBytes = false;
  VrRecursiveMutex m_imageLock;
};
