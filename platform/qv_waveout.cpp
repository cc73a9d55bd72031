// The wave-out stand-in on SDL audio (its callback thread plays the queued headers) or on a
// null sink pulled by the headless virtual clock, so headless runs stay deterministic.
#include "platform/qv_waveout.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qv_platform.h"

// Plays 16-bit PCM from caller-owned headers queued by waveOutWrite, and hands each one back
// through WOM_DONE once it is used up or reset. Sound leaves a device by one of two routes that
// both end in Consume: the SDL callback thread, or PullFrames, driven by the virtual clock or
// QVWaveOutPump. The route is fixed when the device opens. Headers must be prepared before they
// are written, and the queue must be empty before the device closes. g_openMutex guards the list
// of open devices, and g_captureMutex the recorded samples.
struct QVWaveOut {
  WAVEFORMATEX format{};
  QVWaveOutProc proc = nullptr;
  DWORD_PTR instance = 0;
  bool pull = false;  // clock or manual sink
  bool onClock = false;
  SDL_AudioDeviceID sdlDevice = 0;
  std::mutex queueMutex;  // guards queue and headOffset; never held across a callback
  std::deque<WAVEHDR*> queue;
  size_t headOffset = 0;
  std::atomic<DWORD> volume{0xFFFFFFFFu};
  uint64_t clockStartMs = 0;
  uint64_t framesPulled = 0;
};

