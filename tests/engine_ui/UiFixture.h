/*
 * Builds canvas documents as strings, spawns them into the test world and drives them with
 * simulated input. CanvasNode wraps the nodes made by Widget, Ui spawns the result, and the
 * lookups then address objects by slash-separated path. A tap is followed by one frame so that the
 * UI has handled it before the test asserts. Click counts live in the fixture, so they start empty
 * for each test.
 */
#pragma once
// A world with canvases spawned from JSON, taps through the input simulator
// and clicks counted per widget.

#include <map>
#include <string>

#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputSimulator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TestWorld.h"

class UiTest : public testing_support::TestWorld {
 protected:
  // Spawn takes a list of roots, hence the brackets. The result is null when nothing was spawned.
  engine::GameObject* Ui(const std::string& node) {
    auto roots = Spawn("[" + node + "]");
    return roots.empty() ? nullptr : roots[0];
  }
  engine::GameObject* Find(const std::string& path) { return world->Find(path); }
  template <class T>
  T* Get(const std::string& path) {
    // Null stands for a missing object.
    auto* o = Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  void Frame(int n = 1) { world->StepFrames(n, 1.f / 60); }
  // Counts the clicks of the button at the path under its path.
  void CountClicks(const std::string& path) {
    auto* b = Get<engine::Button>(path);
    // A failed assertion leaves this helper, not the test that called it.
    ASSERT_NE(b, nullptr) << path;
    b->onClick.AddListener([this, path] { ++clicks[path]; });
  }
  void Tap(const std::string& path) {
    // The simulator's result is dropped; a test that needs it calls the simulator itself.
    engine::InputSimulator::Get().Tap(path);
    Frame();
  }
  void TapAt(engine::Vector2 p) {
    engine::InputSimulator::Get().TapAt(p);
    Frame();
  }
  std::map<std::string, int> clicks;
};

// A widget node: name, rectangle at a centre with a size (canvas 1920x1080), extra components, children.
inline std::string Widget(const std::string& name, float x, float y, float w, float h,
                          const std::string& components = "", const std::string& children = "",
                          const std::string& extra = "") {
  // Both anchors sit in the lower left corner, so x and y count from there and (960, 540) is the
  // middle. The extra text follows the name directly and must bring its own leading comma;
  // components and children must not.
  std::string n = "{\"name\":\"" + name + "\"" + extra + ",\"components\":[{\"type\":\"RectTransform\",\"anchorMin\":[0,0],\"anchorMax\":[0,0],"
                  "\"anchoredPosition\":[" + std::to_string(x) + "," + std::to_string(y) + "],\"sizeDelta\":[" +
                  std::to_string(w) + "," + std::to_string(h) + "]}";
  if (!components.empty()) n += "," + components;
  n += "]";
  if (!children.empty()) n += ",\"children\":[" + children + "]";
  return n + "}";
}

inline std::string CanvasNode(const std::string& name, const std::string& children, int sortingOrder = 0) {
  return "{\"name\":\"" + name + "\",\"components\":[{\"type\":\"Canvas\",\"sortingOrder\":" +
         std::to_string(sortingOrder) + "}],\"children\":[" + children + "]}";
}

inline const char* kButton = "{\"type\":\"Image\"},{\"type\":\"Button\"}";
