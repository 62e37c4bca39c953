#pragma once
// Plays a state graph (AnimatorGraph) on an object. Parameters are named
// booleans (SetBool / GetBool). Every frame, after the components' Update, the
// animator takes at most one transition and advances its state's clip by the
// scaled frame time times `speed`; each clip event passed on the way calls the
// method of that name on the components of the animator's own object
// (GameObject::SendMessage). Scaled time means no clip time and no events while
// the game is paused.

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/anim/AnimatorGraph.h"

namespace engine {

class Animator : public Component {
 public:
  AnimatorController controller;
  float speed = 1;

  // Unknown names (when the graph declares parameters) are reported once and ignored.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // Calls an event's receivers at once, as a clip would.
  void FireEvent(std::string_view eventName);
  // Jumps to a state; false when the graph has none of that name.
  bool Play(std::string_view state);

  const std::string& currentState() const;  // empty without states
  bool IsInState(std::string_view state) const { return currentState() == state; }
  float stateTime() const { return time_; }
  float normalizedTime() const;
  const AnimatorGraph* graph() const { return controller.graph.get(); }

  // One animator update of dt seconds (the animation system calls it every frame).
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Bind();
  void Enter(int state);
  bool ConditionsHold(const AnimatorTransitionSpec& t) const;
  void FireEvents(float from, float to, bool includeFrom);
  bool* Find(std::string_view name);
  const bool* Find(std::string_view name) const;

  const AnimatorGraph* bound_ = nullptr;
  std::vector<std::pair<std::string, bool>> params_;
  std::unordered_set<std::string> warned_;
  int state_ = -1;
  float time_ = 0;
  bool fresh_ = false;  // entered and not yet advanced: events at time 0 still fire
};

}  // namespace engine
