// The contract between the application and its exporter plug-ins, compiled
// by both. A plug-in is a shared object named "*.PLG" that exports one data
// record, PLGFileInfo, and one function, PLGInit; everything else crosses as
// objects with virtual operations, whose order below is binding (both sides
// call by slot). Both sides are built by the same compiler against the same
// run-time, so heap blocks may be freed on the other side and exceptions may
// cross.
//
//   host                          plug-in
//   PLGInit(PLGHost*)        ->   PLGModule (a static object of the plug-in)
//   PLGModule::CreateFormat  ->   PLGFormat (counted)
//   GetInterface(2)          ->   PLGExporter, GetInterface(3) -> PLGBitmap
//   PLGExporter::Export(&source): the exporter pulls frames and sound from
//   the host's PLGExportSource, valid for that one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dib.h"
#include "platform/interlocked.h"
#include "platform/types.h"
#include "plugin_api/picture.h"
#include "plugin_api/sample_format.h"

#define PLG_EXPORT __attribute__((visibility("default")))

// The product identifier text every plug-in carries, and the contract version.
#define PLG_PRODUCT_ID "4B7E2C19-8A3D-4F60-9C15-E2D8B0A7F364"
#define PLG_CONTRACT_VERSION 4
#define PLG_KIND_EXPORTER 1

// Interface ids of GetInterface.
#define PLG_INTERFACE_EXPORTER 2
#define PLG_INTERFACE_BITMAP 3
#define PLG_INTERFACE_PROJECT_INFO 5
#define PLG_INTERFACE_EXPORT_NOTICES 6

// Field kinds of a video request.
#define PLG_FIELD_ODD 1
#define PLG_FIELD_EVEN 2
#define PLG_FIELD_FRAME 3

// The record a plug-in exports as PLGFileInfo (a wire format, 48 bytes). The
// host accepts the file only when the first 37 bytes are the product
// identifier with its NUL and the version is exactly 4; a kind of 0 makes the
// file unusable.
struct PLGFileInfoRecord {
  char productId[40];  // PLG_PRODUCT_ID, NUL, zero bytes to the end
  uint16_t reserved;   // 0, ignored
  uint16_t version;    // PLG_CONTRACT_VERSION
  uint32_t kind;       // PLG_KIND_EXPORTER
};
static_assert(sizeof(PLGFileInfoRecord) == 48);
static_assert(offsetof(PLGFileInfoRecord, version) == 42 && offsetof(PLGFileInfoRecord, kind) == 44);

// The reference-count base of every counted object that crosses; reached
// through a virtual base so that every interface pointer finds one count.
class PLGRefObject {
 public:
  PLGRefObject() = default;
  PLGRefObject(const PLGRefObject&) = delete;
  PLGRefObject& operator=(const PLGRefObject&) = delete;
  virtual ~PLGRefObject() = default;
  // Both return the new count; Release deletes the object at 0.
  virtual LONG AddRef() { return InterlockedIncrement(&m_refCount); }
  virtual LONG Release() {
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0) delete this;
    return count;
  }

 private:
  volatile LONG m_refCount = 1;
};

class PLGInterface;

// Interface queries; the base answers null for every id.
class ClInterfaceProvider {
 public:
  virtual ~ClInterfaceProvider() = default;
  // A new reference for the caller, or null.
  virtual PLGInterface* GetInterface(int) { return nullptr; }
};

// What GetInterface hands out; the caller converts it to the interface it
// asked for with a static down-cast.
class PLGInterface : public virtual PLGRefObject {};

// The host, as the plug-in sees it.
class PLGHost {
 public:
  // The application's main window (owner of the plug-in's dialogs), or null.
  virtual HWND GetWindow() = 0;
  // The application's message box with the platform's message-box flags;
  // returns the button chosen.
  virtual int MessageBox(unsigned flags, const char* text) = 0;

 protected:
  ~PLGHost() = default;
};

class PLGFormat;

