// Image resources: source modes, decoding with the size limit, the
// temporary store and the project file entry.
#include "media/res_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/path_files.h"
#include "core/progress.h"
#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "imaging/tpl_result.h"
#include "media/embedded_picture.h"
#include "media/picture_file_load.h"
#include "media/reduced_jpeg.h"
#include "media/resource_manager.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "platform/regular_file.h"

namespace {

// Extra bytes after the encoded file in the block the decoder reads.
constexpr DWORD kDecodePadding = 8192;
// FreeImage's save flag for its highest JPEG quality.
constexpr int kJpegQualitySuperb = 128;
// Decoded pictures are B,G,R,A.
constexpr int64_t kBytesPerDecodedPixel = 4;
// Ratio above which a picture larger than the limit stays at full size.
constexpr double kKeepFullSizeRatio = 0.9;
// File times: 100-ns units since 1601-01-01.
constexpr int64_t kEpochDifferenceSeconds = 11644473600LL;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000LL;
constexpr int64_t kNanosecondsPerUnit = 100;

const ClRgb kOpaqueBlack(0, 0, 0, 255);

std::atomic<int> g_decodeCount{0};

// What the user is told of a load that gave no picture.
ClErrPictureUnusable::Reason ReasonOf(ClPictureFailure failure) {
  switch (failure) {
    case PICTURE_NOT_READABLE:
      return ClErrPictureUnusable::kNotReadable;
    case PICTURE_READER_FAILED:
      return ClErrPictureUnusable::kReaderFailed;
    case PICTURE_NO_MEMORY:
      return ClErrPictureUnusable::kNoMemory;
    default:
      return ClErrPictureUnusable::kNotDecodable;
  }
}

// A file that cannot be read because nothing is there under its name is a
// missing picture.
ClErrPictureUnusable::Reason ReasonOfFile(ClPictureFailure failure, const char* path) {
  struct stat info;
  if (failure == PICTURE_NOT_READABLE && stat(VrNativePath(path).c_str(), &info) != 0 && errno == ENOENT)
    return ClErrPictureUnusable::kMissing;
  return ReasonOf(failure);
}

void CopyName(char* destination, const char* source) {
  std::snprintf(destination, MAX_PATH, "%s", source ? source : "");
}

// The picture's bytes: height x |stride|.
int64_t PictureBytes(const ClBitmap& bitmap) {
  return static_cast<int64_t>(bitmap.height) * std::abs(static_cast<int64_t>(bitmap.stride));
}

// Writes a picture as the JPEG bytes of an embedded or temporary store.
void WriteEncodedPicture(const ClBitmap& picture, CTAFStoreNode* node) {
  ClBuffer encoded;
  if (!picture.SaveMemory(encoded, BITMAP_FILE_JPEG, kJpegQualitySuperb)) throw ClErrBitmap();
  if (!node->SetDword("FreeImageFormat", BITMAP_FILE_JPEG) || !node->SetDword("OrigImgSize", encoded.GetCount()) ||
      !node->SetBinary("OrigImgData", encoded.GetData(), encoded.GetCount())) {
    throw ClErrConfiguration();
  }
}

}  // namespace

