// Wave output: a device that plays a queue of PCM buffers in order and
// reports each finished buffer to the caller's function. Three devices
// stand behind these calls, chosen when a device is opened (see
// sound_device.h): the system's default ALSA output, a null device that
// plays in real time into nothing (or into a test sink), and none, where
// opening fails.
#pragma once

#include "platform/wave_format.h"

VR_DECLARE_HANDLE(HWAVEOUT);
typedef HWAVEOUT* LPHWAVEOUT;

#define WAVE_MAPPER ((UINT)-1)

#define CALLBACK_NULL 0x00000000u
#define CALLBACK_FUNCTION 0x00030000u

#define MM_WOM_OPEN 0x3BBu
#define MM_WOM_CLOSE 0x3BCu
#define MM_WOM_DONE 0x3BDu

#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_INQUEUE 0x00000010u

// One buffer of the queue.
struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
typedef WAVEHDR* LPWAVEHDR;

// Called on the device's own thread: MM_WOM_OPEN and MM_WOM_CLOSE (param1
// 0), MM_WOM_DONE with the finished header as param1, one per buffer, in
// the order the buffers were written.
typedef void (*LPWAVEOUTCALLBACK)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                  DWORD_PTR param2);

// 1 while an output device can be opened, 0 in the none mode.
UINT waveOutGetNumDevs();
// Opens the device for 8- or 16-bit PCM, 1 or 2 channels. MMSYSERR_NODRIVER
// when no device is there (none mode, or an ALSA device that does not open).
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
// WAVERR_STILLPLAYING while buffers are queued.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// WAVERR_STILLPLAYING for a queued buffer.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Queues a prepared buffer; playing starts with the first one.
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Stops at once: every queued buffer is finished (marked done and reported)
// and the position is 0 again before the call returns.
MMRESULT waveOutReset(HWAVEOUT device);
// The play head since the open or the last reset: what has been heard, not
// what has been queued. An unsupported unit is answered in bytes.
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);