// The plug-in's root object, returned by PLGInit.
class PLGModule {
 public:
  // A new format object (count 1), or null past the last format.
  virtual PLGFormat* CreateFormat(unsigned index) = 0;
  // The host is done with the module (which is not deleted; it forgets the host).
  virtual void Release() = 0;
  // Called by the plug-in's own library entry, never by the host.
  virtual bool OnProcessAttach(HINSTANCE instance) = 0;
  virtual void OnProcessDetach() = 0;
  virtual bool SetHost(PLGHost* host) = 0;

 protected:
  ~PLGModule() = default;
};

// One output format of a plug-in.
class PLGFormat : public PLGInterface, public virtual ClInterfaceProvider {
 public:
  virtual int GetKind() = 0;  // PLG_KIND_EXPORTER
  virtual const char* GetName() = 0;
  virtual int GetId() = 0;
  virtual const char* GetDisplayName() = 0;
  virtual const char* GetFilter() = 0;
  virtual const char* GetDescription() = 0;
};

class PLGExportSource;

// One export run of a format.
class PLGExporter : public PLGInterface, public virtual ClInterfaceProvider {
 public:
  virtual const char* GetName() = 0;
  // Kept for its slot; the host never calls it.
  virtual int Reserved() { return 0; }
  // The whole export, the plug-in's dialogs included; 0 when it could not start.
  virtual int Export(PLGExportSource* source) = 0;
};

// The picture of a format's button.
class PLGBitmap : public PLGInterface {
 public:
  // A new bitmap that the caller owns and deletes.
  virtual HBITMAP LoadBitmap() = 0;
  // The colour that marks transparent pixels.
  virtual COLORREF GetMaskColor() = 0;
};

// A memory block that the caller owns and the callee fills.
class PLGBuffer {
 public:
  PLGBuffer() = default;
  PLGBuffer(const PLGBuffer&) = delete;
  PLGBuffer& operator=(const PLGBuffer&) = delete;
  virtual ~PLGBuffer() { std::free(m_data); }
  // Frees any previous block (through Free), allocates size bytes and copies
  // the source into them when given; whether the block exists. The source
  // may lie in the previous block: it is copied before that is freed.
  virtual bool Allocate(unsigned size, const void* source) {
    void* block = std::malloc(size ? size : 1);
    if (block && source && size) std::memcpy(block, source, size);
    Free();
    if (!block) return false;
    m_data = block;
    m_size = size;
    return true;
  }
  virtual void Free() {
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
  }

  void* GetData() const { return m_data; }
  uint32_t GetSize() const { return m_size; }

 private:
  void* m_data = nullptr;
  uint32_t m_size = 0;
};

// A text in a buffer of the caller's class.
class PLGString : public PLGBuffer {
 public:
  // The text, "" while there is none.
  virtual const char* GetText() const { return GetData() ? static_cast<const char*>(GetData()) : ""; }
  // Makes a copy of the NUL-terminated text the content.
  virtual bool Assign(const char* text) {
    if (!text) text = "";
    return Allocate(static_cast<unsigned>(std::strlen(text) + 1), text);
  }
};

// A block of mixed sound the exporter asks for (a wire format). The host
// mixes into the exporter's buffer; it never allocates or frees it.
struct PLGAudioRequest {
  ClSampleFormat format;  // size 24, tag 1 (PCM), channels, rate, bytes per frame, bits
  uint32_t frameCount;    // sample frames wanted
  void* data;             // at least frameCount x bytes per frame bytes
  int64_t position;       // first sample frame, counted from the start of the show
};

// A frame the exporter asks for (a wire format). The host renders into the
// exporter's pixels.
struct PLGVideoRequest {
  TPLImage image;      // the target picture; the exporter owns the pixels
  int32_t fieldKind;   // PLG_FIELD_FRAME, PLG_FIELD_EVEN or PLG_FIELD_ODD
  int32_t reserved;    // not read
  double scale;        // 1.0
  int64_t time;        // of the frame or its first field, in 27 MHz ticks
  int64_t secondTime;  // of the second field (the frame time for a whole frame)
};

