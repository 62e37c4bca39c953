#pragma once
// The root component of every playable character. On waking it decides whether
// this client controls the character and sets itself up as the own character
// (input source, camera, damage from the save, hidden name label) or as a
// remote one (camera off, the owner's name on the label). Every physics step
// the own character moves relative to the camera and, while the attack input
// is on, picks a melee target and raises its animator's swing flag; the strike
// and the shots land when the model's animation fires "Attack" / "Shoot".

#include <memory>
#include <string>
#include <vector>

#include "combat/InterfaceRef.h"
#include "combat/OnlineHooks.h"
#include "core/BaseInput.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Resources.h"

namespace engine {
class Animator;
class Collider;
class ParticleSystem;
class Rigidbody;
class Text;
class Transform;
}  // namespace engine
class CameraController;
class PlayerHealthController;

class PlayerController : public engine::Component {
 public:
  // The character controlled on this client: the last own character that woke.
  static inline engine::Ref<PlayerController> Local;

  engine::Ref<PlayerHealthController> playerHealthController;
  float speed = 5;
  float damage = 0;
  std::shared_ptr<BaseInput> baseInput;
  engine::Ref<engine::Transform> cameraTransform;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::Animator> animator;
  bool isDead = false;
  engine::Ref<CameraController> HeadCamera;
  engine::Ref<engine::Text> nicknameText;
  engine::Ref<engine::GameObject> speakerImage;
  engine::Event<bool> OnShowTalking;
  int ActorNumber = 0;
  InterfaceRef<INetworkView> View;
  InterfaceRef<IPlayerSounds> Sounds;
  InterfaceRef<IVoiceView> VoiceView;
  engine::Ref<engine::Collider> lastEnemy;
  engine::Prefab bulletTemplate;
  std::vector<engine::Ref<engine::Transform>> shootPoints;
  engine::Ref<engine::ParticleSystem> shootPart;
  float bulletSpeed = 10;
  float bulletLifetime = 1.5f;

  static constexpr float kMeleeRadius = 1.5f;
  static constexpr float kTurnDegreesPerSpeed = 100;

  bool ControlledByMe() const;
  bool IsMyPlayer() const { return ControlledByMe(); }
  int ID() const;
  std::string Nickname() const;
  engine::Transform* NameCanvas() const;

  void Attack();
  void ShootBullets();
  void Shoot() { ShootBullets(); }
  void SetTalking(bool isTalking);
  void SetNickname(const std::string& name);
  void DisableNickname();

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void CheckForAllComponents();
  void InitializeComponents(bool controlledByMe);
  void InitComponentsForMe();
  void InitComponentsNotForMe();
  void TakeDamageFromSave();
  void MoveStep();
  void RemoteStep();
  void SetAnimatorBool(const char* name, bool value);

  bool warnedNoBullet_ = false;
};
