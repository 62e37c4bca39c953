#pragma once
// What a game played, as SDL's disk audio driver wrote it: the raw 48 kHz mono
// float samples of the sound device, in the order the player would have heard
// them. A game's "audio-mark NAME" script command prints where in that file
// the sound of a script step begins.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class SoundRecording {
 public:
  static constexpr int kRate = 48000;

  // The samples of the file (none when it is missing).
  static SoundRecording Read(const std::filesystem::path& file);
  // Writes seconds of a sine wave at hz as raw samples (what a capture
  // device's disk driver reads from SDL_DISKAUDIOFILEIN).
  static void WriteTone(const std::filesystem::path& file, double hz, double seconds, float amplitude);

  size_t size() const { return samples_.size(); }
  static size_t Samples(double seconds) { return static_cast<size_t>(seconds * kRate); }

  // Over the samples [from, to), cut to the recording; 0 when that is empty.
  float Rms(size_t from, size_t to) const;
  float Peak(size_t from, size_t to) const;
  // The amplitude of a sine at hz in the n samples from `from` (a Hann-windowed
  // Fourier coefficient): a pure tone of amplitude A gives A.
  float ToneAmplitude(double hz, size_t from, size_t n) const;
  // The frequency between lowHz and highHz with the most energy in [from, to),
  // to a tenth of a hertz.
  double StrongestFrequency(size_t from, size_t to, double lowHz, double highHz) const;
  // The first sample at or after `from` from which the recording is silent (all
  // zero) to its end; size() when its last sample sounds.
  size_t SilentFrom(size_t from) const;

 private:
  std::vector<float> samples_;
};

// The "Audio mark NAME at sample N" lines of a game's output, by name.
std::map<std::string, size_t> AudioMarks(const std::string& output);

}  // namespace testing_support
