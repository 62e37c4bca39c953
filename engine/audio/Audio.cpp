/*
 * Carries mixed sound from the main thread to SDL's playback callback through a lock-free ring,
 * and holds the process-wide audio settings. FramesToMix tells the mixing side how much to produce
 * and Submit puts the result in the ring; Pull empties it on the device's thread, counting what it
 * took and what it had to replace with silence. Those counts feed OutputPosition and
 * TakeStarvedFrames. The ring must exist before the callback can run and outlive its last call,
 * which fixes the order of steps in OpenDevice and CloseDevice.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/Log.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"

namespace engine {

namespace {

// One writer (the main thread's mixer) and one reader (the device's thread).
class SampleRing {
 public:
  explicit SampleRing(size_t capacity) : buffer_(capacity) {}

  // Both counters only grow and are reduced to a slot by the modulo at each access, so their
  // difference is the number of waiting samples, and a full ring is distinct from an empty one.
  size_t available() const { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire); }

  size_t Write(const float* data, size_t n) {
    size_t head = head_.load(std::memory_order_relaxed);
    size_t tail = tail_.load(std::memory_order_acquire);
    // What does not fit is dropped, never written over unread samples. With 24000 slots, head
    // 30000 and tail 8000, 22000 samples wait, so a write of 2400 stores 2000.
    n = std::min(n, buffer_.size() - (head - tail));
    for (size_t i = 0; i < n; ++i) buffer_[(head + i) % buffer_.size()] = data[i];
    // Published only after the copy: the release store pairs with the acquire load in Read, so the
    // reader never sees a count that covers unwritten slots.
    head_.store(head + n, std::memory_order_release);
    return n;
  }

  size_t Read(float* out, size_t n) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    size_t head = head_.load(std::memory_order_acquire);
    n = std::min(n, head - tail);
    for (size_t i = 0; i < n; ++i) out[i] = buffer_[(tail + i) % buffer_.size()];
    // Hands the slots back to the writer, so it must follow the copy out of them.
    tail_.store(tail + n, std::memory_order_release);
    return n;
  }

 private:
  std::vector<float> buffer_;
  std::atomic<size_t> head_{0};
  std::atomic<size_t> tail_{0};
};

// Mixed sound kept ahead of the device: at least 50 ms, and more while frames
// come slower, so that the device is fed until the next frame mixes again.
constexpr size_t kTargetFill = Audio::kSampleRate / 20;  // 50 ms
// 12000 samples, a quarter of a second. It stays below the ring size, so a block of the size
// FramesToMix asks for fits whole.
constexpr size_t kMaxAhead = Audio::kSampleRate / 4;
constexpr size_t kRingSize = Audio::kSampleRate / 2;

struct Device {
  SDL_AudioDeviceID id = 0;
  std::unique_ptr<SampleRing> ring;
  std::atomic<uint64_t> taken{0};    // samples the device has pulled, silence included
  std::atomic<uint64_t> starved{0};  // of them, silence played for want of mixed sound
  double ahead = kTargetFill;        // what to keep ahead now (main thread)
};

Device& TheDevice() {
  static Device d;
  return d;
}

std::atomic<bool> gMixWithoutDevice{true};
std::atomic<bool> gUseSoundDevices{false};
constexpr int kDeviceBufferSamples = 480;  // 10 ms

std::mutex& MixerMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<AudioMixer>& DefaultMixer() {
  static std::shared_ptr<AudioMixer> m;
  return m;
}

// Runs on SDL's audio thread, so it touches just the ring and the atomic counters. The format is
// mono float, which makes one frame one sample of four bytes: a len of 1920 is 480 frames.
void SDLCALL Pull(void* user, Uint8* stream, int len) {
  auto* device = static_cast<Device*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  size_t frames = static_cast<size_t>(len) / sizeof(float);
  size_t got = device->ring->Read(out, frames);
  // Underrun: silence rather than stale sound.
  std::memset(out + got, 0, (frames - got) * sizeof(float));
  if (got < frames) device->starved.fetch_add(frames - got, std::memory_order_relaxed);
  device->taken.fetch_add(frames, std::memory_order_release);
}

}  // namespace

bool Audio::OpenDevice() {
  Device& d = TheDevice();
  if (d.id) return true;
  const char* silent = "; the game goes on without sound";
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("No sound device: ") + SDL_GetError() + silent);
    return false;
  }
  // Ring and counters are set up before the device opens, because Pull uses them as soon as it is
  // called.
  d.ring = std::make_unique<SampleRing>(kRingSize);
  d.taken = 0;
  d.starved = 0;
  d.ahead = kTargetFill;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kDeviceBufferSamples;
  want.callback = Pull;
  want.userdata = &d;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts our format to the hardware's.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    Log::Warning("The sound device " + DefaultDeviceName(false) + " cannot open: " + SDL_GetError() + silent);
    d.ring.reset();
    // Undoes the SDL_InitSubSystem above; SDL counts these calls, so each successful start needs
    // one matching quit.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  d.id = id;
  // SDL opens devices paused; this starts the callbacks.
  SDL_PauseAudioDevice(id, 0);
  Log::Info("Sound device open: " + DefaultDeviceName(false) + ", " + std::to_string(have.freq) + " Hz, " +
            std::to_string(have.samples) + "-sample buffer");
  return true;
}

void Audio::CloseDevice() {
  Device& d = TheDevice();
  if (!d.id) return;
  SDL_CloseAudioDevice(d.id);  // the callback has stopped when this returns
  d.id = 0;
  d.ring.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::deviceOpen() { return TheDevice().id != 0; }

void Audio::SetUseSoundDevices(bool use) { gUseSoundDevices = use; }
bool Audio::useSoundDevices() { return gUseSoundDevices; }

std::string Audio::DefaultDeviceName(bool capture) {
  const char* driver = SDL_GetCurrentAudioDriver();
  std::string name;
  char* known = nullptr;
  SDL_AudioSpec spec{};
  // SDL allocates the name, so it is copied and then released with SDL_free. If this and the
  // single-device lookup both give nothing, a generic name is used.
  if (SDL_GetDefaultAudioInfo(&known, &spec, capture ? 1 : 0) == 0 && known) {
    name = known;
    SDL_free(known);
  } else if (SDL_GetNumAudioDevices(capture ? 1 : 0) == 1) {
    // The one device there is (SDL lists nothing it cannot name).
    if (const char* only = SDL_GetAudioDeviceName(0, capture ? 1 : 0)) name = only;
  }
  if (name.empty()) name = capture ? "default capture device" : "default output device";
  return "\"" + name + "\" (" + (driver ? driver : "no") + " driver)";
}

uint64_t Audio::OutputPosition() {
  Device& d = TheDevice();
  if (!d.id) return 0;
  // With 48000 samples taken and 2400 waiting, the next mixed sample sounds at 50400. Silence
  // played in underruns counts as taken, so the position keeps pace with the device's clock.
  return d.taken.load(std::memory_order_acquire) + d.ring->available();
}

void Audio::SetMixWithoutDevice(bool mix) { gMixWithoutDevice = mix; }
bool Audio::mixWithoutDevice() { return gMixWithoutDevice; }

void Audio::SetDefaultMixer(std::shared_ptr<AudioMixer> mixer) {
  std::lock_guard lock(MixerMutex());
  DefaultMixer() = std::move(mixer);
}

// Returns an owning copy made under the lock, so the caller's mixer stays alive even if another
// one is set meanwhile.
std::shared_ptr<AudioMixer> Audio::defaultMixer() {
  std::lock_guard lock(MixerMutex());
  return DefaultMixer();
}

void Audio::Reset() {
  CloseDevice();
  SetUseSoundDevices(false);
  SetDefaultMixer(nullptr);
  SetMixWithoutDevice(true);
  AudioListener::volume = 1;
  AudioListener::pause = false;
  AudioClip::ClearCache();
  AudioMixer::ClearCache();
}

size_t Audio::FramesToMix(size_t framesOfThisFrame) {
  Device& d = TheDevice();
  if (!d.id) return framesOfThisFrame;
  // A quarter more than this frame took, falling back slowly (over some 100
  // frames) once frames are quick again.
  double slow = 1.25 * static_cast<double>(framesOfThisFrame);
  // A 100 ms frame (4800 samples) raises the target to 6000; the next quick frame lowers it to
  // 5940, and so on down to 2400. A usual 800-sample frame asks for 1000 and is lifted to that
  // minimum.
  d.ahead = std::clamp(std::max(slow, d.ahead * 0.99), static_cast<double>(kTargetFill), static_cast<double>(kMaxAhead));
  size_t target = static_cast<size_t>(d.ahead);
  size_t have = d.ring->available();
  // Only the gap is mixed: with a target of 6000 and 1500 waiting, 4500 frames.
  return have >= target ? 0 : target - have;
}

size_t Audio::TakeStarvedFrames() {
  Device& d = TheDevice();
  // Reading and zeroing are one atomic step, so silence that the callback counts at the same
  // moment is kept for the next call.
  return d.id ? static_cast<size_t>(d.starved.exchange(0, std::memory_order_relaxed)) : 0;
}

void Audio::Submit(const float* samples, size_t frames) {
  Device& d = TheDevice();
  if (d.id) d.ring->Write(samples, frames);
}

}  // namespace engine
