// Feeds arbitrary bytes as a pronunciation clip: decoded alone through the
// memory source, then played by the worker over the instant null device
// after a second copy of itself (a bad clip after another one takes the
// worker's failure path with a buffer still handed out); a clip the decoder
// refuses is played only now and then. Nothing in a clip may read outside
// it, leak or leave the device open.
//
// Nearly every mutation of an Ogg page breaks its checksum, and a page with
// a wrong checksum is skipped before the decoder sees it: the mutator
// writes each whole page's checksum again, except now and then, so that
// mutated headers and packets reach the decoder.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/audio_playback.h"
#include "engine/mem_handle.h"
#include "platform/threads.h"
#include "platform/wave.h"
#include "toolkit/app_context.h"

namespace {

// Ogg's page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected,
// starting from 0, over the page with its checksum field as zeros.
uint32_t OggCrc(const uint8_t* page, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];
    crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF];
  }
  return crc;
}

// Every whole page that begins with the capture pattern gets its checksum
// (little-endian at byte 22) written again.
void RewritePageChecksums(uint8_t* data, size_t size) {
  constexpr size_t kHeader = 27;
  size_t at = 0;
  while (at + kHeader <= size) {
    if (std::memcmp(data + at, "OggS", 4) != 0) {
      ++at;
      continue;
    }
    const size_t segments = data[at + 26];
    if (at + kHeader + segments > size) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += data[at + kHeader + i];
    const size_t end = at + kHeader + segments + body;
    if (end > size) {
      ++at;
      continue;
    }
    const uint32_t crc = OggCrc(data + at, end - at);
    for (int i = 0; i < 4; ++i) data[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    at = end;
  }
}

// Threads of this process.
size_t ThreadCount() {
  size_t n = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

}  // namespace

// Tremor's own open of a seekable source loses its 4-byte list of serial
// numbers when a damaged header makes it fail (its ov_clear cannot reach
// it); nothing of this program is allocated inside the decoder.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisidec.so\n"; }

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  // One mutation in sixteen keeps a wrong checksum: the decoder's own
  // handling of a damaged page stays in reach.
  if (seed % 16 != 0) RewritePageChecksums(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // An exact-size copy, so that the sanitizer sees any read past the clip.
  std::vector<uint8_t> clip(data, data + size);
  std::vector<int16_t> samples;
  const int refused = DecodeAudioClip(clip.data(), static_cast<uint32_t>(clip.size()), 16000, &samples);
  // Most mutations leave a clip the decoder refuses, and the worker refuses
  // it the same way before it has opened the device; the worker's thread
  // costs more than the rest of an input, so only one refused clip in eight
  // (by its length, so that a finding replays) goes on to be played.
  if (refused && size % 8 != 0) return 0;

  static AppContext context{};
  SetWaveDeviceKind(WAVE_DEVICE_NULL);
  SetNullWaveConsumption(WAVE_NULL_INSTANT);
  ClearNullWaveRecord();
  AppContextPointer = &context;
  MemHandle* clips[2] = {NewMemHandleFromCopy(clip.data(), static_cast<uint32_t>(size)),
                         NewMemHandleFromCopy(clip.data(), static_cast<uint32_t>(size))};
  const uint32_t lengths[2] = {static_cast<uint32_t>(size), static_cast<uint32_t>(size)};
  const size_t threads = ThreadCount();
  StartAudio(clips, lengths, 2, 16000, true);
  if (ShutdownAudio(&context) != 1) std::abort();
  // The worker's handle is signalled before its thread has run its
  // thread-local destructors: the leak check after this input must not
  // meet that thread still ending (a second at most, should the input have
  // started a thread that stays).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (ThreadCount() > threads && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  if (GetNullWaveRecord().openDevices != 0) std::abort();
  FreeMemHandle(clips[0]);
  FreeMemHandle(clips[1]);
  AppContextPointer = nullptr;
  return 0;
}
