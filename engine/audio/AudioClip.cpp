/*
 * Turns JSON tone descriptions into playable samples. FromDescription reads and validates the
 * tones, the constructor only adds up their lengths and reserves the whole buffer, and SamplesUpTo
 * later synthesises as many tones as a reader needs. Load puts a cache by path in front of this.
 * Two locks are involved: one for the shared cache, and one in each clip for its synthesis.
 * Parsing helpers report bad input by throwing, and FromDescription turns that into null and a
 * reason.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

namespace {

constexpr float kMaxDuration = 120;  // seconds per tone; a longer one is a damaged file
constexpr size_t kMaxNotes = 4096;

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> cache;
  return cache;
}

enum class WaveKind { Sine, Square, Triangle, Saw, Noise, Silence, Unknown };

// Names must match exactly, including case. Anything else becomes Unknown, which Validate refuses.
WaveKind KindOf(const std::string& w) {
  if (w == "sine") return WaveKind::Sine;
  if (w == "square") return WaveKind::Square;
  if (w == "triangle") return WaveKind::Triangle;
  if (w == "saw") return WaveKind::Saw;
  if (w == "noise") return WaveKind::Noise;
  if (w == "silence") return WaveKind::Silence;
  return WaveKind::Unknown;
}

// The phase counts cycles, not radians, and only its fraction matters. The triangle, for example,
// gives -1 at 0, 0 at 0.25, 1 at 0.5 and 0 at 0.75. `noise` is the generator's state, advanced by
// noise waves alone.
float Wave(WaveKind wave, double phase, uint32_t& noise) {
  double frac = phase - std::floor(phase);
  switch (wave) {
    case WaveKind::Sine: return static_cast<float>(std::sin(2 * std::numbers::pi * frac));
    case WaveKind::Square: return frac < 0.5 ? 1.f : -1.f;
    case WaveKind::Triangle: return static_cast<float>(frac < 0.5 ? 4 * frac - 1 : 3 - 4 * frac);
    case WaveKind::Saw: return static_cast<float>(2 * frac - 1);
    case WaveKind::Silence:
    case WaveKind::Unknown: return 0.f;
    case WaveKind::Noise: break;
  }
  // noise: a small linear congruential source, the same burst for the same seed
  noise = noise * 1664525u + 1013904223u;
  // Drops the low 8 bits and maps the remaining 24 to -1..1: 0 gives -1 and 16777215 gives 1.
  return static_cast<float>((noise >> 8) & 0xFFFFFF) / 8388607.5f - 1.f;
}

// Appends the samples of a valid tone.
void Synthesise(const AudioClip::Tone& t, std::vector<float>& out) {
  const WaveKind wave = KindOf(t.wave);
  const size_t n = AudioClip::SampleCount(t);
  const double f0 = t.frequency;
  const double f1 = t.frequencyEnd < 0 ? f0 : t.frequencyEnd;
  const double attack = t.attack * AudioClip::kSampleRate;
  const double release = t.release * AudioClip::kSampleRate;
  uint32_t noise = t.seed * 2654435761u + 1u;
  double phase = 0;
  // Grow geometrically: a melody appends note after note to one buffer.
  if (out.capacity() < out.size() + n) out.reserve(std::max(out.size() + n, 2 * out.capacity()));
  for (size_t i = 0; i < n; ++i) {
    // Runs from 0 at the first sample to 1 at the last; a single-sample tone would otherwise
    // divide by zero.
    double progress = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0;
    double env = 1;
    // The default attack of 0.005 s is 240 samples, so sample 120 has half the level. Where attack
    // and release overlap in a short tone, the lower of the two applies.
    if (attack > 0 && i < attack) env = std::min(env, i / attack);
    // The fade reaches exactly 0 on the last sample, so a tone with a release ends without a
    // click.
    if (release > 0 && n - i <= release) env = std::min(env, (n - 1 - i) / release);
    if (t.decay > 0) env *= std::exp(-t.decay * static_cast<double>(i) / AudioClip::kSampleRate);
    float s = wave == WaveKind::Silence ? 0.f : Wave(wave, phase, noise);
    out.push_back(static_cast<float>(s * env * t.volume));
    // The phase is accumulated from the current frequency instead of computed from the time, which
    // keeps the wave continuous while a sweep changes its pitch.
    phase += (f0 + (f1 - f0) * progress) / AudioClip::kSampleRate;
  }
}

// A missing or null key keeps the fallback, while a value of another type throws and so rejects
// the whole document.
float Number(const Json& j, const char* key, float fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_number()) throw std::runtime_error(std::string("'") + key + "' is not a number");
  return it->get<float>();
}

AudioClip::Tone ToneFrom(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("a tone is not an object");
  AudioClip::Tone t;
  if (auto it = j.find("wave"); it != j.end()) {
    if (!it->is_string()) throw std::runtime_error("'wave' is not a text");
    t.wave = it->get<std::string>();
  }
  t.frequency = Number(j, "frequency", t.frequency);
  t.frequencyEnd = Number(j, "frequencyEnd", t.frequencyEnd);
  t.duration = Number(j, "duration", t.duration);
  t.volume = Number(j, "volume", t.volume);
  t.attack = Number(j, "attack", t.attack);
  t.release = Number(j, "release", t.release);
  t.decay = Number(j, "decay", t.decay);
  t.seed = static_cast<unsigned>(Number(j, "seed", static_cast<float>(t.seed)));
  return t;
}

AudioClip::Tone ValidTone(const Json& j) {
  AudioClip::Tone t = ToneFrom(j);
  std::string why;
  if (!AudioClip::Validate(t, &why)) throw std::runtime_error(why);
  return t;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples)
    : name_(std::move(name)), sampleCount_(samples.size()), samples_(std::move(samples)) {}

// Expects tones that passed Validate, since nothing checks them again before synthesis. The
// reserved size uses the same SampleCount as Synthesise, so appending never reallocates and
// pointers already handed out stay good.
AudioClip::AudioClip(std::string name, std::vector<Tone> tones) : name_(std::move(name)), tones_(std::move(tones)) {
  for (const Tone& t : tones_) sampleCount_ += SampleCount(t);
  samples_.reserve(sampleCount_);
}

const std::vector<float>& AudioClip::data() const {
  SamplesUpTo(sampleCount_);
  return samples_;
}

// Works in whole tones: with tones of 9600 samples, a count of 10000 makes two of them, 19200
// samples. A count past the end is cut to the clip's length, and a clip built from ready samples
// has no tones to make. The pointer can be read after the lock is released because later tones are
// appended behind the samples already made.
const float* AudioClip::SamplesUpTo(size_t count) const {
  std::lock_guard lock(synthesis_);
  while (samples_.size() < std::min(count, sampleCount_) && tonesMade_ < tones_.size())
    Synthesise(tones_[tonesMade_++], samples_);
  return samples_.data();
}

bool AudioClip::Validate(const Tone& t, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (KindOf(t.wave) == WaveKind::Unknown) return fail("unknown wave '" + t.wave + "'");
  // The isfinite tests are needed for NaN, which would pass both range comparisons. The upper
  // limit also bounds the memory one tone can claim.
  if (!std::isfinite(t.duration) || t.duration < 0 || t.duration > kMaxDuration)
    return fail("duration out of range");
  if (!std::isfinite(t.frequency) || t.frequency < 0 || t.frequency > 24000) return fail("frequency out of range");
  // No lower limit here, because a negative value means there is no sweep.
  if (!std::isfinite(t.frequencyEnd) || t.frequencyEnd > 24000) return fail("frequencyEnd out of range");
  if (!std::isfinite(t.volume) || t.volume < 0 || t.volume > 1) return fail("volume out of range (0..1)");
  if (!std::isfinite(t.attack) || t.attack < 0 || !std::isfinite(t.release) || t.release < 0 ||
      !std::isfinite(t.decay) || t.decay < 0)
    return fail("envelope out of range");
  return true;
}

size_t AudioClip::SampleCount(const Tone& t) { return static_cast<size_t>(std::lround(t.duration * kSampleRate)); }

// Appends to `out` without clearing it, and leaves it untouched when the tone is refused.
bool AudioClip::Render(const Tone& t, std::vector<float>& out, std::string* error) {
  if (!Validate(t, error)) return false;
  Synthesise(t, out);
  return true;
}

std::shared_ptr<AudioClip> AudioClip::Generate(std::string name, const Tone& tone) {
  std::string error;
  if (!Validate(tone, &error)) {
    Log::Error("Sound '" + name + "': " + error);
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::move(name), std::vector<Tone>{tone});
}

std::shared_ptr<AudioClip> AudioClip::FromDescription(std::string name, const Json& d, std::string* error) {
  std::vector<Tone> tones;
  try {
    if (!d.is_object()) throw std::runtime_error("the document is not an object");
    // A "notes" key takes precedence over tone fields beside it. One bad note refuses the whole
    // document; an empty list gives a clip with no samples.
    if (auto notes = d.find("notes"); notes != d.end()) {
      if (!notes->is_array()) throw std::runtime_error("'notes' is not a list");
      if (notes->size() > kMaxNotes) throw std::runtime_error("too many notes");
      tones.reserve(notes->size());
      for (const Json& note : *notes) tones.push_back(ValidTone(note));
    } else {
      tones.push_back(ValidTone(d));
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::move(name), std::move(tones));
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path) {
  if (!Resources::IsSafePath(path)) {
    Log::Error("Refused sound path '" + std::string(path) + "'");
    return nullptr;
  }
  // The assets root is part of the key, so the same path under another root is a separate entry.
  const std::string key = Resources::AssetsRoot() + "/sounds/" + std::string(path);
  {
    std::lock_guard lock(CacheMutex());
    if (auto it = Cache().find(key); it != Cache().end()) return it->second;
  }
  std::string text;
  if (!Resources::ReadAssetFile("sounds/" + std::string(path) + ".json", text)) {
    Log::Error("No sound at path '" + std::string(path) + "'");
    return nullptr;
  }
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const std::exception& e) {
    Log::Error("Sound '" + std::string(path) + "' is not valid JSON: " + e.what());
    return nullptr;
  }
  std::string error;
  auto clip = FromDescription(std::string(path), doc, &error);
  if (!clip) {
    Log::Error("Sound '" + std::string(path) + "' is damaged: " + error);
    return nullptr;
  }
  std::lock_guard lock(CacheMutex());
  // The lock is not held while reading and parsing, so two threads may build the same clip at
  // once; the later one replaces the entry and both clips remain usable. Failures are not stored,
  // so the next call tries the file again.
  Cache()[key] = clip;
  return clip;
}

void AudioClip::ClearCache() {
  std::lock_guard lock(CacheMutex());
  // Drops only the cache's own references: clips still held elsewhere live on, and a later Load
  // builds a new one.
  Cache().clear();
}

void FieldIO<std::shared_ptr<AudioClip>>::Read(const Json& j, std::shared_ptr<AudioClip>& v, LoadContext& ctx) {
  // Cleared first, so a null, wrongly typed or unloadable value leaves no clip instead of the
  // previous one.
  v = nullptr;
  if (j.is_null()) return;
  if (!j.is_string()) {
    Log::Error("A sound in " + ctx.document() + " is not a sound path");
    return;
  }
  v = AudioClip::Load(j.get<std::string>());
}

}  // namespace engine