ClResImage::FileStamp ClResImage::FileStamp::Of(const char* path) {
  FileStamp stamp;
  struct stat info;
  if (!path || !*path || stat(VrNativePath(path).c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.device = static_cast<int64_t>(info.st_dev);
  stamp.inode = static_cast<int64_t>(info.st_ino);
  stamp.size = static_cast<int64_t>(info.st_size);
  stamp.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

int64_t ClResImage::FileStamp::FileTime() const {
  return (modifiedSeconds + kEpochDifferenceSeconds) * kFileTimeUnitsPerSecond +
         modifiedNanoseconds / kNanosecondsPerUnit;
}

int ClResImage::GetDecodeCount() { return g_decodeCount.load(); }

void ClResImage::CountDecode() { g_decodeCount.fetch_add(1); }

ClResImage::ClResImage(ClResourceManager* manager) : ClResource(manager) {}

ClResImage::~ClResImage() {
  CloseStore();
  if (m_sourceMode == IMAGE_SOURCE_TEMP && m_tempStorePath[0]) DeleteFileA(m_tempStorePath);
  m_bitmap.Free();
  m_inMemory.Free();
}

int ClResImage::MaxPictureSide() const {
  ClResourceManager* manager = GetManager();
  return manager ? manager->GetMaxPictureSide() : ClResourceManager::kDefaultMaxPictureSide;
}

void ClResImage::GetFileName(char* buffer) { CopyName(buffer, m_name); }

void ClResImage::GetTempStorePath(char* buffer) {
  CopyName(buffer, m_sourceMode == IMAGE_SOURCE_TEMP ? m_tempStorePath : "");
}

int64_t ClResImage::GetMemorySize() { return GetLoadState() != RESOURCE_NOT_LOADED ? m_memorySize.load() : 0; }

int64_t ClResImage::GetExpectedMemorySize() const {
  return static_cast<int64_t>(m_bufferWidth.load()) * m_bufferHeight.load() * kBytesPerDecodedPixel;
}

ClBitmap* ClResImage::GetBitmap() {
  if (!m_bitmap.HasPixels()) throw ClErrBitmap();
  return &m_bitmap;
}

void ClResImage::SetFromFile(const char* path, ClProgress*) {
  ForgetFailedDecode();
  if (m_sourceMode == IMAGE_SOURCE_LINKED) {
    const FileStamp stamp = FileStamp::Of(path);
    if (stamp.exists) m_modifiedTime = stamp.FileTime();
  }
  CopyName(m_name, path);
}

void ClResImage::DecodeFile(const char* path, int minSide, ClBitmap& out, int* fullWidth, int* fullHeight) {
  if (!path || !*path) throw ClErrPictureUnusable(ClErrPictureUnusable::kMissing, "");
  const ClString expanded = ExpandPath(path);
  // A JPEG decodes at a reduced size in a fraction of the time; bytes its
  // reader broke or hung on are not tried again in full.
  ClPictureFailure reduced = PICTURE_LOADED;
  if (minSide > 0 && DecodeReducedJpegFile(expanded, minSide, out, fullWidth, fullHeight, &reduced)) {
    CountDecode();
    return;
  }
  if (IsFailureOfTheBytes(reduced)) {
    CountDecode();
    throw ClErrPictureUnusable(ReasonOfFile(reduced, expanded), path);
  }
  out.Free();
  out.SetLayout(0, 0, 0, TPL_FORMAT_BGRA);
  out.pixels = nullptr;
  CountDecode();
  const ClPictureFailure failure = LoadPictureFile(out, expanded, nullptr);
  if (failure != PICTURE_LOADED || !out.HasPixels()) {
    out.Free();
    if (failure == PICTURE_CANCELLED) throw ClErrBitmapLoadFile(path);
    throw ClErrPictureUnusable(ReasonOfFile(failure, expanded), path);
  }
  *fullWidth = out.width;
  *fullHeight = out.height;
}

void ClResImage::Relink(const char* path) {
  // The chosen file is decoded before anything of the link changes: a file
  // that is no picture (text, sound, damaged bytes named like a photo) is
  // refused, saying why, and the project keeps its link.
  ClBitmap check;
  int fullWidth = 0, fullHeight = 0;
  DecodeFile(path, kRelinkCheckSide, check, &fullWidth, &fullHeight);
  check.Free();
  m_sourceMode = IMAGE_SOURCE_LINKED;
  ForgetFailedDecode();
  SetFromFile(path, nullptr);
}

void ClResImage::GiveUp() {
  ClResource::GiveUp();
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  try {
    ThrowPictureError(ClErrPictureUnusable::kMissing);
  } catch (ClErrBitmap& error) {
    const FileStamp stamp = SourceStamp();
    error.SetReportMark(FailureMark(stamp, ClErrPictureUnusable::kMissing));  // closed: the user went without it
    RememberFailure(std::current_exception(), stamp, true);
  }
}

bool ClResImage::IsKnownUnloadable() {
  std::unique_lock<VrRecursiveMutex> hold(m_imageLock, std::try_to_lock);
  return hold.owns_lock() && CurrentFailure() != nullptr;
}

bool ClResImage::IsKnownNotToRead() {
  std::unique_lock<VrRecursiveMutex> hold(m_imageLock, std::try_to_lock);
  return hold.owns_lock() && CurrentFailure() != nullptr && m_failureLasts;
}

void ClResImage::ThrowIfKnownUnloadable() {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  if (std::exception_ptr failure = CurrentFailure()) std::rethrow_exception(failure);
}

int ClResImage::PictureUse() const {
  ClResourceManager* manager = GetManager();
  return manager ? manager->GetPictureUse() : 0;
}

void ClResImage::RememberFailure(std::exception_ptr failure, const FileStamp& stamp, bool lasting) {
  m_failedDecode = std::move(failure);
  m_failedStamp = stamp;
  m_failureLasts = lasting;
  m_failedUse = PictureUse();
}

std::exception_ptr ClResImage::CurrentFailure() {
  if (!m_failedDecode) return nullptr;
  // Another file, or the same one rewritten: tried again (and told again
  // when it fails, the mark going with the old bytes).
  if (SourceStamp() != m_failedStamp) m_failedDecode = nullptr;
  // A failure that may pass is tried again in the next use of the
  // pictures; meanwhile the frames that ask do not try (nor start a
  // background load) each time.
  if (m_failedDecode && !m_failureLasts && PictureUse() != m_failedUse) m_failedDecode = nullptr;
  // Closed, should the user have gone without the picture since.
  if (m_failedDecode && IsGivenUp() && m_failureMark) ClException::CloseReportMark(m_failureMark);
  return m_failedDecode;
}

void ClResImage::EnsureTempStorePath(const char* extension) {
  if (m_tempStorePath[0]) return;
  ClResourceManager* manager = GetManager();
  if (!manager) throw ClErrProgram();
  // The store is written by name, in the user's own folder.
  close(manager->MakeTempFile(extension, m_tempStorePath));
}

void ClResImage::SetFromBitmap(const ClBitmap* bitmap, ClProgress* progress, bool keepInMemory) {
  if (!bitmap || !bitmap->HasPixels()) throw ClErrProgram();
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  ForgetFailedDecode();
  if (keepInMemory) {
    ClBitmap copy;
    if (TPLCreateImage(&copy, bitmap->width, bitmap->height, bitmap->format) != TPL_OK || !copy.HasPixels()) {
      throw ClErrOutOfMemory();
    }
    ThrowOnTplFailure(TPLConvertImage(&copy, bitmap));
    m_name[0] = 0;
    m_bitmap.Free();
    m_inMemory.Free();
    m_inMemory = copy;
    m_bufferWidth = copy.width;
    m_bufferHeight = copy.height;
    m_sourceMode = IMAGE_SOURCE_MEMORY;
    return;
  }
  m_sourceMode = IMAGE_SOURCE_TEMP;
  m_name[0] = 0;
  m_bufferWidth = m_bufferHeight = 0;
  EnsureTempStorePath(".ivp");
  ClProgressSteps steps(progress);
  try {
    steps.Begin(10);
    OpenStore(true);
    steps.End();
    steps.Begin(90);
    WriteEncodedPicture(*bitmap, m_storeData);
    steps.End();
    CloseStore();
  } catch (const ClErrNonFatal&) {
    CloseStore();
    throw;
  }
  SetEmbedded();
}

void ClResImage::OpenStore(bool create) {
  CloseStore();
  m_store = new CTAFStoreFile();
  if (m_sourceMode == IMAGE_SOURCE_TEMP) {
    const BOOL opened = create ? m_store->Create(m_tempStorePath, kStoreTagTAF, 1, nullptr)
                               : m_store->Open(m_tempStorePath, 1, nullptr);
    if (!opened || !m_store->GetRoot()) {
      CloseStore();
      throw ClErrConfiguration();
    }
    m_storeData = m_store->GetRoot()->CreateKey("ResImage");
    if (!m_storeData) {
      CloseStore();
      throw ClErrConfiguration();
    }
    return;
  }
  char path[MAX_PATH] = {};
  if (ClResourceManager* manager = GetManager()) manager->GetProjectPath(path);
  if (!m_store->Open(path, 1, nullptr) || !m_store->GetRoot()) {
    CloseStore();
    throw ClErrConfiguration();
  }
  CTAFNodeRef resources(m_store->GetRoot()->OpenKey("Resources"));
  if (!resources) {
    CloseStore();
    throw ClErrConfiguration();
  }
  ClResID id;
  GetResID(id);
  char name[kResIDTextSize];
  GuidToText(id, name);
  m_storeData = resources->OpenKey(name);  // may be missing: a picture without data
}

void ClResImage::CloseStore() {
  if (m_storeData) {
    m_storeData->Release();
    m_storeData = nullptr;
  }
  if (m_store) {
    m_store->Close();
    delete m_store;
    m_store = nullptr;
  }
}

void ClResImage::DecodeFromNode(ClBitmap& target, CTAFStoreNode* node, ClProgress* progress) {
  ClProgressSteps steps(progress);
  steps.Begin(10);
  // An entry that is missing or holds no bytes is a picture that cannot be
  // loaded, like a file that does not decode.
  ClEmbeddedPicture picture;
  if (!picture.Read(node, kDecodePadding)) ThrowPictureError(ClErrPictureUnusable::kNotDecodable);
  steps.End();
  target.Free();
  steps.Begin(45);
  ClPictureFailure failure = PICTURE_LOADED;
  const bool loaded =
      target.LoadMemory(picture.block.data(), picture.size, picture.format, progress, kOpaqueBlack, &failure);
  steps.End();
  if (!loaded || !target.HasPixels()) {
    if (failure == PICTURE_CANCELLED) throw ClErrBitmapLoad();
    ThrowPictureError(ReasonOf(failure));
  }
}

void ClResImage::ThrowPictureError(ClErrPictureUnusable::Reason reason) {
  // A linked picture is named by its file; one kept in the project file by
  // its place in the show, the name it was made from telling the user
  // nothing of where it is.
  if (m_sourceMode != IMAGE_SOURCE_LINKED) {
    if (const int number = PlaceInShow()) throw ClErrPictureUnusable(reason, number);
  }
  if (m_name[0]) throw ClErrPictureUnusable(reason, m_name);
  // An unnamed picture of the project file that no scene shows (or an
  // entry without any data) is named by that file.
  char project[MAX_PATH] = "";
  if (m_sourceMode == IMAGE_SOURCE_PROJECT || m_sourceMode == IMAGE_SOURCE_UNSET) {
    if (ClResourceManager* manager = GetManager()) manager->GetProjectPath(project);
  }
  if (project[0]) throw ClErrPictureUnusable(reason, project);
  throw ClErrBitmapLoad();
}

int ClResImage::PlaceInShow() {
  ClResourceManager* manager = GetManager();
  ClResourceProject* project = manager ? manager->GetProject() : nullptr;
  return project ? project->FindScenePicture(this) + 1 : 0;
}

void ClResImage::NoteReducedDecode(ClPictureFailure failure) {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  m_reducedRefused = IsFailureOfTheBytes(failure);
  if (m_reducedRefused) m_reducedStamp = SourceStamp();
}

void ClResImage::ForgetFailedDecode() {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  m_reducedRefused = false;
  m_failedDecode = nullptr;
  m_failureMark = nullptr;
  ClearGivenUp();
}

const ClException::ReportMark& ClResImage::FailureMark(const FileStamp& stamp, int reason) {
  // One mark for one failure of the same bytes: the same failure met again
  // (also after a retry) is told once; other bytes or another reason are
  // told again.
  if (!m_failureMark || stamp != m_markStamp || reason != m_markReason) {
    m_failureMark = ClException::NewReportMark();
    m_markStamp = stamp;
    m_markReason = reason;
  }
  if (IsGivenUp()) ClException::CloseReportMark(m_failureMark);
  return m_failureMark;
}

ClResImage::FileStamp ClResImage::SourceStamp() {
  switch (m_sourceMode) {
    case IMAGE_SOURCE_LINKED:
      return FileStamp::Of(m_name);
    case IMAGE_SOURCE_TEMP:
      return FileStamp::Of(m_tempStorePath);
    case IMAGE_SOURCE_PROJECT: {
      char path[MAX_PATH] = "";
      if (ClResourceManager* manager = GetManager()) manager->GetProjectPath(path);
      return FileStamp::Of(path);
    }
    default:
      return FileStamp();
  }
}

void ClResImage::DecodeInto(ClBitmap& target, ClProgress* progress) {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  // Every frame drawn asks for the picture again: bytes that do not decode
  // (or a file that is not there) are not tried again until the file that
  // holds them changes (another file, or the same one rewritten). A
  // failure that may pass (a store or file that could not be read, a
  // reader that did not answer, memory short) is tried again in the next
  // use of the pictures.
  if (std::exception_ptr failure = CurrentFailure()) std::rethrow_exception(failure);
  // Taken first: a file that changes during the decode is tried again.
  const FileStamp stamp = SourceStamp();
  try {
    DecodeSource(target, progress);
  } catch (ClErrBitmap& error) {
    // A cancelled decode says nothing about the picture.
    if (progress && progress->IsCancelled()) throw;
    const auto* unusable = dynamic_cast<const ClErrPictureUnusable*>(&error);
    // The same failure comes back at every frame, page and effect that asks
    // for the picture: it is told once, wherever it is reported first. A
    // picture reader that is missing or cannot run fails every picture:
    // its error keeps the mark the readers' errors share, told once for all.
    if (!dynamic_cast<const ClErrPictureReaderMissing*>(&error))
      error.SetReportMark(FailureMark(stamp, unusable ? unusable->GetReason() : kOtherFailure));
    RememberFailure(std::current_exception(), stamp, unusable && unusable->IsLasting());
    throw;
  }
}

void ClResImage::DecodeSource(ClBitmap& target, ClProgress* progress) {
  const bool own = &target == &m_bitmap;
  g_decodeCount.fetch_add(1);
  // The reduced decode of these very bytes broke or hung their reader: the
  // full decode would meet the same bytes.
  if (m_reducedRefused && SourceStamp() == m_reducedStamp) {
    m_reducedRefused = false;
    ThrowPictureError(ClErrPictureUnusable::kNotDecodable);
  }
  if (m_sourceMode == IMAGE_SOURCE_MEMORY) {
    ClBitmap copy;
    if (TPLCreateImage(&copy, m_inMemory.width, m_inMemory.height, m_inMemory.format) != TPL_OK || !copy.HasPixels()) {
      throw ClErrOutOfMemory();
    }
    ThrowOnTplFailure(TPLConvertImage(&copy, &m_inMemory));
    target.Free();
    static_cast<TPLImage&>(target) = copy;
    if (own) {
      m_bufferWidth = copy.width;
      m_bufferHeight = copy.height;
      m_memorySize = PictureBytes(copy);
    }
    return;
  }
  if (m_sourceMode == IMAGE_SOURCE_PROJECT || m_sourceMode == IMAGE_SOURCE_TEMP) {
    try {
      OpenStore(false);
    } catch (const ClErrConfiguration&) {
      // The file that holds the bytes cannot be opened: a card out for a
      // moment, a project file not in place yet.
      ThrowPictureError(ClErrPictureUnusable::kNotReadable);
    }
    try {
      DecodeFromNode(target, m_storeData, progress);
    } catch (const ClErrConfiguration&) {
      // The file that holds the bytes cannot be read.
      CloseStore();
      ThrowPictureError(ClErrPictureUnusable::kNotReadable);
    } catch (...) {
      CloseStore();
      throw;
    }
    CloseStore();
  } else if (m_sourceMode == IMAGE_SOURCE_LINKED) {
    target.Free();
    if (!m_name[0]) ThrowPictureError(ClErrPictureUnusable::kMissing);
    const ClPictureFailure failure = LoadPictureFile(target, m_name, progress);
    if (failure == PICTURE_CANCELLED) throw ClErrBitmapLoadFile(m_name);
    if (failure != PICTURE_LOADED) ThrowPictureError(ReasonOfFile(failure, m_name));
  }
  if (!target.HasPixels()) ThrowPictureError(ClErrPictureUnusable::kNotDecodable);
  if (own) {
    LimitSize(m_bitmap);
    m_bufferWidth = m_bitmap.width;
    m_bufferHeight = m_bitmap.height;
    m_memorySize = PictureBytes(m_bitmap);
  }
}

void ClResImage::LimitSize(ClBitmap& picture) {
  const int limit = MaxPictureSide();
  const int w = picture.width;
  const int h = picture.height;
  int newWidth = w;
  int newHeight = h;
  if (w > h) {
    if (w <= limit) return;
    const double r = static_cast<double>(limit) / w;
    if (r > kKeepFullSizeRatio) return;
    newWidth = limit;
    newHeight = std::max(1, static_cast<int>(h * r));
  } else {
    if (h <= limit) return;
    const double r = static_cast<double>(limit) / h;
    if (r > kKeepFullSizeRatio) return;
    newWidth = std::max(1, static_cast<int>(w * r));
    newHeight = limit;
  }
  ClBitmap reduced;
  if (TPLCreateImage(&reduced, newWidth, newHeight, TPL_FORMAT_BGRA) != TPL_OK || !reduced.HasPixels()) {
    throw ClErrOutOfMemory();
  }
  ThrowOnTplFailure(TPLConvertImage(&reduced, &picture));
  picture.Free();
  picture = reduced;
}

bool ClResImage::LoadReducedJpeg(int minSide) {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  if (m_bitmap.HasPixels()) return true;
  ClBitmap decoded;
  int fullWidth = 0, fullHeight = 0;
  bool ok = false;
  ClPictureFailure failure = PICTURE_LOADED;
  if (m_sourceMode == IMAGE_SOURCE_LINKED) {
    const ClString expanded = ExpandPath(m_name);
    ok = DecodeReducedJpegFile(expanded, minSide, decoded, &fullWidth, &fullHeight, &failure);
  } else if (m_sourceMode == IMAGE_SOURCE_PROJECT || m_sourceMode == IMAGE_SOURCE_TEMP) {
    ClDataBuffer bytes;
    ok = ReadOriginalBytes(bytes) && DecodeReducedJpegMemory(bytes.GetData(), bytes.GetCount(), minSide, decoded,
                                                             &fullWidth, &fullHeight, &failure);
  }
  if (!ok || !decoded.HasPixels()) {
    decoded.Free();
    NoteReducedDecode(failure);
    return false;
  }
  g_decodeCount.fetch_add(1);
  m_bitmap.Free();
  m_bitmap = decoded;
  LimitSize(m_bitmap);
  m_memorySize = PictureBytes(m_bitmap);
  return true;
}

void ClResImage::LoadCopy(ClBitmap& target) {
  target.Free();
  target.SetLayout(0, 0, 0, TPL_FORMAT_BGRA);
  target.pixels = nullptr;
  DecodeInto(target, nullptr);
}

void ClResImage::LoadData(ClProgress* progress) {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  if (!m_bitmap.HasPixels()) DecodeInto(m_bitmap, progress);
}

void ClResImage::UnloadData() {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  m_bitmap.Free();
}

bool ClResImage::ReadOriginalBytes(ClDataBuffer& buffer) {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  if (m_sourceMode == IMAGE_SOURCE_MEMORY || m_sourceMode == IMAGE_SOURCE_UNSET) return false;
  if (m_sourceMode == IMAGE_SOURCE_LINKED) {
    FILE* file = VrOpenRegularFileStream(VrNativePath(m_name).c_str());
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
      buffer.SetCount(static_cast<UINT>(length));
      ok = std::fread(buffer.GetData(), 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    }
    std::fclose(file);
    return ok;
  }
  try {
    OpenStore(false);
    if (!m_storeData) {
      CloseStore();
      return false;
    }
    // The decoder's padding is not part of the file: the buffer holds
    // exactly its bytes.
    ClEmbeddedPicture picture;
    const bool read = picture.Read(m_storeData);
    CloseStore();
    if (!read) return false;
    buffer.SetCount(picture.size);
    std::memcpy(buffer.GetData(), picture.block.data(), picture.size);
    return true;
  } catch (const ClErrNonFatal&) {
    CloseStore();
    return false;
  }
}

bool ClResImage::StoreBitmap() {
  switch (m_sourceMode) {
    case IMAGE_SOURCE_MEMORY: {
      // The edited pixels become the picture kept in memory.
      std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
      if (m_bitmap.HasPixels() && m_bitmap.width == m_inMemory.width && m_bitmap.height == m_inMemory.height) {
        ThrowOnTplFailure(TPLConvertImage(&m_inMemory, &m_bitmap));
      }
      return true;
    }
    case IMAGE_SOURCE_LINKED:
    case IMAGE_SOURCE_PROJECT:
    case IMAGE_SOURCE_TEMP: {
      // A linked file is the user's original: the edited picture goes into
      // a temporary store of its own instead. The decoded pixels are kept.
      std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
      ClBitmap* picture = GetBitmap();
      if (m_sourceMode != IMAGE_SOURCE_TEMP) m_tempStorePath[0] = 0;
      ClResImage::SetFromBitmap(picture, nullptr, false);
      return true;
    }
    default:
      return false;
  }
}

void ClResImage::ReadBufferSize(CTAFStoreNode* node) {
  node->GetDword("ResImgBufferSize", 0);  // read and ignored
  m_bufferWidth = static_cast<int>(node->GetDword("ResImgBufferWidth", 0));
  m_bufferHeight = static_cast<int>(node->GetDword("ResImgBufferHeight", 0));
}

bool ClResImage::LoadInfo(CTAFStoreNode* node) {
  if (!node) return false;
  if (m_sourceMode == IMAGE_SOURCE_PROJECT) return true;
  ForgetFailedDecode();
  ClResource::LoadInfo(node);
  ReadBufferSize(node);
  if (!node->ValueExists("OrigImgData")) {
    if (m_sourceMode == IMAGE_SOURCE_UNSET) m_sourceMode = IMAGE_SOURCE_LINKED;
    ClString name;
    name.ReadValue(node, "ResImgName");
    const ClString expanded = ExpandPath(name);
    if (!expanded.IsEmpty()) SetFromFile(expanded, nullptr);
    return true;
  }
  if (m_sourceMode != IMAGE_SOURCE_TEMP && !CopyIntoTempStore(node)) throw ClErrFile();
  return true;
}

bool ClResImage::CopyIntoTempStore(CTAFStoreNode* node) {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  ClEmbeddedPicture picture;
  if (!picture.Read(node)) return false;
  const int mode = m_sourceMode;
  m_sourceMode = IMAGE_SOURCE_TEMP;
  m_tempStorePath[0] = 0;
  ForgetFailedDecode();
  try {
    EnsureTempStorePath(".tmp");
    OpenStore(true);
    if (!picture.Write(m_storeData)) throw ClErrFile();
    CloseStore();
  } catch (const ClErrNonFatal&) {
    CloseStore();
    if (m_tempStorePath[0]) DeleteFileA(m_tempStorePath);
    m_tempStorePath[0] = 0;
    m_sourceMode = mode;
    return false;
  }
  return true;
}

void ClResImage::Load(CTAFStoreNode* node) {
  ForgetFailedDecode();
  m_entryWithoutBytes = false;
  ClResource::LoadInfo(node);
  ReadBufferSize(node);
  m_modifiedTime = static_cast<int64_t>(node->GetQword("ResImgModifTime", 0));
  ClString name;
  name.ReadValue(node, "ResImgName");
  const ClString expanded = ExpandPath(name);
  if (node->ValueExists("OrigImgData")) {
    SetEmbedded();
    if (m_sourceMode != IMAGE_SOURCE_TEMP) {
      CopyName(m_name, expanded);
      // The project file's entry is found again by the identifier: bytes
      // of an entry without one are kept apart now (a picture error later
      // when there are none).
      ClResID id;
      GetResID(id);
      if (IsNullResID(id)) {
        if (!CopyIntoTempStore(node)) {
          m_sourceMode = IMAGE_SOURCE_PROJECT;
          ClEmbeddedPicture picture;
          m_entryWithoutBytes = !picture.Read(node);
        }
      } else {
        m_sourceMode = IMAGE_SOURCE_PROJECT;
      }
    }
  } else if (!expanded.IsEmpty()) {
    m_sourceMode = IMAGE_SOURCE_LINKED;
    const int64_t savedTime = m_modifiedTime;
    SetFromFile(expanded, nullptr);
    if (!FileExists(expanded)) throw ClErrBitmapLoadFile(expanded);
    if (savedTime != 0 && m_modifiedTime != savedTime) CheckRewrittenFile();
  }
}

void ClResImage::CheckRewrittenFile() {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  const FileStamp stamp = SourceStamp();
  ClBitmap check;
  int fullWidth = 0, fullHeight = 0;
  try {
    DecodeFile(m_name, kRelinkCheckSide, check, &fullWidth, &fullHeight);
  } catch (ClErrPictureUnusable& error) {
    // Bytes that are no picture now are known from the open on, as a
    // missing file is; a cause that may pass is met when the picture is
    // used. Nothing is told here: the first use tells it.
    if (error.IsLasting()) {
      error.SetReportMark(FailureMark(stamp, error.GetReason()));
      RememberFailure(std::current_exception(), stamp, true);
    }
  } catch (const ClException&) {
    // Any other failure to check it (memory) says nothing about the bytes,
    // and the project opens.
  }
  check.Free();
}

bool ClResImage::SaveInfo(CTAFStoreNode* node) {
  if (!node) return false;
  node->SetString("ResImgName", EncodePath(m_name));
  node->SetDword("ResImgBufferWidth", static_cast<DWORD>(m_bufferWidth));
  node->SetDword("ResImgBufferHeight", static_cast<DWORD>(m_bufferHeight));
  return ClResource::SaveInfo(node);
}

void ClResImage::Save(CTAFStoreNode* node) {
  if (!node) throw ClErrProgram();
  ClResource::SaveInfo(node);
  node->SetString("ResImgName", EncodePath(m_name));
  node->SetQword("ResImgModifTime", static_cast<QWORD>(m_modifiedTime));
  if (m_sourceMode == IMAGE_SOURCE_TEMP || m_sourceMode == IMAGE_SOURCE_MEMORY) SetEmbedded();
  node->SetDword("ResImgBufferWidth", static_cast<DWORD>(m_bufferWidth));
  node->SetDword("ResImgBufferHeight", static_cast<DWORD>(m_bufferHeight));
  if (!IsEmbedded()) return;
  if (m_sourceMode == IMAGE_SOURCE_MEMORY) {
    // A picture held only in memory has no file and no store behind it:
    // without its bytes in the project it would be lost at the next load.
    EmbedInMemoryPicture(node);
    return;
  }
  if (m_sourceMode == IMAGE_SOURCE_LINKED) {
    EmbedLinkedFile(node, nullptr);
    return;
  }
  EmbedStoredPicture(node);
}

void ClResImage::EmbedStoredPicture(CTAFStoreNode* node) {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  // The save writes what the load found: an entry of the project file that
  // held no bytes of a picture stays an embedded entry holding none (as a
  // name alone it would be taken for a linked file). Bytes that may be there
  // but cannot be read now fail the save with the picture's error: a store
  // that cannot be opened, an entry no longer found, a read of the file
  // that fails, a temporary store without its picture.
  ClEmbeddedPicture picture;
  bool read = false;
  bool holdsNone = m_sourceMode == IMAGE_SOURCE_PROJECT && m_entryWithoutBytes;
  if (!holdsNone) {
    try {
      OpenStore(false);
      read = picture.Read(m_storeData);
      holdsNone = !read && m_sourceMode == IMAGE_SOURCE_PROJECT && m_storeData &&
                  !ClEmbeddedPicture::MayHoldUnreadBytes(m_storeData);
      CloseStore();
    } catch (const ClErrConfiguration&) {
      CloseStore();
    } catch (...) {
      CloseStore();
      throw;
    }
  }
  if (holdsNone) {
    if (!ClEmbeddedPicture::WriteWithoutBytes(node)) throw ClErrConfiguration();
    return;
  }
  if (!read) ThrowPictureError(ClErrPictureUnusable::kNotReadable);
  if (!picture.Write(node)) throw ClErrConfiguration();
}

void ClResImage::EmbedInMemoryPicture(CTAFStoreNode* node) {
  std::lock_guard<VrRecursiveMutex> hold(m_imageLock);
  WriteEncodedPicture(m_inMemory, node);
}

void ClResImage::EmbedLinkedFile(CTAFStoreNode* node, ClProgress* progress) {
  if (!node || !m_name[0]) throw ClErrProgram();
  node->SetDword("FreeImageFormat", static_cast<DWORD>(ClBitmap::FormatFromExtension(m_name)));
  FILE* file = VrOpenRegularFileStream(VrNativePath(m_name).c_str());
  if (!file) throw ClErrBitmapLoadFile(m_name);
  void* block = nullptr;
  ClProgressSteps steps(progress);
  try {
    steps.Begin(20);
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) throw ClErrBitmapLoadFile(m_name);
    block = std::malloc(length ? static_cast<size_t>(length) : 1);
    if (!block) throw ClErrOutOfMemory();
    steps.End();
    steps.Begin(80);
    if (std::fread(block, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) throw ClErrProgram();
    if (progress) progress->Set(50);
    if (!node->SetBinary("OrigImgData", block, static_cast<DWORD>(length))) throw ClErrProgram();
    if (!node->SetDword("OrigImgSize", static_cast<DWORD>(length))) throw ClErrProgram();
    if (progress) progress->Set(100);
    steps.End();
  } catch (...) {
    std::fclose(file);
    std::free(block);
    throw;
  }
  std::fclose(file);
  std::free(block);
}

bool ClResImage::MatchesNode(CTAFStoreNode* node, bool includePrivate) {
  if (!node) return false;
  if (IsPrivate() && !includePrivate) return false;
  if (ClResource::MatchesNode(node, includePrivate)) return true;
  if (!m_name[0]) return false;
  ClString name;
  if (!name.ReadValue(node, "ResImgName")) return false;
  // File names compare exactly: this system's file names keep their case.
  return std::strcmp(ExpandPath(name).GetText(), m_name) == 0;
}
