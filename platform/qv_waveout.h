// Our wave-out stand-in: the handheld's buffered audio output calls with their usual meanings.
// Headers queued with waveOutWrite play in order; each played one is marked done and reported
// to the callback function (WOM_DONE) on the output's own thread.
#pragma once

#include <cstdint>

#include "platform/qv_wintypes.h"

typedef uintptr_t DWORD_PTR;
typedef UINT MMRESULT;
struct QVWaveOut;
typedef QVWaveOut* HWAVEOUT;

enum : MMRESULT {
  MMSYSERR_NOERROR = 0,
  MMSYSERR_ERROR = 1,
  MMSYSERR_BADDEVICEID = 2,
  MMSYSERR_INVALHANDLE = 5,
  MMSYSERR_NODRIVER = 6,
  MMSYSERR_NOMEM = 7,
  MMSYSERR_INVALPARAM = 11,
  WAVERR_BADFORMAT = 32,
  WAVERR_STILLPLAYING = 33,
  WAVERR_UNPREPARED = 34,
};

enum : WORD { WAVE_FORMAT_PCM = 1 };

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

// dwFlags is shared with the output thread: read and change it with QVWaveHeaderFlags /
// the waveOut calls, never with a plain access while the header is queued.
struct WAVEHDR {
  char* lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};

enum : DWORD {
  WHDR_DONE = 0x01,
  WHDR_PREPARED = 0x02,
  WHDR_BEGINLOOP = 0x04,
  WHDR_ENDLOOP = 0x08,
  WHDR_INQUEUE = 0x10,
};

enum : DWORD { CALLBACK_NULL = 0x00000, CALLBACK_FUNCTION = 0x30000 };
enum : UINT { WOM_OPEN = 0x3BB, WOM_CLOSE = 0x3BC, WOM_DONE = 0x3BD };

typedef void (*QVWaveOutProc)(HWAVEOUT h, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

// The header's flags, read atomically (the output thread sets WHDR_DONE).
DWORD QVWaveHeaderFlags(const WAVEHDR* hdr);

UINT waveOutGetNumDevs();
// 16-bit PCM, mono or stereo, 1..65535 Hz; `callback` is a QVWaveOutProc with CALLBACK_FUNCTION.
MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT size);
MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* hdr, UINT size);
// Marks every queued header done and reports each (WOM_DONE) on the calling thread, with no
// internal lock held.
MMRESULT waveOutReset(HWAVEOUT h);
// Stops the output; when it returns, no callback for this handle runs or will run.
MMRESULT waveOutClose(HWAVEOUT h);
// Low word left, high word right, 0xFFFF full. A null handle means the first open output
// (or the value the next open output starts with).
MMRESULT waveOutGetVolume(HWAVEOUT h, DWORD* volume);
MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD volume);

// Which output the devices stand for.
enum QVWaveOutMode {
  QVWAVEOUT_AUTO,    // headless: the clock sink; sdl: SDL audio, then its dummy driver
  QVWAVEOUT_SDL,     // SDL audio (falling back to its dummy driver, which has a real thread)
  QVWAVEOUT_CLOCK,   // pulled on the headless virtual clock
  QVWAVEOUT_MANUAL,  // pulled only by QVWaveOutPump (tests)
  QVWAVEOUT_NONE,    // no device at all: waveOutGetNumDevs answers 0
};
void QVWaveOutSetMode(QVWaveOutMode mode);
QVWaveOutMode QVWaveOutGetMode();
// Plays `frames` frames of every open output in the pull modes (clock, manual), on the
// calling thread; answers the frames that came from queued buffers (the rest is silence).
uint32_t QVWaveOutPump(uint32_t frames);
// Tests: while on, everything the pull-mode outputs play is kept (samples interleaved);
// TakeCapture hands out and forgets up to maxSamples of it. Switching clears it.
void QVWaveOutTapCapture(bool on);
uint32_t QVWaveOutTakeCapture(int16_t* out, uint32_t maxSamples);
