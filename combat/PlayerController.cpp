/*
 * Runs a playable character, either driven by local input or mirrored from another client. Awake
 * finds the network view, decides who controls the character and sets up one of the two roles;
 * FixedUpdate then runs MoveStep or RemoteStep on the same test. MoveStep stores its melee target
 * in lastEnemy, and Attack, called later, damages that target. ShootBullets works apart from the
 * target and hands the same damage value to its bullets.
 */
#include "combat/PlayerController.h"

#include "combat/CameraController.h"
#include "combat/Damageable.h"
#include "combat/MobileInputCanvas.h"
#include "combat/PlayerBullet.h"
#include "core/Player.h"
#include "core/StandaloneInput.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Graphic.h"

using engine::Cat;
using engine::Log;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace math = engine::math;

namespace {

template <class List>
const CharacterData* SelectedCharacter(const List& list, int index, const char* faction) {
  // The list itself may be null, so that is tested before its size.
  if (!list || list->empty()) {
    Log::Warning(Cat(">>> No ", faction, " characters in the save; the character's damage stays at its template value"));
    return nullptr;
  }
  // An index outside the list falls back to the first entry: index 5 among 3 characters becomes 0.
  // The list is known to hold an entry by now.
  if (index < 0 || index >= static_cast<int>(list->size())) {
    Log::Warning(Cat(">>> Selected ", faction, " index ", index, " is out of range (", static_cast<int>(list->size()),
                     " characters); using the first one"));
    index = 0;
  }
  return &(*list)[static_cast<size_t>(index)];
}

}  // namespace

// ---------------------------------------------------------------- identity

bool PlayerController::ControlledByMe() const {
  // In a room the network view decides, and a character without a view counts as remote. Offline
  // the view is not asked.
  if (!OnlineRoomHooks::IsInOnlineRoom()) return true;
  return View && View->IsMine();
}

int PlayerController::ID() const {
  // In a room the ID comes from the network view; otherwise it is the instance ID, which has
  // meaning only on this client.
  if (OnlineRoomHooks::IsInOnlineRoom() && View) return View->ViewID();
  return GetInstanceID();
}

std::string PlayerController::Nickname() const {
  // The own name comes from the profile, a remote one from the view's owner; either is empty when
  // its source is missing.
  if (ControlledByMe()) return Player::instance ? Player::instance->data.playerOnlineData.Nickname : std::string();
  return View && View->HasOwner() ? View->OwnerNickname() : std::string();
}

engine::Transform* PlayerController::NameCanvas() const {
  return nicknameText ? nicknameText->transform()->parent() : nullptr;
}

// ---------------------------------------------------------------- waking

void PlayerController::Awake() {
  // Has to come first: ControlledByMe and InitializeComponents both depend on View, and in a room
  // an empty one would make the own character remote.
  View = InterfaceRef<INetworkView>::FindOn(gameObject());
  Log::Error(Cat("InOnlineRoom: ", OnlineRoomHooks::IsInOnlineRoom()));
  Log::Error(Cat("View.IsMine: ", View && View->IsMine()));
  Log::Error(Cat("ControlledByMe: ", ControlledByMe()));
  rb = GetComponent<engine::Rigidbody>();
  CheckForAllComponents();
  InitializeComponents(ControlledByMe());
}

void PlayerController::CheckForAllComponents() {
  // The search runs only for a reference the template left empty, so an assigned camera is kept.
  if (!HeadCamera) {
    HeadCamera = GetComponentInChildren<CameraController>(false);
    Log::Info("Player component 'CameraController' is NULL!");
  }
  if (!VoiceView) {
    VoiceView = InterfaceRef<IVoiceView>::FindInChildren(gameObject());
    Log::Info("Player component 'VoiceView' is NULL!");
  }
}

void PlayerController::InitializeComponents(bool controlledByMe) {
  ActorNumber = View ? View->OwnerActorNumber() : 0;
  if (Sounds) Sounds->Init(*this, View.get());
  if (controlledByMe) {
    InitComponentsForMe();
  } else {
    InitComponentsNotForMe();
  }
}

void PlayerController::InitComponentsForMe() {
  Local = this;
  // The source is fetched once, on waking. A source registered later does not reach this
  // character, so the touch controls must be registered before it wakes.
  baseInput = Services::GetShared<BaseInput>();
  if (!baseInput) baseInput = std::make_shared<StandaloneInput>();
  if (HeadCamera) {
    // Without a profile the look sensitivity is 1.
    float sensitivity = Player::instance ? Player::instance->data.playerOnlineData.LookSensivity : 1.f;
    HeadCamera->Init(baseInput, sensitivity);
  }
  rb = GetComponent<engine::Rigidbody>();
  if (!animator) animator = GetComponent<engine::Animator>();
  TakeDamageFromSave();
  DisableNickname();
}

