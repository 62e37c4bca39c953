/*
 * Turns touches on the controls into state that others read: pressed flags, a look vector and an
 * attack number. Button events set the flags, dragging the look zone feeds LookVector in Update,
 * and OnDisable lets go of everything. The booster buttons check the saved counts in the profile,
 * start a booster through the current booster view and then refresh which buttons are visible.
 */
#include "combat/MobileInputCanvas.h"

#include "combat/BoosterHooks.h"
#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UISystem.h"

ENGINE_COMPONENT(MobileInputCanvas) {
  FIELD(MoveJoystick);
  FIELD(lookZone);
  FIELD(attackNum);
  FIELD(shieldbtn);
  FIELD(energybtn);
  FIELD(speedbtn);
  FIELD(secondlifebtn);
  METHOD(Attack);
  METHOD(JetPackActivate);
  METHOD(JetPackDisable);
  METHOD(ShootActivate);
  METHOD(ShootDisable);
  METHOD(GetShieldBooster);
  METHOD(GetEnergyBooster);
  METHOD(GetSpeedBooster);
  METHOD(GetSecondlifeBooster);
  METHOD(EndLook);
  METHOD(UpdateBoostView);
}
UI_METHOD(MobileInputCanvas, BeginLook);

namespace {

// The draw runs from 0 to 99, so the 41 values 0 to 40 give 1 and the other 59 give 0.
int DrawAttackNumber() { return engine::Random::Range(0, 100) <= 40 ? 1 : 0; }

// Points into the live profile rather than at a copy, so counts are current at each call; null
// without a profile.
const Boosters* SavedBoosters() {
  Player* p = Player::instance.get();
  return p ? &p->data.boosters : nullptr;
}

}  // namespace

engine::Vector2 MobileInputCanvas::JoystickDirection() const {
  engine::Joystick* j = MoveJoystick.get();
  return j ? j->Direction() : engine::Vector2(0, 0);
}

void MobileInputCanvas::SetActive(bool active) {
  if (MobileInputCanvas* c = current.get()) c->gameObject()->SetActive(active);
}

void MobileInputCanvas::SetMovementAvailable(bool active) {
  MobileInputCanvas* c = current.get();
  if (!c || !c->MoveJoystick) return;
  c->MoveJoystick->gameObject()->SetActive(active);
}

void MobileInputCanvas::Awake() { current = this; }

void MobileInputCanvas::Start() {
  if (engine::EventTrigger* zone = lookZone.get()) {
    zone->AddEntry(
        engine::EventTriggerType::BeginDrag,
        [this](engine::PointerEventData& data) { BeginLook(data); }, this);
    zone->AddEntry(
        engine::EventTriggerType::EndDrag, [this](engine::PointerEventData&) { EndLook(); }, this);
  }
  // Sets the first visibility of the booster buttons, which otherwise changes only when
  // UpdateBoostView is called again.
  UpdateBoostView();
}

void MobileInputCanvas::Update() {
  // Pointer movement is scaled by the frame time: a delta of 50 in a frame of 0.02 s gives 1.
  // Without a drag, the zero left by EndLook stays.
  if (dragPointerData) LookVector = dragPointerData->delta * engine::Time::deltaTime();
}

void MobileInputCanvas::OnDisable() {
  // The pulse routine stops with the object and the buttons get no release
  // while hidden: nothing stays held.
  AttackPressed = false;
  JetpackPressed = false;
  ShootPressed = false;
  EndLook();
}

void MobileInputCanvas::BeginLook(engine::PointerEventData& data) {
  // The live record of that pointer, updated every frame while it is down; a
  // pointer that is not down has no movement to follow.
  auto* ui = engine::World::Current()->FindSystem<engine::UISystem>();
  dragPointerData = ui ? ui->PointerData(data.pointerId) : nullptr;
}

void MobileInputCanvas::EndLook() {
  dragPointerData = nullptr;
  // Update writes LookVector only during a drag, so without this reset the last movement would
  // keep turning the camera.
  LookVector = {0, 0};
}

void MobileInputCanvas::Attack() {
  AttackPressed = true;
  // PlayerController::MoveStep reads this number to choose the swing, so it is stored once per tap
  // and not drawn again at each physics step.
  attackNum = DrawAttackNumber();
  StartCoroutine(AttackReset());
}

engine::Routine MobileInputCanvas::AttackReset() {
  // Waits in real time, so the pulse also ends while game time is slowed or stopped.
  co_await engine::WaitForSecondsRealtime(kAttackPulseSeconds);
  AttackPressed = false;
}

int MobileInputCanvas::AttackAnim() { return DrawAttackNumber(); }

namespace {

// Starts a booster through the booster view when the profile owns one.
void UseBooster(int count, const char* name, void (BoosterStarter::*start)()) {
  // A count of zero or less ends here silently; the warning below is kept for a booster that is
  // owned but has no view to start it.
  if (count <= 0) return;
  BoosterStarter* view = BoosterHooks::Current();
  if (!view) {
    engine::Log::Warning(std::string(">>> No booster view in this scene for the ") + name + " booster");
    return;
  }
  (view->*start)();
}

}  // namespace

void MobileInputCanvas::GetShieldBooster() {
  if (const Boosters* b = SavedBoosters()) UseBooster(b->shieldBooster, "shield", &BoosterStarter::SetShieldBooster);
  // Runs whether or not a booster was started, so the buttons match the profile after every tap.
  UpdateBoostView();
}

void MobileInputCanvas::GetEnergyBooster() {
  if (const Boosters* b = SavedBoosters()) UseBooster(b->energyBooster, "energy", &BoosterStarter::SetEnergyBooster);
  UpdateBoostView();
}

void MobileInputCanvas::GetSpeedBooster() {
  if (const Boosters* b = SavedBoosters()) UseBooster(b->speedBooster, "speed", &BoosterStarter::SetSpeedBooster);
  UpdateBoostView();
}

void MobileInputCanvas::GetSecondlifeBooster() {
  if (const Boosters* b = SavedBoosters())
    UseBooster(b->secondlifeBooster, "second-life", &BoosterStarter::SetSecondlifeBooster);
  UpdateBoostView();
}

void MobileInputCanvas::UpdateBoostView() {
  const Boosters* b = SavedBoosters();
  auto show = [](const engine::Ref<engine::GameObject>& button, int count) {
    // A button is visible only while its count is above zero; without a profile all four counts
    // read as 0 and the buttons are hidden.
    if (engine::GameObject* o = button.get()) o->SetActive(count > 0);
  };
  show(shieldbtn, b ? b->shieldBooster : 0);
  show(energybtn, b ? b->energyBooster : 0);
  show(speedbtn, b ? b->speedBooster : 0);
  show(secondlifebtn, b ? b->secondlifeBooster : 0);
}
