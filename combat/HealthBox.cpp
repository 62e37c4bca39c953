/*
 * Turns a contact with a collider tagged Player into one heal and then runs the Open routine,
 * which swaps the models, waits and destroys the object.
 */
#include "combat/HealthBox.h"

#include "combat/PlayerHealthController.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"

void HealthBox::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Player")) return;
  // The health component is looked up on the collider's own object; when it is absent, the box
  // still opens and disappears.
  if (auto* health = other.gameObject()->GetComponent<PlayerHealthController>()) {
    health->Heal(kHealAmount);
  } else {
    engine::Log::Warning(">>> HealthBox: '" + other.name() + "' is tagged Player but has no PlayerHealthController");
  }
  StartCoroutine(Open());
}

engine::Routine HealthBox::Open() {
  if (engine::GameObject* closed = healthBox.get()) closed->SetActive(false);
  if (engine::GameObject* opened = healthBoxOpened.get()) opened->SetActive(true);
  co_await engine::WaitForSeconds(kLingerSeconds);
  engine::Destroy(gameObject());
}

ENGINE_COMPONENT(HealthBox) {
  FIELD(healthBox);
  FIELD(healthBoxOpened);
}
