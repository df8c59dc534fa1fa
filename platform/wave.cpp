/*
 * Implements the waveOut calls over two kinds of device: an SDL audio device whose callback pulls
 * samples from the queue, or a null device that plays into a shared record instead of a speaker.
 * Each open device sits in a slot of a global table, and every call decodes its handle back to
 * that slot and holds the device's shared_ptr for the rest of the call. Queued headers are
 * consumed in one of four ways: by the SDL callback, at once inside waveOutWrite, by the clock (a
 * per-device thread and the virtual-clock hook) or by StepNullWaveDevice. Completion reports are
 * gathered while the device mutex is held and delivered only after it is released. When locks nest
 * they are taken in the order the global table, then a device, then the record.
 */
#include "platform/wave.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/lock_order.h"
#include "platform/message.h"
#include "platform/threads.h"
#include "platform/window_internal.h"

namespace {

using lock_order::Rank;

// One open device. Its mutex guards the queue, offset, volume, closed flag and clock fields
// against the SDL callback, the clock thread, the clock hook and callers on other threads.
struct Device {
  lock_order::Mutex<Rank::kWaveDevice> mutex;
  // A copy of the device's own handle, so reports can name it without a lookup.
  HWAVEOUT handle = nullptr;
  // Stays true unless an SDL device was opened; it decides whether calls and samples go into the
  // record.
  bool isNull = true;
  int consumption = WAVE_NULL_INSTANT;
  DWORD rate = 0;
  // Only the low word is used as the gain; the initial value gives full gain.
  DWORD volume = 0xFFFFFFFFu;
  // Caller-owned headers in play order; the front one is the one being played, and `offset` is
  // measured within it.
  std::deque<WAVEHDR*> queue;
  DWORD offset = 0;  // bytes of the front header already played
  DWORD callbackType = CALLBACK_NULL;
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;
  // Zero means no SDL device was opened.
  SDL_AudioDeviceID sdl = 0;
  // Set by waveOutClose while it holds both the global and the device mutex; the SDL callback, the
  // clock hook and the step function test it, because they may still hold the shared_ptr after the
  // slot was emptied.
  bool closed = false;
  // Clock consumption.
  DWORD lastTick = 0;
  DWORD remainder = 0;  // sample-milliseconds not yet played
  // Started only for a null device in clock mode; it is woken through stopCv and joined by
  // waveOutClose.
  std::thread clockThread;
  lock_order::CondVar stopCv;
  bool stop = false;
};

// A slot keeps its generation after the device is removed, and the next open bumps it, so an old
// handle to a reused slot fails the generation check.
struct Slot {
  std::shared_ptr<Device> device;
  WORD generation = 0;
};

// State shared by all devices, guarded by its own mutex.
struct Global {
  lock_order::Mutex<Rank::kWaveDevices> mutex;
  std::vector<Slot> slots;
  // kind and consumption are copied into each device at open, so changing them affects only later
  // opens.
  int kind = WAVE_DEVICE_AUTO;
  int consumption = WAVE_NULL_INSTANT;
  // The clock hook is added once, with the first null device, and is never removed.
  bool hookInstalled = false;
  // SDL audio is initialised at most once; a failure is cached in sdlReady and is not retried.
  bool sdlTried = false;
  bool sdlReady = false;
};

// Allocated once and never deleted, so the table stays valid for callbacks and threads that run
// during process exit.
Global& G() {
  static auto* g = new Global;
  return *g;
}

lock_order::Mutex<Rank::kWaveRecord>& RecordMutex() {
  static auto* m = new lock_order::Mutex<Rank::kWaveRecord>;
  return *m;
}
NullWaveRecord& Rec() {
  static auto* r = new NullWaveRecord;
  return *r;
}

// The record holds at most 2^24 samples and 2^16 call names; anything past these caps is dropped.
constexpr size_t kMaxRecordedSamples = size_t{1} << 24;
constexpr size_t kMaxRecordedCalls = 1 << 16;

// Records a call name for null devices only, within the call cap.
void Note(const Device& d, const char* call) {
  if (!d.isNull) return;
  std::lock_guard lk(RecordMutex());
  if (Rec().calls.size() < kMaxRecordedCalls) Rec().calls.push_back(call);
}

// Packs index+1 into the low 20 bits, puts the generation above them, shifts the result up by four
// and tags the low nibble with 8. For example, index 0 with generation 1 gives ((1<<20)|1)<<4|8 =
// 0x1000018. Because the index is stored plus one, a valid handle is never null.
HWAVEOUT Encode(size_t index, WORD generation) {
  auto v = ((static_cast<std::uintptr_t>(generation) << 20) | static_cast<std::uintptr_t>(index + 1)) << 4;
  return reinterpret_cast<HWAVEOUT>(v | 0x8);
}

// Reverses Encode: it rejects a wrong tag nibble, an index of zero or past the table, an empty
// slot and a generation mismatch. The returned shared_ptr keeps the device alive even if it is
// closed meanwhile; callers then test `closed`.
std::shared_ptr<Device> Lookup(HWAVEOUT h) {
  auto v = reinterpret_cast<std::uintptr_t>(h);
  if ((v & 0xF) != 0x8) return nullptr;
  v >>= 4;
  size_t index = v & 0xFFFFF;
  auto generation = static_cast<WORD>(v >> 20);
  std::lock_guard lk(G().mutex);
  if (index == 0 || index > G().slots.size()) return nullptr;
  Slot& s = G().slots[index - 1];
  if (!s.device || s.generation != generation) return nullptr;
  return s.device;
}

// Clears WHDR_INQUEUE and sets WHDR_DONE in one compare-exchange with release order, so a poller
// never sees both bits clear. The loop retries only when another bit changed underneath it, and it
// keeps every other flag.
void MarkDone(WAVEHDR* h) {
  std::atomic_ref<DWORD> flags(h->dwFlags);
  DWORD old = flags.load(std::memory_order_relaxed);
  while (!flags.compare_exchange_weak(old, (old & ~WHDR_INQUEUE) | WHDR_DONE, std::memory_order_release,
                                      std::memory_order_relaxed)) {
  }
}

// The general form of MarkDone: it sets `set` and clears `clear` in a single release store and
// keeps all other bits.
void SetFlags(WAVEHDR* h, DWORD set, DWORD clear) {
  std::atomic_ref<DWORD> flags(h->dwFlags);
  DWORD old = flags.load(std::memory_order_relaxed);
  while (!flags.compare_exchange_weak(old, (old & ~clear) | set, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

// A snapshot of the callback target taken under the device lock, so the report can be delivered
// after the lock is gone.
struct Report {
  DWORD type;
  DWORD_PTR callback;
  DWORD_PTR instance;
  HWAVEOUT handle;
  UINT msg;
  WAVEHDR* header;
};

// Called with no device lock held.
void Deliver(const std::vector<Report>& reports) {
  // Delivers reports in the order they were made. A function callback gets the header as param1; a
  // window or thread gets the handle as wParam and the header as lParam; an event is only set;
  // CALLBACK_NULL does nothing.
  for (const Report& r : reports) {
    switch (r.type) {
      case CALLBACK_FUNCTION:
        if (r.callback)
          reinterpret_cast<WAVEOUTPROC>(r.callback)(r.handle, r.msg, r.instance, reinterpret_cast<DWORD_PTR>(r.header), 0);
        break;
      case CALLBACK_WINDOW:
        PostMessageW(reinterpret_cast<HWND>(r.callback), r.msg, reinterpret_cast<WPARAM>(r.handle),
                     reinterpret_cast<LPARAM>(r.header));
        break;
      case CALLBACK_THREAD:
        PostThreadMessageW(static_cast<DWORD>(r.callback), r.msg, reinterpret_cast<WPARAM>(r.handle),
                           reinterpret_cast<LPARAM>(r.header));
        break;
      case CALLBACK_EVENT: SetEvent(reinterpret_cast<HANDLE>(r.callback)); break;
      default: break;
    }
  }
}

Report MakeReport(const Device& d, UINT msg, WAVEHDR* h) {
  return Report{d.callbackType, d.callback, d.instance, d.handle, msg, h};
}

// Device mutex held. Plays up to `samples` samples from the queue into `out`
// (may be null), with the volume applied; finished headers are reported.
DWORD Consume(Device& d, DWORD samples, std::int16_t* out, std::vector<Report>* reports) {
  // Plays whole 16-bit samples from the front header onward, across headers, until `samples` are
  // done or the queue runs dry, and returns how many it played. Each header that runs out is
  // popped, marked done and reported as WOM_DONE, in queue order.
  DWORD played = 0;
  DWORD gain = d.volume & 0xFFFF;
  std::vector<std::int16_t> recorded;
  while (played < samples && !d.queue.empty()) {
    WAVEHDR* h = d.queue.front();
    // The header's length in whole samples; an odd trailing byte is never played.
    DWORD total = h->dwBufferLength / 2;
    DWORD at = d.offset / 2;
    // Stops at whichever comes first, the request or the end of this header.
    DWORD n = std::min(samples - played, total - at);
    for (DWORD i = 0; i < n; ++i) {
      std::int16_t s;
      std::memcpy(&s, h->lpData + 2 * (at + i), 2);
      // The gain is v/65535 with truncation toward zero. For example, a volume low word of 0x8000
      // (32768) turns a sample of 1000 into 32768000/65535 = 500.
      auto v = static_cast<std::int16_t>(static_cast<std::int32_t>(s) * static_cast<std::int32_t>(gain) / 65535);
      if (out) out[played + i] = v;
      if (d.isNull) recorded.push_back(v);
    }
    played += n;
    d.offset += 2 * n;
    // The header is finished once the offset reaches its whole-sample length; the next header
    // starts from byte 0.
    if (d.offset / 2 >= total) {
      d.queue.pop_front();
      d.offset = 0;
      MarkDone(h);
      reports->push_back(MakeReport(d, WOM_DONE, h));
    }
  }
  // The record lock is taken once per call, after the loop, rather than once per sample.
  if (d.isNull && (!recorded.empty() || !reports->empty())) {
    std::lock_guard lk(RecordMutex());
    // A headless program may play for hours: the record keeps its first 16M samples.
    size_t room = kMaxRecordedSamples - std::min(kMaxRecordedSamples, Rec().pcm.size());
    Rec().pcm.insert(Rec().pcm.end(), recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(std::min(room, recorded.size())));
    // One "done" entry is added for each report in the vector, within the call cap.
    for (size_t i = 0; i < reports->size() && Rec().calls.size() < kMaxRecordedCalls; ++i) Rec().calls.push_back("done");
  }
  return played;
}

// Device mutex held.
void ConsumeByClock(Device& d, std::vector<Report>* reports) {
  // Elapsed time uses DWORD subtraction, so it stays right when the tick count wraps.
  DWORD now = GetTickCount();
  DWORD elapsed = now - d.lastTick;
  d.lastTick = now;
  // An empty queue drops the fraction carried over, so idle time is never paid out later.
  if (d.queue.empty()) {
    d.remainder = 0;
    return;
  }
  // Samples owed are rate × ms / 1000, and the remainder carries the fraction forward. For
  // example, 10 ms at 22050 Hz with no remainder gives 220500, so 220 samples play and 500 is
  // kept.
  std::uint64_t owed = static_cast<std::uint64_t>(elapsed) * d.rate + d.remainder;
  d.remainder = static_cast<DWORD>(owed % 1000);
  Consume(d, static_cast<DWORD>(std::min<std::uint64_t>(owed / 1000, 0xFFFFFFFFu)), nullptr, reports);
}

// Copies the open devices out under the global lock, so per-device work can then take each device
// mutex without holding the global one.
std::vector<std::shared_ptr<Device>> OpenDevices() {
  std::vector<std::shared_ptr<Device>> out;
  std::lock_guard lk(G().mutex);
  for (const Slot& s : G().slots)
    if (s.device) out.push_back(s.device);
  return out;
}

// The virtual clock moved: clock-driven null devices play what that time covers.
void ClockAdvanced(void*) {
  for (auto& d : OpenDevices()) {
    std::vector<Report> reports;
    {
      std::lock_guard lk(d->mutex);
      if (!d->isNull || d->consumption != WAVE_NULL_CLOCK || d->closed) continue;
      ConsumeByClock(*d, &reports);
    }
    Deliver(reports);
  }
}

// Wakes every millisecond, or at once when waveOutClose notifies stopCv. It holds the device mutex
// except while waiting and while delivering, so callbacks never run under the device lock.
void ClockLoop(Device* d) {
  std::unique_lock lk(d->mutex);
  while (!d->stop) {
    d->stopCv.wait_for(lk, std::chrono::milliseconds(1));
    if (d->stop) break;
    std::vector<Report> reports;
    ConsumeByClock(*d, &reports);
    if (!reports.empty()) {
      lk.unlock();
      Deliver(reports);
      lk.lock();
    }
  }
}

// SDL's pull callback. The buffer starts as silence, so anything the queue cannot fill plays as
// zeros. Only whole samples are copied, and an odd final byte is zeroed.
void SdlCallback(void* user, Uint8* stream, int len) {
  auto* d = static_cast<Device*>(user);
  auto samples = static_cast<DWORD>(len / 2);
  std::vector<std::int16_t> buffer(samples, 0);
  std::vector<Report> reports;
  {
    std::lock_guard lk(d->mutex);
    // A closed device plays silence until SDL stops calling.
    if (!d->closed) Consume(*d, samples, buffer.data(), &reports);
  }
  std::memcpy(stream, buffer.data(), static_cast<size_t>(len) & ~static_cast<size_t>(1));
  if (len & 1) stream[len - 1] = 0;
  Deliver(reports);
}

bool HeadlessEnvironment() {
  const char* b = std::getenv("SORVI_BACKEND");
  return b && std::strcmp(b, "headless") == 0;
}

// SDL keeps an error text for each thread that calls it and frees it only
// for the threads it made: every SDL audio call runs on the UI thread (the
// backend's), which holds SDL's state to the end, through the cross-thread
// call when another thread (the audio worker) opens or closes a device. No
// wave lock is held across it: the UI thread may want one meanwhile. A
// process without a UI thread calls SDL from the thread it is on.
LRESULT OnUiThread(const std::function<LRESULT()>& call) {
  // Runs the call on the backend thread through its queue when that thread exists and is not the
  // current thread. A thread ID of zero, or a thread with no queue, runs the call right here.
  const DWORD ui = wm::BackendThreadId();
  wm::ThreadQueue* q = nullptr;
  if (ui && ui != GetCurrentThreadId()) {
    wm::Lock lk(wm::S().mutex);
    q = wm::QueueOfThread(ui);
  }
  return q ? wm::RunOnThread(q, call) : call();
}

// SDL's audio started once, on the UI thread.
bool SdlAudioReady() {
  // The global mutex is held across the init call, so concurrent opens wait for the one attempt
  // and do not repeat it.
  std::lock_guard lk(G().mutex);
  if (!G().sdlTried) {
    G().sdlTried = true;
    G().sdlReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  return G().sdlReady;
}

// Asks for signed 16-bit mono at the device rate and does not check `have`. The device is unpaused
// at once, so the callback may run before waveOutOpen returns. `userdata` is the raw Device
// pointer; waveOutClose keeps its shared_ptr until after SDL_CloseAudioDevice.
SDL_AudioDeviceID OpenSdl(Device* d) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(d->rate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlCallback;
  want.userdata = d;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id) SDL_PauseAudioDevice(id, 0);
  return id;
}

// A null header, a size under 32 or a null data pointer makes the calling waveOut function return
// MMSYSERR_INVALPARAM.
bool CheckHeader(const WAVEHDR* h, UINT size) { return h && size >= 32 && h->lpData; }

}  // namespace

// The acquire load pairs with the release stores in MarkDone and SetFlags, so a poller that sees
// WHDR_DONE also sees what came before it.
DWORD WaveHeaderFlags(const WAVEHDR* header) {
  if (!header) return 0;
  return std::atomic_ref<DWORD>(const_cast<WAVEHDR*>(header)->dwFlags).load(std::memory_order_acquire);
}

UINT waveOutGetNumDevs() { return GetWaveDeviceKind() == WAVE_DEVICE_NONE ? 0 : 1; }

// The checks run in order: device ID, format, callback type, then device kind. WAVE_FORMAT_QUERY
// returns before `device` is looked at, so a query may pass null.
MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (!format) return MMSYSERR_INVALPARAM;
  if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels != 1 || format->wBitsPerSample != 16 ||
      format->nSamplesPerSec < 8000 || format->nSamplesPerSec > 48000)
    return WAVERR_BADFORMAT;
  DWORD type = flags & CALLBACK_TYPEMASK;
  if (type != CALLBACK_NULL && type != CALLBACK_WINDOW && type != CALLBACK_THREAD && type != CALLBACK_FUNCTION &&
      type != CALLBACK_EVENT)
    return MMSYSERR_INVALFLAG;
  int kind;
  int consumption;
  {
    std::lock_guard lk(G().mutex);
    kind = G().kind;
    consumption = G().consumption;
  }
  if (kind == WAVE_DEVICE_NONE) return MMSYSERR_NODRIVER;
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!device) return MMSYSERR_INVALPARAM;
  *device = nullptr;
  auto d = std::make_shared<Device>();
  d->rate = format->nSamplesPerSec;
  d->callbackType = type;
  d->callback = callback;
  d->instance = instance;
  d->consumption = consumption;
  // Under WAVE_DEVICE_AUTO, SDL is used unless the environment selects headless. An SDL init or
  // open that fails leaves sdl at 0, and the device becomes a null device.
  bool useSdl = kind == WAVE_DEVICE_SDL || (kind == WAVE_DEVICE_AUTO && !HeadlessEnvironment());
  if (useSdl)
    d->sdl =
        static_cast<SDL_AudioDeviceID>(OnUiThread([&]() -> LRESULT { return SdlAudioReady() ? OpenSdl(d.get()) : 0; }));
  d->isNull = d->sdl == 0;
  {
    std::lock_guard lk(G().mutex);
    auto& slots = G().slots;
    // Reuses the lowest empty slot and appends one only when all slots are full.
    size_t index = slots.size();
    for (size_t i = 0; i < slots.size(); ++i)
      if (!slots[i].device) {
        index = i;
        break;
      }
    if (index == slots.size()) slots.push_back(Slot{});
    Slot& s = slots[index];
    // The WORD generation wraps back to 0 after 65535 increments.
    s.generation = static_cast<WORD>(s.generation + 1);
    s.device = d;
    d->handle = Encode(index, s.generation);
    // Only null devices need the hook, because only they consume by the virtual clock.
    if (d->isNull && !G().hookInstalled) {
      G().hookInstalled = true;
      AddVirtualClockAdvanceHook(&ClockAdvanced, nullptr);
    }
  }
  if (d->isNull) {
    std::lock_guard lk(RecordMutex());
    Rec().rates.push_back(d->rate);
    Rec().calls.push_back("open");
    ++Rec().openDevices;
  }
  // lastTick is set before the thread starts, so the first tick measures from the open.
  if (d->isNull && d->consumption == WAVE_NULL_CLOCK) {
    d->lastTick = GetTickCount();
    d->clockThread = std::thread(&ClockLoop, d.get());
  }
  *device = d->handle;
  // WOM_OPEN is delivered before waveOutOpen returns, with no lock held.
  Deliver({MakeReport(*d, WOM_OPEN, nullptr)});
  return MMSYSERR_NOERROR;
}

