/*
 * Spawns the touch controls and puts them behind the BaseInput service. Each failure returns
 * before the registration, so the earlier input source stays in place.
 */
#include "combat/InitScript.h"

#include <memory>

#include "combat/MobileInputCanvas.h"
#include "core/MobileInput.h"
#include "core/Services.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/World.h"

ENGINE_COMPONENT(InitScript) { FIELD(canvas); }

void InitScript::Awake() {
  if (!canvas) {
    engine::Log::Error(">>> InitScript: no controls template is set");
    return;
  }
  engine::GameObject* copy = engine::Instantiate(canvas, engine::Vector3(0), engine::math::Identity());
  MobileInputCanvas* controls = copy ? copy->GetComponent<MobileInputCanvas>() : nullptr;
  if (!controls) {
    engine::Log::Error(">>> InitScript: the controls template '" + canvas.path() + "' has no MobileInputCanvas");
    return;
  }
  Services::Register<BaseInput>(std::make_shared<MobileInput>(controls));
  // This acts on MobileInputCanvas::current, which the copy sets in its own Awake, so it has to
  // follow the instantiation.
  MobileInputCanvas::SetMovementAvailable(true);
}
