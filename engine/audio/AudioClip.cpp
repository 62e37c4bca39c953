/*
 * Turns tone descriptions into sample buffers and caches the clips loaded by path. Load checks the
 * path, looks in the cache, then reads and parses the JSON and passes it to FromDescription, which
 * converts each tone with ToneFrom and lets Render append its samples to one buffer. Helpers below
 * FromDescription report bad input by throwing or by returning a reason; it turns both into a null
 * clip and an error text, which Load logs. The cache is shared by the whole process and guarded by
 * a mutex.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

namespace {

constexpr float kMaxDuration = 120;  // seconds per tone; a longer one is a damaged file
// Together with the limit per tone this bounds what one document can make Render allocate; a
// single tone of 120 s is already 5,760,000 samples.
constexpr size_t kMaxNotes = 4096;

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> cache;
  return cache;
}

// Phase counts whole cycles, and only its fraction picks the point on the wave. For the triangle,
// 0 gives -1, 0.5 gives 1 and 0.75 gives 0. Noise ignores the phase and advances the caller's
// state instead.
float Wave(const std::string& wave, double phase, uint32_t& noise) {
  double frac = phase - std::floor(phase);
  if (wave == "sine") return static_cast<float>(std::sin(2 * std::numbers::pi * frac));
  if (wave == "square") return frac < 0.5 ? 1.f : -1.f;
  if (wave == "triangle") return static_cast<float>(frac < 0.5 ? 4 * frac - 1 : 3 - 4 * frac);
  if (wave == "saw") return static_cast<float>(2 * frac - 1);
  // noise: a small linear congruential source, the same burst for the same seed
  noise = noise * 1664525u + 1013904223u;
  // The upper 24 bits, 0 to 16777215, are divided down to 0..2 and shifted to -1..1.
  return static_cast<float>((noise >> 8) & 0xFFFFFF) / 8388607.5f - 1.f;
}

bool KnownWave(const std::string& w) {
  return w == "sine" || w == "square" || w == "triangle" || w == "saw" || w == "noise" || w == "silence";
}

// A missing or null key keeps the fallback, but a value of the wrong type throws, so a mistyped
// field rejects the document instead of passing unnoticed.
float Number(const Json& j, const char* key, float fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_number()) throw std::runtime_error(std::string("'") + key + "' is not a number");
  return it->get<float>();
}

// The defaults are the member initializers of Tone; ranges are left for Render to check.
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

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples) : name_(std::move(name)), samples_(std::move(samples)) {}

// All checks come before the first write to out, so a rejected tone leaves the buffer as it was.
bool AudioClip::Render(const Tone& t, std::vector<float>& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!KnownWave(t.wave)) return fail("unknown wave '" + t.wave + "'");
  if (!std::isfinite(t.duration) || t.duration < 0 || t.duration > kMaxDuration)
    return fail("duration out of range");
  if (!std::isfinite(t.frequency) || t.frequency < 0 || t.frequency > 24000) return fail("frequency out of range");
  if (!std::isfinite(t.frequencyEnd) || t.frequencyEnd > 24000) return fail("frequencyEnd out of range");
  if (!std::isfinite(t.volume) || t.volume < 0 || t.volume > 1) return fail("volume out of range (0..1)");
  if (!std::isfinite(t.attack) || t.attack < 0 || !std::isfinite(t.release) || t.release < 0 ||
      !std::isfinite(t.decay) || t.decay < 0)
    return fail("envelope out of range");

  const size_t n = static_cast<size_t>(std::lround(t.duration * kSampleRate));
  const double f0 = t.frequency;
  // Any negative end frequency means no sweep, while 0 is a real target that slows the wave to a
  // standstill.
  const double f1 = t.frequencyEnd < 0 ? f0 : t.frequencyEnd;
  const double attack = t.attack * kSampleRate;
  const double release = t.release * kSampleRate;
  uint32_t noise = t.seed * 2654435761u + 1u;
  double phase = 0;
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) {
    // Runs from 0 at the first sample to 1 at the last; a single-sample tone would otherwise
    // divide by zero.
    double progress = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0;
    double env = 1;
    // With the default 0.005 s the fade-in spans about 240 samples: sample 0 is silent and sample
    // 120 is at half level.
    if (attack > 0 && i < attack) env = std::min(env, i / attack);
    // The last sample lands exactly on 0, which avoids a click. Where the two fades overlap in a
    // short tone, the lower one wins.
    if (release > 0 && n - i <= release) env = std::min(env, (n - 1 - i) / release);
    if (t.decay > 0) env *= std::exp(-t.decay * static_cast<double>(i) / kSampleRate);
    float s = t.wave == "silence" ? 0.f : Wave(t.wave, phase, noise);
    out.push_back(static_cast<float>(s * env * t.volume));
    // Adding up the phase step by step keeps the wave continuous while the frequency changes. At a
    // steady 480 Hz each sample adds 0.01 cycle, so a cycle takes 100 samples.
    phase += (f0 + (f1 - f0) * progress) / kSampleRate;
  }
  return true;
}

std::shared_ptr<AudioClip> AudioClip::Generate(std::string name, const Tone& tone) {
  std::vector<float> samples;
  std::string error;
  if (!Render(tone, samples, &error)) {
    Log::Error("Sound '" + name + "': " + error);
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::move(name), std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::FromDescription(std::string name, const Json& d, std::string* error) {
  std::vector<float> samples;
  try {
    if (!d.is_object()) throw std::runtime_error("the document is not an object");
    // When "notes" is present, tone fields beside it are ignored. The notes are joined end to end
    // in list order, and an empty list gives a clip without samples.
    if (auto notes = d.find("notes"); notes != d.end()) {
      if (!notes->is_array()) throw std::runtime_error("'notes' is not a list");
      if (notes->size() > kMaxNotes) throw std::runtime_error("too many notes");
      for (const Json& note : *notes) {
        std::string why;
        if (!Render(ToneFrom(note), samples, &why)) throw std::runtime_error(why);
      }
    } else {
      std::string why;
      if (!Render(ToneFrom(d), samples, &why)) throw std::runtime_error(why);
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::move(name), std::move(samples));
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
  // Only successful loads are stored; a missing or damaged sound is read and logged again on the
  // next call.
  Cache()[key] = clip;
  return clip;
}

// Drops the cache's own references; a clip still held elsewhere, such as by a playing source,
// lives on.
void AudioClip::ClearCache() {
  std::lock_guard lock(CacheMutex());
  Cache().clear();
}

void FieldIO<std::shared_ptr<AudioClip>>::Read(const Json& j, std::shared_ptr<AudioClip>& v, LoadContext& ctx) {
  // Cleared first, so a null, mistyped or failed path cannot leave an earlier clip in the field.
  v = nullptr;
  if (j.is_null()) return;
  if (!j.is_string()) {
    Log::Error("A sound in " + ctx.document() + " is not a sound path");
    return;
  }
  v = AudioClip::Load(j.get<std::string>());
}

}  // namespace engine