// Decodes the handle under the global lock itself instead of calling Lookup, so the check and the
// emptying of the slot cannot be split by another open or close.
MMRESULT waveOutClose(HWAVEOUT device) {
  std::shared_ptr<Device> d;
  {
    std::lock_guard lk(G().mutex);
    auto v = reinterpret_cast<std::uintptr_t>(device);
    if ((v & 0xF) != 0x8) return MMSYSERR_INVALHANDLE;
    v >>= 4;
    size_t index = v & 0xFFFFF;
    if (index == 0 || index > G().slots.size()) return MMSYSERR_INVALHANDLE;
    Slot& s = G().slots[index - 1];
    if (!s.device || s.generation != static_cast<WORD>(v >> 20)) return MMSYSERR_INVALHANDLE;
    std::lock_guard dl(s.device->mutex);
    // A close fails while headers are queued; the caller must reset or wait first.
    if (!s.device->queue.empty()) return WAVERR_STILLPLAYING;
    s.device->closed = true;
    s.device->stop = true;
    s.device->stopCv.notify_all();
    // Moving the shared_ptr out empties the slot but keeps its generation, so the stale handle
    // fails from now on.
    d = std::move(s.device);
  }
  // Joined after both locks are released, because ClockLoop needs the device mutex to see `stop`.
  if (d->clockThread.joinable()) d->clockThread.join();
  if (d->sdl)
    OnUiThread([&]() -> LRESULT {
      SDL_CloseAudioDevice(d->sdl);
      return 0;
    });
  if (d->isNull) {
    std::lock_guard lk(RecordMutex());
    Rec().calls.push_back("close");
    --Rec().openDevices;
  }
  Deliver({MakeReport(*d, WOM_CLOSE, nullptr)});
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size) {
  auto d = Lookup(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!CheckHeader(header, size)) return MMSYSERR_INVALPARAM;
  std::lock_guard lk(d->mutex);
  if (d->closed) return MMSYSERR_INVALHANDLE;
  // Preparing a header again is allowed unless it is queued; WHDR_PREPARED is simply set again.
  if (WaveHeaderFlags(header) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  SetFlags(header, WHDR_PREPARED, 0);
  Note(*d, "prepare");
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size) {
  auto d = Lookup(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!CheckHeader(header, size)) return MMSYSERR_INVALPARAM;
  std::lock_guard lk(d->mutex);
  if (d->closed) return MMSYSERR_INVALHANDLE;
  if (WaveHeaderFlags(header) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  SetFlags(header, 0, WHDR_PREPARED);
  Note(*d, "unprepare");
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size) {
  auto d = Lookup(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!CheckHeader(header, size)) return MMSYSERR_INVALPARAM;
  std::vector<Report> reports;
  {
    std::lock_guard lk(d->mutex);
    if (d->closed) return MMSYSERR_INVALHANDLE;
    DWORD flags = WaveHeaderFlags(header);
    if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // When writing into an empty queue, the clock baseline restarts, so the time the device sat
    // idle is not owed as samples.
    if (d->queue.empty()) {
      d->lastTick = GetTickCount();
      d->remainder = 0;
    }
    // The header is placed at the back of the queue with WHDR_DONE cleared and WHDR_INQUEUE set in
    // one store.
    header->lpNext = nullptr;
    SetFlags(header, WHDR_INQUEUE, WHDR_DONE);
    d->queue.push_back(header);
    Note(*d, "write");
    // In instant mode the whole queue, not only this header, is played here, and its WOM_DONE
    // reports are delivered before waveOutWrite returns.
    if (d->isNull && d->consumption == WAVE_NULL_INSTANT) Consume(*d, 0xFFFFFFFFu, nullptr, &reports);
  }
  Deliver(reports);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
  auto d = Lookup(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::vector<Report> reports;
  {
    std::lock_guard lk(d->mutex);
    if (d->closed) return MMSYSERR_INVALHANDLE;
    Note(*d, "reset");
    // Headers are reported in queue order, with the one that was playing first, even if it was
    // only partly played.
    for (WAVEHDR* h : d->queue) {
      MarkDone(h);
      reports.push_back(MakeReport(*d, WOM_DONE, h));
    }
    d->queue.clear();
    d->offset = 0;
  }
  Deliver(reports);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) {
  auto d = Lookup(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard lk(d->mutex);
  if (d->closed) return MMSYSERR_INVALHANDLE;
  // The new volume applies from the next Consume, that is, the next SDL callback or null-device
  // step.
  d->volume = volume;
  if (d->isNull) {
    std::lock_guard rl(RecordMutex());
    Rec().volumes.push_back(volume);
    Rec().calls.push_back("volume");
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD* volume) {
  auto d = Lookup(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!volume) return MMSYSERR_INVALPARAM;
  std::lock_guard lk(d->mutex);
  if (d->closed) return MMSYSERR_INVALHANDLE;
  *volume = d->volume;
  return MMSYSERR_NOERROR;
}

void SetWaveDeviceKind(int kind) {
  std::lock_guard lk(G().mutex);
  G().kind = kind;
}

int GetWaveDeviceKind() {
  std::lock_guard lk(G().mutex);
  return G().kind;
}

void SetNullWaveConsumption(int mode) {
  std::lock_guard lk(G().mutex);
  G().consumption = mode;
}

// Only stepped null devices are played. The result is the largest count any one device played, so
// 0 means none of them had anything queued.
DWORD StepNullWaveDevice(DWORD samples) {
  DWORD most = 0;
  for (auto& d : OpenDevices()) {
    std::vector<Report> reports;
    DWORD played = 0;
    {
      std::lock_guard lk(d->mutex);
      if (!d->isNull || d->consumption != WAVE_NULL_STEPPED || d->closed) continue;
      played = Consume(*d, samples, nullptr, &reports);
    }
    most = std::max(most, played);
    Deliver(reports);
  }
  return most;
}

NullWaveRecord GetNullWaveRecord() {
  std::lock_guard lk(RecordMutex());
  return Rec();
}

// Keeps the open-device count, because devices still open stay open across the clear.
void ClearNullWaveRecord() {
  std::lock_guard lk(RecordMutex());
  int open = Rec().openDevices;
  Rec() = NullWaveRecord{};
  Rec().openDevices = open;
}
