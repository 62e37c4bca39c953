#pragma once
// The on-screen controls of a game scene: the movement joystick, the look zone
// dragged to turn the camera, the attack button with its short pulse, the
// jet-pack and shoot buttons, and the four booster buttons. The canvas
// template (UI/MobileInputCanvas) binds its buttons to the entry points below.

#include <memory>

#include "core/MobileInput.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/ui/EventData.h"

namespace engine {
class Joystick;
class EventTrigger;
class GameObject;
}  // namespace engine

class MobileInputCanvas : public TouchControls {
 public:
  // The active canvas: every canvas that wakes takes it (the last one wins).
  static inline engine::Ref<MobileInputCanvas> current;

  engine::Ref<engine::Joystick> MoveJoystick;
  engine::Ref<engine::EventTrigger> lookZone;
  // The live data of the pointer dragging the look zone, or none.
  std::shared_ptr<engine::PointerEventData> dragPointerData;
  // The attack animation, 1 or 0, drawn at every tap of the attack button.
  int attackNum = 0;
  engine::Ref<engine::GameObject> shieldbtn;
  engine::Ref<engine::GameObject> energybtn;
  engine::Ref<engine::GameObject> speedbtn;
  engine::Ref<engine::GameObject> secondlifebtn;

  static constexpr float kAttackPulseSeconds = 0.1f;

  engine::Vector2 JoystickDirection() const override;

  // Show or hide the whole canvas / the joystick; nothing when there is no canvas.
  static void SetActive(bool active);
  static void SetMovementAvailable(bool active);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

  void Attack();
  void JetPackActivate() { JetpackPressed = true; }
  void JetPackDisable() { JetpackPressed = false; }
  void ShootActivate() { ShootPressed = true; }
  void ShootDisable() { ShootPressed = false; }
  void GetShieldBooster();
  void GetEnergyBooster();
  void GetSpeedBooster();
  void GetSecondlifeBooster();
  void BeginLook(engine::PointerEventData& data);
  void EndLook();
  void UpdateBoostView();
  // A fresh draw of the attack-number rule (1 with probability 41 %), not stored.
  int AttackAnim();

 private:
  engine::Routine AttackReset();
};
