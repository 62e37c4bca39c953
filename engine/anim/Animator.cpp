/*
 * Runs a state machine over clips: Advance takes a transition if one holds, moves the clip time
 * and fires the events passed on the way. The state is an index into the bound graph, so SetBool,
 * Play and Advance go through Bind first, which picks up a replaced graph. Clip time keeps growing
 * over the laps of a looping state and returns to zero in Enter. Event receivers run inside the
 * update and may change the state under it.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/anim/AnimationSystem.h"

namespace engine {

namespace {
// currentState returns a reference, so the no-state case needs a string that outlives the call.
const std::string kNoState;
}

void Animator::Awake() { Bind(); }

void Animator::OnEnable() {
  Bind();
  if (auto* w = World::Current()) w->System<AnimationSystem>().Register(this);
}

void Animator::OnDisable() {
  if (auto* w = World::Current()) {
    if (auto* s = w->FindSystem<AnimationSystem>()) s->Unregister(this);
  }
}

// Follows the controller when its graph is replaced at run time. Only pointers are compared, so
// the repeated calls cost little. A new graph starts in its default state, or stays at -1 when it
// has no states.
void Animator::Bind() {
  const AnimatorGraph* g = controller.graph.get();
  if (g == bound_) return;
  bound_ = g;
  // Keep the values of parameters the new graph also has.
  auto old = std::move(params_);
  params_.clear();
  if (g) {
    for (auto& [name, value] : g->parameters) {
      bool v = value;
      for (auto& [oldName, oldValue] : old) {
        if (oldName == name) v = oldValue;
      }
      params_.emplace_back(name, v);
    }
  }
  state_ = -1;
  if (g && !g->states.empty()) Enter(g->defaultState);
}

bool* Animator::Find(std::string_view name) {
  for (auto& p : params_) {
    if (p.first == name) return &p.second;
  }
  return nullptr;
}

const bool* Animator::Find(std::string_view name) const {
  for (auto& p : params_) {
    if (p.first == name) return &p.second;
  }
  return nullptr;
}

bool Animator::HasParameter(std::string_view name) const { return Find(name) != nullptr; }

void Animator::SetBool(std::string_view name, bool value) {
  Bind();
  if (bool* p = Find(name)) {
    *p = value;
    return;
  }
  if (bound_ && !bound_->parameters.empty()) {
    if (warned_.insert(std::string(name)).second)
      Log::Warning("Animator on '" + this->name() + "': parameter '" + std::string(name) + "' does not exist.");
    return;
  }
  params_.emplace_back(std::string(name), value);  // a graph-less animator keeps any flag
}

bool Animator::GetBool(std::string_view name) const {
  const bool* p = Find(name);
  return p && *p;
}

const std::string& Animator::currentState() const {
  if (!bound_ || state_ < 0 || state_ >= static_cast<int>(bound_->states.size())) return kNoState;
  return bound_->states[static_cast<size_t>(state_)].name;
}

float Animator::normalizedTime() const {
  if (!bound_ || state_ < 0) return 0;
  float d = bound_->states[static_cast<size_t>(state_)].duration;
  // A clip of zero length counts as finished, so an exitTime up to 1 is met at once. Looping time
  // is not wrapped: 1.5 s into a 0.6 s clip gives 2.5.
  return d > 0 ? time_ / d : 1.f;
}

bool Animator::Play(std::string_view state) {
  Bind();
  int s = bound_ ? bound_->FindState(state) : -1;
  if (s < 0) {
    Log::Warning("Animator on '" + name() + "' has no state '" + std::string(state) + "'");
    return false;
  }
  Enter(s);
  return true;
}

void Animator::Enter(int state) {
  state_ = state;
  time_ = 0;
  fresh_ = true;
}

bool Animator::ConditionsHold(const AnimatorTransitionSpec& t) const {
  for (auto& [name, want] : t.conditions) {
    if (GetBool(name) != want) return false;
  }
  if (t.exitTime >= 0 && normalizedTime() < t.exitTime) return false;
  return true;
}

void Animator::FireEvent(std::string_view eventName) {
  // The prefix keeps event names apart from parameter names, which share warned_.
  if (gameObject()->SendMessage(eventName) == 0 && warned_.insert("event:" + std::string(eventName)).second) {
    Log::Warning("AnimationEvent '" + std::string(eventName) + "' on '" + name() + "' has no receiver!");
  }
}

void Animator::FireEvents(float from, float to, bool includeFrom) {
  std::shared_ptr<const AnimatorGraph> keep = controller.graph;  // alive while receivers run
  const AnimatorStateSpec& st = keep->states[static_cast<size_t>(state_)];
  if (st.events.empty()) return;
  const int entered = state_;
  Ref<Animator> self(this);
  auto fire = [&](const AnimationEventSpec& e) {
    FireEvent(e.name);
    // A receiver may destroy the object, jump to another state or change graphs.
    return self && !IsDestroyRequested() && state_ == entered && bound_ == keep.get();
  };
  if (!st.loop) {
    for (const auto& e : st.events) {
      // The interval is open at its start and closed at its end, so an event on the border of two
      // updates fires once. The first update after Enter includes its start as well.
      bool after = includeFrom ? e.time >= from : e.time > from;
      if (after && e.time <= to && !fire(e)) return;
    }
    return;
  }
  float d = st.duration;
  // Laps touched by the interval. With d = 0.6 and an event at 0.15, going from 0.5 to 0.8 covers
  // laps 0 and 1; the event falls at 0.15 and 0.75, and only 0.75 fires. The loop stops after 1000
  // laps.
  long first = static_cast<long>(std::floor(from / d));
  long last = static_cast<long>(std::floor(to / d));
  for (long k = first; k <= last && k - first < 1000; ++k) {
    for (const auto& e : st.events) {
      float at = static_cast<float>(k) * d + e.time;
      bool after = includeFrom ? at >= from : at > from;
      if (after && at <= to && !fire(e)) return;
    }
  }
}

void Animator::Advance(float dt) {
  Bind();
  if (!bound_ || state_ < 0 || !(dt > 0)) return;
  // One transition per update: any-state first, then the current state's.
  for (int pass = 0; pass < 2; ++pass) {
    bool taken = false;
    for (const auto& t : bound_->transitions) {
      if (pass == 0 ? t.from != -1 : t.from != state_) continue;
      // Without this, an any-state transition whose condition stays true would restart its own
      // target on each update.
      if (t.to == state_ && t.from == -1) continue;
      if (!ConditionsHold(t)) continue;
      Enter(t.to);
      taken = true;
      break;
    }
    if (taken) break;
  }
  const AnimatorStateSpec& st = bound_->states[static_cast<size_t>(state_)];
  float from = time_;
  float to = time_ + dt * std::max(0.f, speed) * st.speed;
  bool includeFrom = fresh_;
  fresh_ = false;
  // Stored before the events fire, so that the zero set by a receiver calling Play is not
  // overwritten.
  time_ = to;
  FireEvents(from, to, includeFrom);
}

}  // namespace engine

ENGINE_COMPONENT(engine::Animator) {
  FIELD(controller);
  FIELD(speed);
}
