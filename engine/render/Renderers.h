#pragma once
// What the renderer draws: primitive shapes with a flat colour, the camera that
// looks at them, and a directional light. Headless runs keep these as data.

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// A box, sphere, capsule, cylinder or plane of the given size, centred on the
// object plus offset, in the object's space.
class PrimitiveRenderer : public Component {
 public:
  std::string shape = "box";  // "box", "sphere", "capsule", "cylinder", "plane"
  Vector3 size{1, 1, 1};
  Vector3 offset{0, 0, 0};
  Color color{0.8f, 0.8f, 0.8f, 1};
  bool castShadows = true;
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.1f;
  float farClipPlane = 500;
  Color backgroundColor{0.55f, 0.7f, 0.85f, 1};
  int depth = 0;  // the enabled camera with the highest depth draws the world

  static Camera* main();
};

class Light : public Component {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;
  float ambient = 0.35f;
};

}  // namespace engine
