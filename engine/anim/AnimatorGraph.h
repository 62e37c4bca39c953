#pragma once
// An animator's state graph: named boolean parameters, states that play a clip
// (a length in seconds, looping or not, events at clip times) and transitions
// on boolean conditions. A graph is a JSON document, either an asset
// "assets/anim/<name>.json" named by the animator's `controller` field, or
// written inline as that field's value:
//
//   {
//     "parameters": {"runBool": false},          optional; conditions declare theirs too
//     "defaultState": "idle",                    optional; else the first state
//     "states": [
//       {"name": "idle", "duration": 1.2, "loop": true},
//       {"name": "run", "duration": 0.6, "loop": true, "speed": 1,
//        "events": [{"time": 0.15, "name": "PlayFootstep"}]}
//     ],
//     "transitions": [
//       {"from": "*", "to": "death", "conditions": {"death": true}},
//       {"from": "idle", "to": "run", "conditions": {"runBool": true}},
//       {"from": "attack0", "to": "idle", "exitTime": 1.0}
//     ]
//   }
//
// "from": "*" is any state (never the state itself). In every update the
// any-state transitions are tried first, then the current state's, each in
// document order; the first whose conditions all hold (and whose exitTime, a
// fraction of the clip, has been reached) is taken, at once.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Reflection.h"

namespace engine {

struct AnimationEventSpec {
  float time = 0;  // seconds into the clip
  std::string name;
};

struct AnimatorStateSpec {
  std::string name;
  float duration = 1;
  bool loop = false;
  float speed = 1;
  std::vector<AnimationEventSpec> events;  // sorted by time
};

struct AnimatorTransitionSpec {
  int from = -1;  // -1: any state
  int to = 0;
  std::vector<std::pair<std::string, bool>> conditions;
  float exitTime = -1;  // < 0: none
};

struct AnimatorGraph {
  std::string name;
  std::vector<std::pair<std::string, bool>> parameters;  // name, default
  std::vector<AnimatorStateSpec> states;
  std::vector<AnimatorTransitionSpec> transitions;
  int defaultState = 0;

  int FindState(std::string_view state) const;
  // Reads a graph; problems are logged with the document's name and skipped.
  static std::shared_ptr<const AnimatorGraph> Parse(const Json& j, const std::string& documentName);
  // "assets/anim/<name>.json", read once and shared; null (and an error) when missing or damaged.
  static std::shared_ptr<const AnimatorGraph> Load(std::string_view name);
  static void ClearCache();
};

// The `controller` field: an asset name or an inline graph.
struct AnimatorController {
  std::shared_ptr<const AnimatorGraph> graph;
};

template <>
struct FieldIO<AnimatorController> {
  static void Read(const Json& j, AnimatorController& c, LoadContext& ctx);
};

}  // namespace engine
