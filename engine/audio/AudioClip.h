#pragma once
// Sound data: mono float samples at 48 kHz with a name. Clips are generated from
// small description documents, assets/sounds/<name>.json, such as
//   {"wave": "sine", "frequency": 440, "duration": 0.2, "volume": 0.5}
// or a sequence of such tones: {"notes": [{...}, {...}]}. Template fields name a
// clip by that path ("footstep", "ui/click").

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Reflection.h"

namespace engine {

class AudioClip {
 public:
  static constexpr int kSampleRate = 48000;

  // One generated tone or noise burst.
  struct Tone {
    std::string wave = "sine";  // "sine", "square", "triangle", "saw", "noise"
    float frequency = 440;      // Hz at the start
    float frequencyEnd = -1;    // Hz at the end (a sweep); below 0: the start frequency
    float duration = 0.2f;      // seconds
    float volume = 0.5f;        // peak amplitude, 0..1
    float attack = 0.005f;      // seconds of linear fade-in
    float release = 0.02f;      // seconds of linear fade-out at the end
    float decay = 0;            // exponential fade, per second (0 = none)
    unsigned seed = 1;          // noise source
  };

  // A clip of ready samples.
  AudioClip(std::string name, std::vector<float> samples);
  // A clip of valid tones (see Validate), synthesised tone by tone as its
  // samples are first needed: a clip that is loaded but never heard costs no
  // synthesis, and a long tune starts at once.
  AudioClip(std::string name, std::vector<Tone> tones);

  const std::string& name() const { return name_; }
  // All the samples (any thread).
  const std::vector<float>& data() const;
  // The samples with at least the first `count` of them made (any thread);
  // the pointer stays the same while the clip lives.
  const float* SamplesUpTo(size_t count) const;
  size_t samples() const { return sampleCount_; }
  int frequency() const { return kSampleRate; }
  float length() const { return static_cast<float>(sampleCount_) / kSampleRate; }

  // False (and the reason) when the tone is not valid.
  static bool Validate(const Tone& tone, std::string* error = nullptr);
  // How many samples a tone gives.
  static size_t SampleCount(const Tone& tone);
  // Appends a tone's samples; false (and the reason) when the tone is not valid.
  static bool Render(const Tone& tone, std::vector<float>& out, std::string* error = nullptr);
  static std::shared_ptr<AudioClip> Generate(std::string name, const Tone& tone);
  // A clip from a description document (one tone or {"notes": [...]}); null and
  // the reason when it is not valid.
  static std::shared_ptr<AudioClip> FromDescription(std::string name, const Json& description, std::string* error);
  // The clip of assets/sounds/<path>.json, generated once and kept; logs an error
  // and gives null when the path is unsafe or the document is missing or damaged.
  static std::shared_ptr<AudioClip> Load(std::string_view path);
  static void ClearCache();

 private:
  std::string name_;
  size_t sampleCount_ = 0;
  std::vector<Tone> tones_;
  mutable std::mutex synthesis_;
  mutable size_t tonesMade_ = 0;       // tones_ before this one are in samples_
  mutable std::vector<float> samples_;  // reserved whole, so it never moves
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// A clip field is written as its sound path; null (or absent) means no clip.
template <>
struct FieldIO<std::shared_ptr<AudioClip>> {
  static void Read(const Json& j, std::shared_ptr<AudioClip>& v, LoadContext&);
};

}  // namespace engine