void PlayerController::TakeDamageFromSave() {
  if (!Player::instance) {
    Log::Warning(">>> No player profile: the character's damage stays at its template value");
    return;
  }
  const Data& data = Player::instance->data;
  const CharacterData* selected = nullptr;
  // Fraction 0 selects from the agents and 1 from the vorlins; with any other value nothing is
  // selected and damage keeps its template value.
  if (data.currentFraction == 0) {
    selected = SelectedCharacter(data.AgentData, data.currentAgent, "agent");
  } else if (data.currentFraction == 1) {
    selected = SelectedCharacter(data.VorlinData, data.currentVorlin, "vorlin");
  }
  if (selected) damage = selected->Damage;
}

void PlayerController::InitComponentsNotForMe() {
  // Switches off the whole camera object of a remote character, not just the controller on it.
  if (HeadCamera) HeadCamera->gameObject()->SetActive(false);
  if (View && View->HasOwner()) SetNickname(View->OwnerNickname());
}

void PlayerController::Start() {
  if (OnlineRoomHooks::HasRoom() && OnlineRoomHooks::AddPlayerToList) OnlineRoomHooks::AddPlayerToList(*this);
  // On the own character the label is already hidden by Awake, so the name set here shows only on
  // remote ones.
  if (View && View->HasOwner()) SetNickname(View->OwnerNickname());
}

void PlayerController::OnDestroy() {
  // The list entry is dropped here only when the avatar's owner is no longer the actor that
  // created it.
  if (View && View->CreatorActorNumber() != View->OwnerActorNumber() && OnlineRoomHooks::RemovePlayerReference)
    OnlineRoomHooks::RemovePlayerReference(*this);
}

// ---------------------------------------------------------------- fixed step

void PlayerController::SetAnimatorBool(const char* name, bool value) {
  if (animator) animator->SetBool(name, value);
}

void PlayerController::FixedUpdate() {
  // Death stops movement, attack and the remote voice update alike; PlayerHealthController sets
  // and clears this flag.
  if (isDead) return;
  if (ControlledByMe()) {
    MoveStep();
  } else {
    RemoteStep();
  }
}

void PlayerController::MoveStep() {
  MobileInputCanvas* canvas = MobileInputCanvas::current.get();
  // The canvas is required even with another input source, because the swing number below is read
  // from it.
  if (!canvas || !cameraTransform || !baseInput) return;
  const float dt = engine::Time::fixedDeltaTime();

  // Any deflection moves at full speed; only the horizontal parts of the
  // camera's axes steer, so a pitched camera walks forward more slowly.
  Vector2 m = baseInput->MoveVector();
  Vector3 n = math::Normalized(Vector3(m.x, 0, m.y));
  Vector3 right = cameraTransform->right(), forward = cameraTransform->forward();
  // With the camera pitched 60 degrees down, the horizontal part of its forward axis is 0.5, so
  // walking forward at speed 5 covers 2.5 units per second.
  Vector3 d(n.x * right.x + n.z * forward.x, 0, n.x * right.z + n.z * forward.z);

  // With a rigidbody the move and the turn go through physics; without one they are written
  // straight to the transform.
  engine::Rigidbody* body = rb.get();
  Vector3 position = body ? body->position() : transform()->position();
  Vector3 target = position + d * speed * dt;
  target.y = position.y;
  if (body) {
    body->MovePosition(target);
  } else {
    transform()->SetPosition(target);
  }

  bool moving = false;
  // A direction of almost no length gives LookRotation nothing to face, so the character keeps its
  // rotation and counts as standing.
  if (math::SqrMagnitude(d) >= 1e-10f) {
    Quaternion current = body ? body->rotation() : transform()->rotation();
    // The turn rate grows with speed: 5 * 100 is 500 degrees per second, or 10 degrees in a step
    // of 0.02 s.
    Quaternion turned = math::RotateTowards(current, math::LookRotation(d, math::Up()), speed * kTurnDegreesPerSpeed * dt);
    if (body) {
      body->MoveRotation(turned);
    } else {
      transform()->SetRotation(turned);
    }
    moving = true;
  }
  SetAnimatorBool("runBool", moving);

  // Both swing flags drop once the input is off, since either may have been raised by an earlier
  // step.
  if (!baseInput->Attack()) {
    SetAnimatorBool("attack0Bool", false);
    SetAnimatorBool("attack1Bool", false);
    return;
  }
  const char* swing = canvas->attackNum != 0 ? "attack1Bool" : "attack0Bool";
  Vector3 here = transform()->position();
  // Takes the first living enemy in the order the query returns them, which need not be the
  // nearest.
  for (engine::Collider* c : engine::Physics::OverlapSphere(here, kMeleeRadius, engine::Physics::AllLayers)) {
    if (!c->CompareTag("Enemy")) continue;
    auto* health = c->gameObject()->GetComponent<IEnemyDamage>();
    if (!health || health->GetCurrentHealth() <= 0) continue;
    SetAnimatorBool(swing, true);
    Vector3 toTarget = c->transform()->position() - here;
    // The height difference is removed so that the character turns about the vertical axis and
    // does not tilt towards a higher or lower target.
    toTarget.y = 0;
    transform()->SetRotation(math::Slerp(transform()->rotation(), math::LookRotation(toTarget, math::Up()), 5));
    // Kept for Attack, which deals the damage later, when the swing lands.
    lastEnemy = c;
    return;
  }
  Log::Info("No enemy found, attacking the air.");
  // Clears the earlier target, so a swing at the air cannot damage an enemy picked before.
  lastEnemy = nullptr;
  SetAnimatorBool(swing, true);
}