namespace {

std::mutex g_openMutex;
std::vector<QVWaveOut*> g_open;
std::atomic<int> g_mode{QVWAVEOUT_AUTO};
std::atomic<DWORD> g_defaultVolume{0xFFFFFFFFu};
std::mutex g_captureMutex;
bool g_capture = false;
std::vector<int16_t> g_captured;
bool g_sdlAudioOurs = false;

// The clock sink plays at most this much per clock move: a headless run may jump the clock by
// minutes when idle, and the sound of such a jump is heard by no one.
const uint64_t kMaxPullMs = 2000;

// Sets and clears bits in one atomic step, because a caller may poll the flags while the audio
// thread changes them. A header going from queued to done is never seen with both bits or neither.
// A failed exchange refreshes old and tries again.
void SetFlags(WAVEHDR* hdr, DWORD set, DWORD clear) {
  std::atomic_ref<DWORD> f(hdr->dwFlags);
  DWORD old = f.load();
  while (!f.compare_exchange_weak(old, (old & ~clear) | set)) {}
}

bool IsHeadlessBackend() { return QVPlatformIsHeadless() != 0; }

QVWaveOutMode EffectiveMode() {
  QVWaveOutMode m = QVWaveOutMode(g_mode.load());
  if (m == QVWAVEOUT_AUTO) m = IsHeadlessBackend() ? QVWAVEOUT_CLOCK : QVWAVEOUT_SDL;
  return m;
}

// Copies queued audio into `out` (bytes), silence where the queue runs dry, and collects the
// headers that finished. Volume is applied per channel.
void Consume(QVWaveOut* w, uint8_t* out, size_t bytes, std::vector<WAVEHDR*>* done, size_t* fromQueue) {
  size_t filled = 0;
  {
    std::lock_guard<std::mutex> hold(w->queueMutex);
    // One call may finish several short headers or use part of a long one. With 4096 bytes wanted
    // and two headers of 3000, the first finishes and the second stays in front with headOffset
    // 1096. A header of length zero is popped at once.
    while (filled < bytes && !w->queue.empty()) {
      WAVEHDR* h = w->queue.front();
      size_t avail = h->dwBufferLength > w->headOffset ? h->dwBufferLength - w->headOffset : 0;
      size_t n = std::min(avail, bytes - filled);
      if (n) std::memcpy(out + filled, h->lpData + w->headOffset, n);
      filled += n;
      w->headOffset += n;
      if (w->headOffset >= h->dwBufferLength) {
        w->queue.pop_front();
        w->headOffset = 0;
        SetFlags(h, WHDR_DONE, WHDR_INQUEUE);
        done->push_back(h);
      }
    }
  }
  if (filled < bytes) std::memset(out + filled, 0, bytes - filled);
  if (fromQueue) *fromQueue = filled;
  DWORD vol = w->volume.load();
  if (vol != 0xFFFFFFFFu) {
    int16_t* s = reinterpret_cast<int16_t*>(out);
    size_t count = bytes / 2;
    // The low word is the left or mono gain, the high word the right. Adding 1 makes 0xFFFF a
    // factor of 65536, exactly 1 after the shift; 0x8000 takes a sample of 10000 to 5000. Even
    // -32768 * 65536 fits in int32_t.
    int32_t left = int32_t(vol & 0xFFFF) + 1, right = int32_t(vol >> 16) + 1;
    bool stereo = w->format.nChannels == 2;
    for (size_t i = 0; i < count; ++i) {
      int32_t g = (stereo && (i & 1)) ? right : left;
      s[i] = int16_t((int32_t(s[i]) * g) >> 16);
    }
  }
}

// Runs with queueMutex released: the callback may queue its next buffer with waveOutWrite, which
// takes that mutex and would otherwise deadlock.
void Report(QVWaveOut* w, const std::vector<WAVEHDR*>& done) {
  if (w->proc == nullptr) return;
  for (WAVEHDR* h : done) w->proc(w, WOM_DONE, w->instance, DWORD_PTR(h), 0);
}

void SdlCallback(void* user, Uint8* stream, int len) {
  QVWaveOut* w = static_cast<QVWaveOut*>(user);
  std::vector<WAVEHDR*> done;
  Consume(w, stream, size_t(len), &done, nullptr);
  Report(w, done);
}

// Reports finished headers after each block, so a buffer queued by the callback is heard in the
// next block of the same pull: 2500 frames run as 1024, 1024 and 452. The result leaves out the
// silence.
uint32_t PullFrames(QVWaveOut* w, uint64_t frames) {
  const size_t frameBytes = w->format.nBlockAlign;
  std::vector<uint8_t> scratch(1024 * frameBytes);
  uint64_t fromQueueFrames = 0;
  while (frames > 0) {
    size_t n = size_t(std::min<uint64_t>(frames, 1024));
    std::vector<WAVEHDR*> done;
    size_t fromQueue = 0;
    Consume(w, scratch.data(), n * frameBytes, &done, &fromQueue);
    fromQueueFrames += fromQueue / frameBytes;
    {
      // Recorded after the volume is applied and with silence included; SDL playback does not pass
      // through here.
      std::lock_guard<std::mutex> hold(g_captureMutex);
      if (g_capture) {
        const int16_t* s = reinterpret_cast<const int16_t*>(scratch.data());
        g_captured.insert(g_captured.end(), s, s + n * frameBytes / 2);
      }
    }
    w->framesPulled += n;
    frames -= n;
    Report(w, done);
  }
  return uint32_t(fromQueueFrames);
}

void ClockListener(void* user, uint64_t nowMs) {
  QVWaveOut* w = static_cast<QVWaveOut*>(user);
  if (nowMs < w->clockStartMs) return;
  // Counted from the opening time, not per move, so fractions of a frame are not lost: at 11025
  // Hz, 1 ms gives 11 frames, but 40 ms gives exactly 441.
  uint64_t target = (nowMs - w->clockStartMs) * w->format.nSamplesPerSec / 1000;
  if (target <= w->framesPulled) return;
  uint64_t cap = kMaxPullMs * w->format.nSamplesPerSec / 1000;
  // Skipped time counts as pulled, but the queue is untouched. At 22050 Hz a first jump of 60 s
  // gives target 1323000 and cap 44100, so framesPulled moves to 1278900 and 44100 frames play.
  if (target - w->framesPulled > cap) w->framesPulled = target - cap;
  PullFrames(w, target - w->framesPulled);
}

// Opens SDL audio for the format; on a machine whose real driver fails (no sound card) the
// dummy driver still runs a real callback thread.
SDL_AudioDeviceID OpenSdl(QVWaveOut* w) {
  SDL_AudioSpec want{};
  want.freq = int(w->format.nSamplesPerSec);
  want.format = AUDIO_S16LSB;
  want.channels = Uint8(w->format.nChannels);
  want.samples = 1024;
  want.callback = SdlCallback;
  want.userdata = w;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (attempt == 0) {
          SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
          continue;
        }
        return 0;
      }
      g_sdlAudioOurs = true;
    }
    SDL_AudioSpec have{};
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev != 0) return dev;
    if (attempt == 0) {
      const char* driver = SDL_GetCurrentAudioDriver();
      if (driver && std::string(driver) == "dummy") return 0;
      if (g_sdlAudioOurs) {
        // SDL chooses its driver when the audio subsystem starts, so it has to stop before the
        // dummy setting can take effect.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_sdlAudioOurs = false;
      }
      SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
  }
  return 0;
}

