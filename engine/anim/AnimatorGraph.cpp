/*
 * Turns JSON into immutable animator graphs and caches those loaded by asset name. Parse reads
 * parameters, then states, then transitions, because transitions refer to states by name and are
 * stored with indices. Most bad entries are logged and dropped, so the animator can index states
 * without checking transition targets again. An `controller` field goes through FieldIO, which
 * picks Load for a name and Parse for an inline object.
 */
#include "engine/anim/AnimatorGraph.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

namespace {
// Guards gCache, in lookups, inserts and clearing alike.
std::mutex gCacheMutex;
std::map<std::string, std::shared_ptr<const AnimatorGraph>> gCache;  // by assets root + name

// Falls back for a missing key, a value that is not a number, and one that does not fit a finite
// float.
float Finite(const Json& j, const char* key, float fallback) {
  if (!j.contains(key) || !j[key].is_number()) return fallback;
  float v = j[key].get<float>();
  return std::isfinite(v) ? v : fallback;
}

// The first declaration wins, so a default of true from "parameters" survives a later condition
// that declares the same name with false.
void DeclareParameter(AnimatorGraph& g, const std::string& name, bool value) {
  for (auto& p : g.parameters) {
    if (p.first == name) return;
  }
  g.parameters.emplace_back(name, value);
}
}  // namespace

int AnimatorGraph::FindState(std::string_view state) const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == state) return static_cast<int>(i);
  }
  return -1;
}

std::shared_ptr<const AnimatorGraph> AnimatorGraph::Parse(const Json& j, const std::string& doc) {
  auto g = std::make_shared<AnimatorGraph>();
  g->name = doc;
  // Gives an empty graph rather than null; an animator bound to it has no state and does not
  // advance.
  if (!j.is_object()) {
    Log::Error("Animator graph " + doc + " is not a JSON object");
    return g;
  }
  if (j.contains("parameters") && j["parameters"].is_object()) {
    for (auto it = j["parameters"].begin(); it != j["parameters"].end(); ++it)
      DeclareParameter(*g, it.key(), it.value().is_boolean() && it.value().get<bool>());
  }
  if (j.contains("states") && j["states"].is_array()) {
    for (const Json& s : j["states"]) {
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
        Log::Error("A state without a name in animator graph " + doc + " was skipped");
        continue;
      }
      AnimatorStateSpec st;
      st.name = s["name"].get<std::string>();
      if (g->FindState(st.name) >= 0) {
        Log::Error("State '" + st.name + "' appears twice in animator graph " + doc + "; the first one is used");
        continue;
      }
      st.duration = std::max(0.f, Finite(s, "duration", 1));
      // A looping state must have a positive duration, since the animator divides by it to count
      // laps.
      st.loop = s.value("loop", false) && st.duration > 0;
      st.speed = std::max(0.f, Finite(s, "speed", 1));
      if (s.contains("events") && s["events"].is_array()) {
        for (const Json& e : s["events"]) {
          if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
            Log::Error("An event without a name in state '" + st.name + "' of " + doc + " was skipped");
            continue;
          }
          // Events are pulled into the clip: a time of 2 in a 1.2 s clip fires at 1.2, where it
          // can still be reached.
          AnimationEventSpec ev{std::clamp(Finite(e, "time", 0), 0.f, st.duration), e["name"].get<std::string>()};
          st.events.push_back(std::move(ev));
        }
        // Stable, so events at the same time fire in document order.
        std::stable_sort(st.events.begin(), st.events.end(),
                         [](const AnimationEventSpec& a, const AnimationEventSpec& b) { return a.time < b.time; });
      }
      g->states.push_back(std::move(st));
    }
  }
  if (j.contains("defaultState") && j["defaultState"].is_string()) {
    int d = g->FindState(j["defaultState"].get<std::string>());
    if (d < 0) {
      Log::Error("Default state '" + j["defaultState"].get<std::string>() + "' of animator graph " + doc +
                 " does not exist; the first state is used");
    }
    // An unknown name gives -1, which becomes the first state. The index can be 0 even without
    // states, so users must check for an empty list.
    g->defaultState = std::max(d, 0);
  }
  if (j.contains("transitions") && j["transitions"].is_array()) {
    for (const Json& t : j["transitions"]) {
      if (!t.is_object()) continue;
      std::string from = t.value("from", std::string("*"));
      std::string to = t.value("to", std::string());
      AnimatorTransitionSpec tr;
      tr.from = from == "*" ? -1 : g->FindState(from);
      tr.to = g->FindState(to);
      // FindState's -1 for an unknown name is also the value for any state. The name has to be
      // checked too, or a misspelt "from" would turn into a transition from everywhere.
      if ((from != "*" && tr.from < 0) || tr.to < 0) {
        Log::Error("Transition '" + from + "' -> '" + to + "' of animator graph " + doc +
                   " names a state that does not exist; it was skipped");
        continue;
      }
      if (t.contains("conditions") && t["conditions"].is_object()) {
        for (auto it = t["conditions"].begin(); it != t["conditions"].end(); ++it) {
          bool want = it.value().is_boolean() && it.value().get<bool>();
          tr.conditions.emplace_back(it.key(), want);
          // Makes the name known to SetBool, which rejects undeclared names once a graph has
          // parameters.
          DeclareParameter(*g, it.key(), false);
        }
      }
      tr.exitTime = Finite(t, "exitTime", -1);
      // With nothing to wait for, the transition would hold on every update and leave its source
      // state at once.
      if (tr.conditions.empty() && tr.exitTime < 0) {
        Log::Error("Transition '" + from + "' -> '" + to + "' of animator graph " + doc +
                   " has neither conditions nor an exit time; it was skipped");
        continue;
      }
      g->transitions.push_back(std::move(tr));
    }
  }
  return g;
}