void PlayerController::RemoteStep() {
  if (Sounds) Sounds->UpdateNotMyPlayer();
  if (!VoiceView) return;
  // Without a sound component the speaker counts as not muted, and the icon follows the voice view
  // alone.
  bool muted = Sounds && Sounds->IsSpeakerMuted();
  SetTalking(VoiceView->IsSpeaking() && !muted);
}

// ---------------------------------------------------------------- hits and shots

void PlayerController::Attack() {
  // The target was chosen in MoveStep; range is not measured again here. With no target the strike
  // does nothing.
  if (!lastEnemy) return;
  if (auto* health = lastEnemy->gameObject()->GetComponent<IEnemyDamage>()) health->TakeDamage(damage);
}

void PlayerController::ShootBullets() {
  if (!bulletTemplate) {
    // Warns once per character, as this would otherwise repeat with every shot.
    if (!warnedNoBullet_) Log::Warning(">>> '" + name() + "' shoots without a bullet template");
    warnedNoBullet_ = true;
    return;
  }
  for (const auto& point : shootPoints) {
    // Each assigned point fires its own bullet with the full damage, so two points can deal it
    // twice; empty points are skipped.
    if (!point) continue;
    engine::GameObject* bullet = engine::Instantiate(bulletTemplate, point->position(), point->rotation());
    if (shootPart) shootPart->Play();
    if (!bullet) continue;
    if (auto* pb = bullet->GetComponent<PlayerBullet>()) pb->damage = damage;
    if (auto* body = bullet->GetComponent<engine::Rigidbody>()) body->velocity = point->forward() * bulletSpeed;
    // Limits the flight of a bullet that hits nothing: at speed 10 and a lifetime of 1.5 s it
    // covers about 15 units.
    engine::Destroy(bullet, bulletLifetime);
  }
}

// ---------------------------------------------------------------- label and talking icon

void PlayerController::SetTalking(bool isTalking) {
  if (!speakerImage) return;
  // Called at every physics step for remote characters, so listeners are told only when the state
  // changes.
  if (isTalking == speakerImage->activeSelf()) return;
  speakerImage->SetActive(isTalking);
  if (OnShowTalking.HasListeners()) OnShowTalking.Invoke(isTalking);
}

void PlayerController::SetNickname(const std::string& nickname) {
  if (nicknameText) nicknameText->text = nickname;
}

void PlayerController::DisableNickname() {
  if (nicknameText) nicknameText->gameObject()->SetActive(false);
}

ENGINE_COMPONENT(PlayerController) {
  FIELD(speed);
  FIELD(damage);
  FIELD(cameraTransform);
  FIELD(rb);
  FIELD(animator);
  FIELD(isDead);
  FIELD(HeadCamera);
  FIELD(nicknameText);
  FIELD(speakerImage);
  FIELD(ActorNumber);
  FIELD(View);
  FIELD(Sounds);
  FIELD(VoiceView);
  FIELD(bulletTemplate);
  FIELD(shootPoints);
  FIELD(shootPart);
  FIELD(bulletSpeed);
  FIELD(bulletLifetime);
  METHOD(Attack);
  METHOD(Shoot);
  METHOD(ShootBullets);
  METHOD(DisableNickname);
}