bool IsOpen(QVWaveOut* w) {
  std::lock_guard<std::mutex> hold(g_openMutex);
  return std::find(g_open.begin(), g_open.end(), w) != g_open.end();
}

}  // namespace

DWORD QVWaveHeaderFlags(const WAVEHDR* hdr) {
  return std::atomic_ref<DWORD>(const_cast<WAVEHDR*>(hdr)->dwFlags).load();
}

void QVWaveOutSetMode(QVWaveOutMode mode) { g_mode.store(mode); }
QVWaveOutMode QVWaveOutGetMode() { return QVWaveOutMode(g_mode.load()); }

UINT waveOutGetNumDevs() { return EffectiveMode() == QVWAVEOUT_NONE ? 0 : 1; }

MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  if (out) *out = nullptr;
  if (out == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  if (deviceId >= waveOutGetNumDevs()) return MMSYSERR_BADDEVICEID;
  // Consume scales the data as int16_t samples and PullFrames divides by nBlockAlign, so other
  // layouts must stop here. Mono needs nBlockAlign 2, stereo 4.
  if (format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16 ||
      (format->nChannels != 1 && format->nChannels != 2) || format->nSamplesPerSec == 0 ||
      format->nSamplesPerSec > 65535 || format->nBlockAlign != format->nChannels * 2)
    return WAVERR_BADFORMAT;
  QVWaveOut* w = new QVWaveOut;
  w->format = *format;
  if ((flags & CALLBACK_FUNCTION) == CALLBACK_FUNCTION) {
    w->proc = reinterpret_cast<QVWaveOutProc>(callback);
    w->instance = instance;
  }
  w->volume.store(g_defaultVolume.load());
  QVWaveOutMode mode = EffectiveMode();
  if (mode == QVWAVEOUT_SDL) {
    w->sdlDevice = OpenSdl(w);
    if (w->sdlDevice == 0) {
      delete w;
      return MMSYSERR_NODRIVER;
    }
  } else {
    w->pull = true;
    if (mode == QVWAVEOUT_CLOCK) {
      w->onClock = true;
      w->clockStartMs = QVPlatformTickMs();
      QVPlatformAddClockListener(ClockListener, w);
    }
  }
  {
    std::lock_guard<std::mutex> hold(g_openMutex);
    g_open.push_back(w);
  }
  *out = w;
  // The handle is already stored and an SDL device is still paused, so its WOM_OPEN comes before
  // any WOM_DONE.
  if (w->proc) w->proc(w, WOM_OPEN, w->instance, 0, 0);
  if (w->sdlDevice) SDL_PauseAudioDevice(w->sdlDevice, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT size) {
  if (h == nullptr) return MMSYSERR_INVALHANDLE;
  if (hdr == nullptr || size < sizeof(WAVEHDR) || hdr->lpData == nullptr) return MMSYSERR_INVALPARAM;
  SetFlags(hdr, WHDR_PREPARED, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT size) {
  if (h == nullptr) return MMSYSERR_INVALHANDLE;
  if (hdr == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // The queue still points at the header and its data.
  if (QVWaveHeaderFlags(hdr) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  SetFlags(hdr, 0, WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* hdr, UINT size) {
  if (h == nullptr) return MMSYSERR_INVALHANDLE;
  if (hdr == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  DWORD f = QVWaveHeaderFlags(hdr);
  if (!(f & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (f & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  std::lock_guard<std::mutex> hold(h->queueMutex);
  // Only the pointer is queued, so header and data must stay in place until WHDR_DONE is set.
  // Changing the flags under queueMutex keeps the audio thread from finishing the header before it
  // is marked as queued.
  SetFlags(hdr, WHDR_INQUEUE, WHDR_DONE);
  h->queue.push_back(hdr);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT h) {
  if (h == nullptr) return MMSYSERR_INVALHANDLE;
  std::vector<WAVEHDR*> done;
  {
    std::lock_guard<std::mutex> hold(h->queueMutex);
    for (WAVEHDR* hdr : h->queue) {
      SetFlags(hdr, WHDR_DONE, WHDR_INQUEUE);
      done.push_back(hdr);
    }
    h->queue.clear();
    h->headOffset = 0;
  }
  // Dropped headers are reported like played ones, in queue order. The device stays open and gives
  // silence until the next write.
  Report(h, done);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT h) {
  if (h == nullptr || !IsOpen(h)) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> hold(h->queueMutex);
    // Nothing is torn down yet, so the caller can call waveOutReset and close again.
    if (!h->queue.empty()) return WAVERR_STILLPLAYING;
  }
  // SDL waits for a callback in progress before it returns.
  if (h->sdlDevice) SDL_CloseAudioDevice(h->sdlDevice);
  if (h->onClock) QVPlatformRemoveClockListener(ClockListener, h);
  {
    std::lock_guard<std::mutex> hold(g_openMutex);
    g_open.erase(std::remove(g_open.begin(), g_open.end(), h), g_open.end());
  }
  // Comes after both sound sources have stopped, so this is the last message before the device is
  // deleted.
  if (h->proc) h->proc(h, WOM_CLOSE, h->instance, 0, 0);
  delete h;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT h, DWORD* volume) {
  if (volume == nullptr) return MMSYSERR_INVALPARAM;
  if (h == nullptr) {
    // Without a handle, the answer is the volume of the device opened longest ago, or the default
    // for new devices when none is open.
    std::lock_guard<std::mutex> hold(g_openMutex);
    *volume = g_open.empty() ? g_defaultVolume.load() : g_open.front()->volume.load();
    return MMSYSERR_NOERROR;
  }
  if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
  *volume = h->volume.load();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD volume) {
  if (h == nullptr) {
    std::lock_guard<std::mutex> hold(g_openMutex);
    g_defaultVolume.store(volume);
    // The lock keeps these devices alive: waveOutClose takes a device off the list under it before
    // deleting.
    for (QVWaveOut* w : g_open) w->volume.store(volume);
    return MMSYSERR_NOERROR;
  }
  if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
  h->volume.store(volume);
  return MMSYSERR_NOERROR;
}

uint32_t QVWaveOutPump(uint32_t frames) {
  // Pulls from a copy of the list, because PullFrames runs callbacks, and one that asks for the
  // volume would lock g_openMutex again.
  std::vector<QVWaveOut*> outs;
  {
    std::lock_guard<std::mutex> hold(g_openMutex);
    for (QVWaveOut* w : g_open)
      if (w->pull) outs.push_back(w);
  }
  uint32_t played = 0;
  for (QVWaveOut* w : outs) played += PullFrames(w, frames);
  return played;
}

void QVWaveOutTapCapture(bool on) {
  std::lock_guard<std::mutex> hold(g_captureMutex);
  g_capture = on;
  // Cleared when turned off too, so take the samples first.
  g_captured.clear();
}

uint32_t QVWaveOutTakeCapture(int16_t* out, uint32_t maxSamples) {
  std::lock_guard<std::mutex> hold(g_captureMutex);
  uint32_t n = uint32_t(std::min<size_t>(maxSamples, g_captured.size()));
  // Counts samples, not frames: a stereo frame uses two. With out null the samples are still
  // removed.
  if (n && out) std::memcpy(out, g_captured.data(), n * sizeof(int16_t));
  g_captured.erase(g_captured.begin(), g_captured.begin() + n);
  return n;
}
