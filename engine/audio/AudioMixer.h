#pragma once
// A mixer asset: a tree of groups ("Master" with "Music", "Effects", "Voice"...),
// each with a volume in decibels, and named exposed parameters that drive group
// volumes. Sources send their sound to a group; each frame the groups are summed
// up the tree, every group scaled by its gain 10^(dB/20).
//
// assets/audio/<name>.json:
//   {"groups": [{"name": "Master"}, {"name": "Music", "parent": "Master", "volume": 0}],
//    "parameters": [{"name": "MusicSoundVolume", "group": "Music", "value": 0}]}
// A group's parent must be listed before it. "defaultGroup" names the group that
// sources without a group of their own feed (none: they go straight out).

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/Reflection.h"

namespace engine {

// Peak and root-mean-square of one mixed block.
struct AudioLevel {
  float peak = 0;
  float rms = 0;
};

class AudioMixer {
 public:
  static constexpr float kMinDb = -144;
  static constexpr float kMaxDb = 24;

  struct Group {
    std::string name;
    int parent = -1;      // index in groups(), -1 for a root (it feeds the output)
    float volumeDb = 0;
  };
  struct Parameter {
    std::string name;
    int group = -1;
  };

  explicit AudioMixer(std::string name);

  const std::string& name() const { return name_; }

  // Adds a group under parent ("" for a root); its index, or -1 (logged) when the
  // name is taken or the parent unknown.
  int AddGroup(std::string name, std::string_view parent = "", float volumeDb = 0);
  // Exposes the volume of a group as a named parameter; false when unknown or taken.
  bool ExposeVolume(std::string parameter, std::string_view group);

  // Sets an exposed parameter in decibels (clamped to kMinDb..kMaxDb); false for
  // an unknown name or a value that is not a number.
  bool SetFloat(std::string_view name, float dB);
  // The parameter's value in decibels; false for an unknown name.
  bool GetFloat(std::string_view name, float& value) const;

  int FindGroup(std::string_view name) const;
  // The group sources without a group of their own feed; -1 for none.
  int defaultGroup() const { return defaultGroup_; }
  bool SetDefaultGroup(std::string_view group);
  const std::vector<Group>& groups() const { return groups_; }
  const std::vector<Parameter>& parameters() const { return parameters_; }
  float GroupGain(int group) const;      // the group's own gain
  float EffectiveGain(int group) const;  // the gain from the group to the output

  // The level of a group's output (after its gain) in the last mixed block;
  // zeros for an unknown group.
  AudioLevel Level(std::string_view group) const;

  static float DbToGain(float dB);

  // The mixer of assets/audio/<path>.json, read once and shared by every user of
  // that path; logs an error and gives null when missing or damaged.
  static std::shared_ptr<AudioMixer> Load(std::string_view path);
  static std::shared_ptr<AudioMixer> FromJson(std::string name, const Json& doc, std::string* error);
  static void ClearCache();

  // Mixing, used by the audio system once per block: clear the buses, let the
  // sources add into them, then sum the tree into out.
  void BeginBlock(size_t frames);
  float* Bus(int group);
  void EndBlock(float* out, size_t frames);

 private:
  std::string name_;
  std::vector<Group> groups_;
  std::vector<Parameter> parameters_;
  int defaultGroup_ = -1;
  std::vector<AudioLevel> levels_;
  std::vector<std::vector<float>> buses_;
  mutable std::unordered_set<std::string> warned_;
};

// A mixer field is written as its path under assets/audio ("GameMixer").
template <>
struct FieldIO<std::shared_ptr<AudioMixer>> {
  static void Read(const Json& j, std::shared_ptr<AudioMixer>& v, LoadContext&);
};

}  // namespace engine
