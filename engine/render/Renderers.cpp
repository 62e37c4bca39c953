/*
 * Picks the camera that draws the world and lists the component fields exposed to reflection.
 */
#include "engine/render/Renderers.h"

#include "engine/Reflection.h"
#include "engine/World.h"

namespace engine {

Camera* Camera::main() {
  Camera* best = nullptr;
  if (!World::Current()) return nullptr;
  for (Camera* c : World::Current()->FindObjectsOfType<Camera>()) {
    // The strict comparison keeps the first camera found when depths tie; with no enabled camera
    // the result stays null.
    if (c->enabled() && (!best || c->depth > best->depth)) best = c;
  }
  return best;
}

}  // namespace engine

ENGINE_COMPONENT(engine::PrimitiveRenderer) {
  FIELD(shape);
  FIELD(size);
  FIELD(offset);
  FIELD(color);
  FIELD(castShadows);
}
ENGINE_COMPONENT(engine::Camera) {
  FIELD(fieldOfView);
  FIELD(nearClipPlane);
  FIELD(farClipPlane);
  FIELD(backgroundColor);
  FIELD(depth);
}
ENGINE_COMPONENT(engine::Light) {
  FIELD(color);
  FIELD(intensity);
  FIELD(ambient);
}
