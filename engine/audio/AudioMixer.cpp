/*
 * Keeps a tree of volume groups and sums one block of sound through it, and builds such trees from
 * JSON. A block goes in a fixed order: BeginBlock zeroes a bus per group, callers add samples
 * through the Bus pointers, and EndBlock scales each bus, measures it and adds it to its parent or
 * to the output. Groups, levels and buses are parallel vectors sharing one index, and a parent's
 * index is always lower than its children's, which both EndBlock and EffectiveGain rely on. Load
 * caches mixers by path, so users of one path share the same volumes.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

namespace {
std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<AudioMixer>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<AudioMixer>, std::less<>> cache;
  return cache;
}

// The peak is the largest absolute sample and the rms the root of the mean square: samples
// alternating between 0.5 and -0.5 give 0.5 for both. An empty block returns zeros before the
// division by n.
AudioLevel Measure(const float* s, size_t n) {
  AudioLevel l;
  if (n == 0) return l;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    float a = std::fabs(s[i]);
    if (a > l.peak) l.peak = a;
    sum += static_cast<double>(s[i]) * s[i];
  }
  l.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
  return l;
}
}  // namespace

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {}

// 0 dB gives 1, -20 dB gives 0.1 and 20 dB gives 10. Even kMinDb gives a tiny gain above zero, not
// exact silence.
float AudioMixer::DbToGain(float dB) { return std::pow(10.f, dB / 20.f); }

// The parent must already exist, which is what keeps parents ahead of their children and rules out
// cycles.
int AudioMixer::AddGroup(std::string name, std::string_view parent, float volumeDb) {
  if (name.empty() || FindGroup(name) >= 0) {
    Log::Error("Mixer '" + name_ + "': group name '" + name + "' is empty or taken");
    return -1;
  }
  int p = -1;
  if (!parent.empty()) {
    p = FindGroup(parent);
    if (p < 0) {
      Log::Error("Mixer '" + name_ + "': group '" + name + "' names an unknown parent '" + std::string(parent) + "'");
      return -1;
    }
  }
  // An infinite or NaN volume becomes 0 dB here, since clamp would let NaN through.
  if (!std::isfinite(volumeDb)) volumeDb = 0;
  groups_.push_back({std::move(name), p, std::clamp(volumeDb, kMinDb, kMaxDb)});
  // Levels and buses grow with groups_ so that one index stays valid in all three.
  levels_.emplace_back();
  buses_.emplace_back();
  return static_cast<int>(groups_.size()) - 1;
}

// A group takes at most one parameter, so a second name for the same group is refused just like a
// repeated name.
bool AudioMixer::ExposeVolume(std::string parameter, std::string_view group) {
  int g = FindGroup(group);
  bool taken = std::any_of(parameters_.begin(), parameters_.end(),
                           [&](const Parameter& p) { return p.name == parameter || p.group == g; });
  if (g < 0 || parameter.empty() || taken) {
    Log::Error("Mixer '" + name_ + "': cannot expose '" + parameter + "' on group '" + std::string(group) + "'");
    return false;
  }
  parameters_.push_back({std::move(parameter), g});
  return true;
}

// Writes straight into the group's volume, so the next EndBlock uses it. Infinities are clamped to
// the limits, and NaN is refused without a log line.
bool AudioMixer::SetFloat(std::string_view name, float dB) {
  for (const Parameter& p : parameters_) {
    if (p.name != name) continue;
    if (std::isnan(dB)) return false;
    groups_[p.group].volumeDb = std::clamp(dB, kMinDb, kMaxDb);
    return true;
  }
  // Each unknown name is logged once per mixer, so a call repeated every frame does not flood the
  // log.
  if (warned_.insert(std::string(name)).second)
    Log::Warning("Mixer '" + name_ + "' has no exposed parameter '" + std::string(name) + "'");
  return false;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
  for (const Parameter& p : parameters_) {
    if (p.name == name) {
      value = groups_[p.group].volumeDb;
      return true;
    }
  }
  return false;
}

int AudioMixer::FindGroup(std::string_view name) const {
  for (size_t i = 0; i < groups_.size(); ++i) {
    if (groups_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// An empty name clears the default group; an unknown one returns false and keeps the current
// setting.
bool AudioMixer::SetDefaultGroup(std::string_view group) {
  int g = group.empty() ? -1 : FindGroup(group);
  if (!group.empty() && g < 0) return false;
  defaultGroup_ = g;
  return true;
}

float AudioMixer::GroupGain(int group) const {
  if (group < 0 || group >= static_cast<int>(groups_.size())) return 0;
  return DbToGain(groups_[group].volumeDb);
}

float AudioMixer::EffectiveGain(int group) const {
  if (group < 0 || group >= static_cast<int>(groups_.size())) return 0;
  float g = 1;
  // Gains multiply up the chain, as decibels would add: a group at -20 dB under a parent at -20 dB
  // reaches the output at 0.01. The walk ends because each parent has a lower index.
  for (int i = group; i >= 0; i = groups_[i].parent) g *= GroupGain(i);
  return g;
}

AudioLevel AudioMixer::Level(std::string_view group) const {
  int g = FindGroup(group);
  return g < 0 ? AudioLevel{} : levels_[g];
}

void AudioMixer::BeginBlock(size_t frames) {
  for (auto& bus : buses_) bus.assign(frames, 0.f);
}

// Null for an index outside the groups, including the -1 that FindGroup gives. The pointer serves
// the current block only, as resizing a bus can move its samples.
float* AudioMixer::Bus(int group) {
  if (group < 0 || group >= static_cast<int>(buses_.size())) return nullptr;
  return buses_[group].data();
}

void AudioMixer::EndBlock(float* out, size_t frames) {
  for (auto& bus : buses_) {
    // A bus of another length, such as one for a group added since BeginBlock, is replaced by
    // silence so the loops below stay in bounds.
    if (bus.size() != frames) bus.assign(frames, 0.f);
  }
  // Parents come before their children, so walking backwards sums every child
  // into its parent before the parent itself is scaled.
  for (int i = static_cast<int>(groups_.size()) - 1; i >= 0; --i) {
    auto& bus = buses_[i];
    const float gain = GroupGain(i);
    // Scaled in place, so a child adds sound that already carries its own gain, and the level is
    // measured after that gain.
    for (float& s : bus) s *= gain;
    levels_[i] = Measure(bus.data(), frames);
    float* dest = groups_[i].parent >= 0 ? buses_[groups_[i].parent].data() : out;
    // Adds to what dest holds, so out must be initialised by the caller and may already contain
    // sound.
    for (size_t k = 0; k < frames; ++k) dest[k] += bus[k];
  }
}

// Any failure drops the half-built mixer and returns null. Groups are read before parameters and
// the default group, since both look groups up by name.
std::shared_ptr<AudioMixer> AudioMixer::FromJson(std::string name, const Json& doc, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioMixer> {
    if (error) *error = why;
    return nullptr;
  };
  if (!doc.is_object()) return fail("the document is not an object");
  auto groups = doc.find("groups");
  if (groups == doc.end() || !groups->is_array() || groups->empty()) return fail("'groups' is missing or empty");
  auto mixer = std::make_shared<AudioMixer>(std::move(name));
  for (const Json& g : *groups) {
    if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) return fail("a group has no name");
    // A parent that is not a string counts as none and makes the group a root; a volume that is
    // not a number counts as 0 dB.
    std::string parent = g.contains("parent") && g["parent"].is_string() ? g["parent"].get<std::string>() : "";
    float volume = g.contains("volume") && g["volume"].is_number() ? g["volume"].get<float>() : 0.f;
    if (mixer->AddGroup(g["name"].get<std::string>(), parent, volume) < 0)
      return fail("group '" + g["name"].get<std::string>() + "' is not valid");
  }
  if (auto params = doc.find("parameters"); params != doc.end()) {
    if (!params->is_array()) return fail("'parameters' is not a list");
    for (const Json& p : *params) {
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("group") ||
          !p["group"].is_string())
        return fail("a parameter has no name or group");
      std::string pname = p["name"].get<std::string>();
      if (!mixer->ExposeVolume(pname, p["group"].get<std::string>()))
        return fail("parameter '" + pname + "' is not valid");
      // Overrides the "volume" given in the group itself: a group at -6 with a parameter value of
      // 0 starts at 0 dB.
      if (p.contains("value") && p["value"].is_number()) mixer->SetFloat(pname, p["value"].get<float>());
    }
  }
  if (auto d = doc.find("defaultGroup"); d != doc.end() && !d->is_null()) {
    if (!d->is_string() || !mixer->SetDefaultGroup(d->get<std::string>())) return fail("'defaultGroup' names no group");
  }
  return mixer;
}

std::shared_ptr<AudioMixer> AudioMixer::Load(std::string_view path) {
  if (!Resources::IsSafePath(path)) {
    Log::Error("Refused mixer path '" + std::string(path) + "'");
    return nullptr;
  }
  const std::string key = Resources::AssetsRoot() + "/audio/" + std::string(path);
  {
    std::lock_guard lock(CacheMutex());
    if (auto it = Cache().find(key); it != Cache().end()) return it->second;
  }
  std::string text;
  if (!Resources::ReadAssetFile("audio/" + std::string(path) + ".json", text)) {
    Log::Error("No audio mixer at path '" + std::string(path) + "'");
    return nullptr;
  }
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const std::exception& e) {
    Log::Error("Audio mixer '" + std::string(path) + "' is not valid JSON: " + e.what());
    return nullptr;
  }
  std::string error;
  auto mixer = FromJson(std::string(path), doc, &error);
  if (!mixer) {
    Log::Error("Audio mixer '" + std::string(path) + "' is damaged: " + error);
    return nullptr;
  }
  std::lock_guard lock(CacheMutex());
  // Failed loads are not kept, so the next call for that path tries again.
  Cache()[key] = mixer;
  return mixer;
}

void AudioMixer::ClearCache() {
  std::lock_guard lock(CacheMutex());
  Cache().clear();
}

// The field ends up null for a null, a value that is not a string or a failed load.
void FieldIO<std::shared_ptr<AudioMixer>>::Read(const Json& j, std::shared_ptr<AudioMixer>& v, LoadContext& ctx) {
  v = nullptr;
  if (j.is_null()) return;
  if (!j.is_string()) {
    Log::Error("An audio mixer in " + ctx.document() + " is not a mixer path");
    return;
  }
  v = AudioMixer::Load(j.get<std::string>());
}

}  // namespace engine