// The lock is not held while the file is read and parsed. Two threads may therefore load the same
// graph at once; the later one replaces the cache entry, and both results stay valid through their
// shared pointers. Failures are not cached, so the next call tries again.
std::shared_ptr<const AnimatorGraph> AnimatorGraph::Load(std::string_view name) {
  std::string key = Resources::AssetsRoot() + "|" + std::string(name);
  {
    std::lock_guard lock(gCacheMutex);
    auto it = gCache.find(key);
    if (it != gCache.end()) return it->second;
  }
  if (!Resources::IsSafePath(name)) {
    Log::Error("Animator graph name '" + std::string(name) + "' is not a safe asset path");
    return nullptr;
  }
  std::string file = "anim/" + std::string(name) + ".json";
  std::string text;
  if (!Resources::ReadAssetFile(file, text)) {
    Log::Error("Animator graph '" + std::string(name) + "' not found (" + file + ")");
    return nullptr;
  }
  Json j;
  try {
    j = Json::parse(text);
  } catch (const std::exception& e) {
    Log::Error("Animator graph " + file + " is not valid JSON: " + e.what());
    return nullptr;
  }
  auto graph = Parse(j, file);
  std::lock_guard lock(gCacheMutex);
  gCache[key] = graph;
  return graph;
}

// Graphs in use live on through their controllers' shared pointers; only later loads read the
// files again.
void AnimatorGraph::ClearCache() {
  std::lock_guard lock(gCacheMutex);
  gCache.clear();
}

// An inline graph is parsed anew for each read and not shared through the cache. A value of
// another type leaves the controller as it was.
void FieldIO<AnimatorController>::Read(const Json& j, AnimatorController& c, LoadContext& ctx) {
  if (j.is_string()) {
    c.graph = AnimatorGraph::Load(j.get<std::string>());
  } else if (j.is_object()) {
    c.graph = AnimatorGraph::Parse(j, "inline graph in " + ctx.document());
  } else if (j.is_null()) {
    c.graph.reset();
  } else {
    Log::Error("An animator controller is an asset name or a graph object, in " + ctx.document());
  }
}

}  // namespace engine
