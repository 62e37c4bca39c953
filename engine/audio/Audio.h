#pragma once
// The sound output of the process. Without a device (headless runs, tests) the
// audio system still mixes every frame, at the frame's real duration, and its
// levels can be read; OpenDevice starts an SDL2 playback device that the mixed
// blocks are pushed to.
//
//   engine::Audio::SetUseSoundDevices(true);  // window build, after the world exists
//   engine::Audio::OpenDevice();
//   ...
//   engine::Audio::CloseDevice();             // before SDL_Quit
//
// SDL chooses the devices: SDL_AUDIODRIVER names the driver (pulseaudio, alsa,
// disk...), AUDIODEV or the driver's own settings the device.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioMixer;

class Audio {
 public:
  static constexpr int kSampleRate = 48000;

  // Opens the default playback device (48 kHz mono float, a 10 ms buffer;
  // SDL converts for the hardware) and logs one line naming it. False, with one
  // warning line, when no device can be opened: the mixing goes on without one.
  static bool OpenDevice();
  static void CloseDevice();
  static bool deviceOpen();

  // Whether the game uses the machine's sound devices: the window build does
  // (playback, and the microphone of voice chat), headless runs and tests do
  // not. Off by default and after Reset.
  static void SetUseSoundDevices(bool use);
  static bool useSoundDevices();

  // The default playback (or capture) device as the log names it: its name
  // when SDL knows one, and SDL's driver. Needs SDL's audio started.
  static std::string DefaultDeviceName(bool capture);

  // The sample of the device's output where what is mixed next will sound:
  // what the device has taken so far and what waits for it. 0 without a device.
  static uint64_t OutputPosition();

  // Whether frames are mixed (and their levels measured) while no device is
  // open; on by default. A headless game turns it off: nobody listens there,
  // and the sources still move on exactly as they would.
  static void SetMixWithoutDevice(bool mix);
  static bool mixWithoutDevice();

  // The mixer whose groups sources without a mixer of their own send to.
  static void SetDefaultMixer(std::shared_ptr<AudioMixer> mixer);
  static std::shared_ptr<AudioMixer> defaultMixer();

  // Back to the start state: no device, no sound devices used, no default
  // mixer, mixing without a device, listener at full volume and not paused,
  // no cached clips or mixers (tests).
  static void Reset();

  // Used by the audio system: how many frames to mix now, given the frames the
  // frame's duration asks for (the device asks for what keeps it fed), and where
  // they go.
  static size_t FramesToMix(size_t framesOfThisFrame);
  static void Submit(const float* samples, size_t frames);
  // The silence the device has played since the last call for want of mixed
  // sound (a frame that came late): live streams skip that time
  // (AudioSource::SkipLateStream).
  static size_t TakeStarvedFrames();
};

}  // namespace engine