// The records keep the design's field order with natural alignment; pointer
// fields make the offsets differ between 32-bit and 64-bit builds.
static_assert(sizeof(ClSampleFormat) == 24);
static_assert(offsetof(PLGAudioRequest, frameCount) == 24);
static_assert(offsetof(PLGVideoRequest, image) == 0);
static_assert(offsetof(TPLImage, bitsPerPixel) == 16);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(TPLImage, pixels) == 20 && sizeof(TPLImage) == 24);
static_assert(offsetof(PLGAudioRequest, data) == 28 && offsetof(PLGAudioRequest, position) == 32);
static_assert(sizeof(PLGAudioRequest) == 40);
static_assert(offsetof(PLGVideoRequest, fieldKind) == 24 && offsetof(PLGVideoRequest, scale) == 32);
static_assert(offsetof(PLGVideoRequest, time) == 40 && offsetof(PLGVideoRequest, secondTime) == 48);
static_assert(sizeof(PLGVideoRequest) == 56);
#else
static_assert(offsetof(TPLImage, pixels) == 24 && sizeof(TPLImage) == 32);
static_assert(offsetof(PLGAudioRequest, data) == 32 && offsetof(PLGAudioRequest, position) == 40);
static_assert(sizeof(PLGAudioRequest) == 48);
static_assert(offsetof(PLGVideoRequest, fieldKind) == 32 && offsetof(PLGVideoRequest, scale) == 40);
static_assert(offsetof(PLGVideoRequest, time) == 48 && offsetof(PLGVideoRequest, secondTime) == 56);
static_assert(sizeof(PLGVideoRequest) == 64);
#endif

class PLGProjectInfo;

// The host's source of one export, valid during the one Export call that
// received it. Not counted. Every operation catches the host's own errors
// and returns 0 instead.
class PLGExportSource : public virtual ClInterfaceProvider {
 public:
  // 1 when the mixed sound is in the request's buffer.
  virtual int GetAudio(PLGAudioRequest* request) = 0;
  // 1 when the frame is rendered; 0 also when the user cancelled.
  virtual int GetVideoFrame(PLGVideoRequest* request) = 0;
  // Fills the caller's text with the project's name; 1.
  virtual int GetProjectName(PLGString* name) = 0;
  // The show's length in 27 MHz ticks.
  virtual int64_t GetDuration() = 0;
  virtual double GetAspectRatio() = 0;
  virtual void SetPasses(int passIndex, int passCount) = 0;
};

// What an exporter may learn of the project's scenes (GetInterface id 5 of
// the export source).
class PLGProjectInfo : public PLGInterface {
 public:
  virtual int GetSceneCount() = 0;
  virtual int64_t GetDuration() = 0;
  virtual int64_t GetSceneStart(int scene) = 0;
  virtual int64_t GetSceneDuration(int scene) = 0;
  virtual int GetSceneTitle(int scene, PLGString* title) = 0;
  // Renders the scene's picture into the target; barColour may be null. 1 or 0.
  virtual int RenderSceneImage(int scene, TPLImage* target, const uint32_t* barColour) = 0;
  virtual int GetSceneFileName(int scene, PLGString* fileName) = 0;
  virtual int GetSceneOriginalImage(int scene, PLGBuffer* fileData) = 0;
  // Kept for its slot: returns 0.
  virtual int Reserved(int, int, int) { return 0; }
};

// What an export that made its file still met (GetInterface id 6 of the
// export source, asked once the frames are written; a host without it
// answers null): the pictures that could not be read, whose scenes show
// the background instead.
class PLGExportNotices : public PLGInterface {
 public:
  virtual int GetUnreadPictureCount() = 0;
  // The picture's file name (or its place in the show) and why it could
  // not be read, into the caller's texts; 1, or 0 past the last.
  virtual int GetUnreadPicture(int index, PLGString* name, PLGString* reason) = 0;
};

// The plug-in's exports.
extern "C" {
// Hands the host to the plug-in's module (SetHost) and returns the module
// when that succeeds, else null. Called at every load of the library.
PLG_EXPORT PLGModule* PLGInit(PLGHost* host);
PLG_EXPORT extern const PLGFileInfoRecord PLGFileInfo;
}

typedef PLGModule* (*PLGInitFunction)(PLGHost* host);
