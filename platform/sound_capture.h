// Sound capture: capture devices listed with a "default" entry first, each
// opened as a capture object that makes a circular capture buffer. The
// buffer is filled in real time by the device; notification positions
// signal events as the capture passes them; the caller locks the captured
// range it wants to read, as one region or, where it wraps around the end
// of the buffer, two.
//
// The devices are the ALSA capture devices (GUIDs derived from their names)
// or, in the null mode (sound_device.h), the fake sources registered below
// (silence, a tone or a WAV file fed in real time, or as the clock a test
// drives moves: platform/clock.h); none in the none mode.
#pragma once

#include "platform/guid.h"
#include "platform/wave_format.h"

#define DS_OK ((HRESULT)0)
#define DSERR_GENERIC E_FAIL
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_NODRIVER ((HRESULT)0x88780078)
#define DSERR_BADFORMAT ((HRESULT)0x88780064)
#define DSERR_OUTOFMEMORY ((HRESULT)0x8007000E)

#define DSCBSTART_LOOPING 0x00000001u
#define DSCBLOCK_ENTIREBUFFER 0x00000001u
#define DSCBSTATUS_CAPTURING 0x00000001u
#define DSCBSTATUS_LOOPING 0x00000002u

// The buffer to make: its size in bytes and the format to capture.
struct DSCBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
  DWORD dwFXCount;
  void* lpDSCFXDesc;
};

// Signals the event when the capture passes the byte offset.
struct DSBPOSITIONNOTIFY {
  DWORD dwOffset;
  HANDLE hEventNotify;
};

// Counted objects: Release frees the object at a count of 0.
class IDirectSoundNotify {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Replaces the positions; only while the buffer is not capturing.
  virtual HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) = 0;

 protected:
  virtual ~IDirectSoundNotify() = default;
};

class IDirectSoundCaptureBuffer {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // The buffer's notification object (a new reference).
  virtual HRESULT GetNotify(IDirectSoundNotify** notify) = 0;
  // The capture position (where the device writes) and the read position
  // (up to where the data is complete and may be read); the same here.
  virtual HRESULT GetCurrentPosition(DWORD* capturePosition, DWORD* readPosition) = 0;
  // Copies the format (at most size bytes; 18 for PCM) and tells how many
  // bytes it has.
  virtual HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written) = 0;
  virtual HRESULT GetStatus(DWORD* status) = 0;
  // The range [offset, offset + bytes) of the circular buffer: the part up
  // to the buffer end in the first region, the rest from the buffer start
  // in the second (null, 0 when the range does not wrap).
  virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* first, DWORD* firstBytes, LPVOID* second, DWORD* secondBytes,
                       DWORD flags) = 0;
  virtual HRESULT Unlock(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) = 0;
  virtual HRESULT Start(DWORD flags) = 0;
  virtual HRESULT Stop() = 0;

 protected:
  virtual ~IDirectSoundCaptureBuffer() = default;
};

class IDirectSoundCapture {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // A buffer for 8- or 16-bit PCM, 1 or 2 channels; outer must be null.
  virtual HRESULT CreateCaptureBuffer(const DSCBUFFERDESC* description, IDirectSoundCaptureBuffer** buffer,
                                      void* outer) = 0;

 protected:
  virtual ~IDirectSoundCapture() = default;
};
typedef IDirectSoundCapture* LPDIRECTSOUNDCAPTURE;

// Called per device: first the default device (null GUID, description
// "default"), then every device with its GUID. FALSE ends the listing.
typedef BOOL (*LPDSENUMCALLBACKA)(GUID* guid, LPCSTR description, LPCSTR module, LPVOID context);
HRESULT DirectSoundCaptureEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);
// Opens the device of the GUID (null or the zero GUID: the default device).
// DSERR_NODRIVER when there is no such device or it does not open.
HRESULT DirectSoundCaptureCreate(const GUID* device, LPDIRECTSOUNDCAPTURE* capture, void* outer);

// Fake capture sources for the null mode. Each is a device of its own,
// listed after the "default" entry in the order added; the default device
// is the first of them. A source produces the capture format it is opened
// with, from its first sample when the capture starts.
enum VrFakeCaptureKind { VR_FAKE_SILENCE, VR_FAKE_TONE, VR_FAKE_WAVE_FILE };
struct VrFakeCaptureSource {
  VrFakeCaptureKind kind;
  const char* name;      // the device description
  double frequency;      // tone: Hz
  double amplitude;      // tone: peak as a fraction of full scale (0.5: 16,384)
  const char* wavePath;  // file: PCM whose format the capture must ask for
};
void VrAddFakeCaptureSource(const VrFakeCaptureSource& source);
void VrRemoveFakeCaptureSources();
// For a clock the test drives: waits until every fake source that is
// capturing has given all the frames the clock has reached (whole 10-ms
// pieces) and waits for it to move on; false when that took 30 s.
bool VrWaitForFakeCapture();
// The sample the tone source gives at frame index n (every channel the same).
int16_t VrFakeToneSample(double frequency, double amplitude, DWORD rate, uint64_t n);
