// The player character: movement relative to the camera, turning, the melee
// target search, hits and shots, damage from the save, remote avatars, and the
// animation events that reach the character through its model.

#include <gtest/gtest.h>

#include "combat/AnimatorHelper.h"
#include "combat/CameraController.h"
#include "combat/CharacterSoundManager.h"
#include "combat/Damageable.h"
#include "combat/MobileInputCanvas.h"
#include "combat/PlayerBullet.h"
#include "combat/PlayerController.h"
#include "core/Player.h"
#include "core/StandaloneInput.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Graphic.h"
#include "tests/core/CoreFixture.h"

using namespace engine;

namespace {

// An input source driven by two plain fields. The look, jetpack and shoot answers stay neutral, so
// a test sees nothing but the movement and attack it asked for.
class FakeInput : public BaseInput {
 public:
  Vector2 move{0, 0};
  bool attack = false;
  Vector2 MoveVector() const override { return move; }
  Vector2 LookVector() const override { return {0, 0}; }
  bool JetPackActivate() const override { return false; }
  bool Attack() const override { return attack; }
  bool ShootActivate() const override { return false; }
};

// An enemy reduced to its health. The character and its bullets reach it through IEnemyDamage
// alone. Hits are kept in order and the health may go below zero with no death step, so a test can
// make an enemy count as dead just by setting currentHealth.
class FakeEnemyHealth : public Component, public IEnemyDamage {
 public:
  float currentHealth = 100;
  std::vector<float> hits;
  float GetCurrentHealth() const override { return currentHealth; }
  void TakeDamage(float d) override {
    hits.push_back(d);
    currentHealth -= d;
  }
};

// Records the toggles in order, so a test can check that the model's start and end events arrive
// as on, then off.
class FakeRadialPower : public Component, public IRadialPower {
 public:
  std::vector<bool> toggles;
  void ToggleRadialPower(bool active) override { toggles.push_back(active); }
};

// Plays both the network view and the voice view of an avatar. By default it belongs to someone
// else, with owner and creator the same actor, 2; the room list test depends on those two being
// equal.
class FakeView : public Component, public INetworkView, public IVoiceView {
 public:
  bool mine = false, speaking = false;
  int owner = 2, creator = 2;
  bool IsMine() const override { return mine; }
  int ViewID() const override { return 1001; }
  bool HasOwner() const override { return true; }
  int OwnerActorNumber() const override { return owner; }
  int CreatorActorNumber() const override { return creator; }
  std::string OwnerNickname() const override { return "Rival"; }
  bool IsSpeaking() const override { return speaking; }
};

// Counts the calls and lets a test mute the speaker, which has to win over a voice view that
// reports speaking.
class FakeSounds : public Component, public IPlayerSounds {
 public:
  bool muted = false;
  int updates = 0, inits = 0;
  void Init(PlayerController&, INetworkView*) override { ++inits; }
  void UpdateNotMyPlayer() override { ++updates; }
  bool IsSpeakerMuted() const override { return muted; }
};

}  // namespace

// Registration lets the JSON in the tests name these types as components. A fake that is spawned
// from JSON needs its line here.
ENGINE_COMPONENT(FakeEnemyHealth) { FIELD(currentHealth); }
ENGINE_COMPONENT(FakeRadialPower) {}
ENGINE_COMPONENT(FakeView) { FIELD(mine); }
ENGINE_COMPONENT(FakeSounds) {}

// Builds the surroundings the character's step needs: an input source, a player with its save
// data, a controls canvas and a camera pivot. Hero then spawns the character into them and Enemy
// places targets around it.
class PlayerControllerTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    OnlineRoomHooks::Reset();
    input = std::make_shared<FakeInput>();
    // Registered before a character spawns, because the character picks up its input source when
    // it starts; a later registration would not reach it.
    Services::Register<BaseInput>(input);
    Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
    canvas = world->CreateGameObject("Controls")->AddComponent<MobileInputCanvas>();
    // Fixes the swing to attack0Bool unless a test chooses the other one.
    canvas->attackNum = 0;
    pivot = world->CreateGameObject("Pivot");
  }
  void TearDown() override {
    // The hooks are global and the room test fills them with lambdas that hold references to its
    // local variables, so they must not outlive the test.
    OnlineRoomHooks::Reset();
    CoreFixture::TearDown();
  }

  // A lean character: the root with its body, a model with a flag-keeping
  // animator and the helper, and one shoot point; the camera pivot is `pivot`.
  PlayerController* Hero(const std::string& extraRootComponents = "", Vector3 at = {0, 0, 0}) {
    // The extra components are pasted in behind the collider, so the argument has to begin with a
    // comma. Object paths in the JSON start at Hero, the root's own name.
    auto objs = Spawn(R"([{"name": "Hero", "tag": "Player", "components": [
        {"type": "PlayerController", "animator": "Hero/Model", "shootPoints": ["Hero/Gun"],
         "bulletTemplate": "Bullets/PlayerBullet", "bulletSpeed": 10, "bulletLifetime": 1.5},
        {"type": "Rigidbody"},
        {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8})" +
                          extraRootComponents + R"(],
      "children": [
        {"name": "Model", "components": [{"type": "Animator"}, {"type": "AnimatorHelper", "playerController": "Hero"},
                                         {"type": "FakeRadialPower"}]},
        {"name": "Gun", "position": [0, 1, 0.5]}]}])");
    objs[0]->transform()->SetPosition(at);
    auto* pc = objs[0]->GetComponent<PlayerController>();
    // There is no camera rig in this tree, so the pivot is set by hand. Turning the pivot is how a
    // test turns the camera.
    pc->cameraTransform = pivot->transform();
    return pc;
  }
  // Places a target with a body and health. The tag is a parameter because the search and the
  // bullets go by it: an "Untagged" one has the same layer, collider and health, so the tag alone
  // rules it out.
  FakeEnemyHealth* Enemy(const std::string& name, Vector3 at, float health = 100, const std::string& tag = "Enemy") {
    GameObject* e = world->CreateGameObject(name);
    e->tag = tag;
    e->layer = 8;
    e->transform()->SetPosition(at);
    auto* c = e->AddComponent<CapsuleCollider>();
    c->center = {0, 1, 0};
    c->radius = 0.5f;
    auto* h = e->AddComponent<FakeEnemyHealth>();
    h->currentHealth = health;
    return h;
  }
  // Frames of 0.02 s, one movement step each, so distances can be counted: speed 5 gives 5 x 0.02
  // = 0.1 per step.
  void FixedSteps(int n) { world->StepFrames(n, 0.02f); }
  Animator* Anim(PlayerController* pc) { return pc->animator.get(); }

  std::shared_ptr<FakeInput> input;
  MobileInputCanvas* canvas = nullptr;
  GameObject* pivot = nullptr;
};

TEST_F(PlayerControllerTest, MovesRelativeToTheCamera) {
  struct Case {
    const char* what;
    Vector3 cameraEuler;
    Vector2 move;
    Vector3 expectedStep;  // per 0.02 s step at speed 5
  };
  // The camera's forward is flattened without being stretched back to full length: pitched by 30
  // degrees, a step shrinks from 0.1 to about 0.087. The camera's right stays level, so moving
  // sideways loses nothing.
  const float c30 = std::cos(30 * math::kDeg2Rad);
  const Case cases[] = {
      {"forward", {0, 0, 0}, {0, 1}, {0, 0, 0.1f}},
      {"half deflection still full speed", {0, 0, 0}, {0, 0.5f}, {0, 0, 0.1f}},
      {"deflection just above zero", {0, 0, 0}, {2e-5f, 0}, {0.1f, 0, 0}},
      {"deflection at the zero threshold", {0, 0, 0}, {1e-5f, 0}, {0, 0, 0}},
      {"camera turned right", {0, 90, 0}, {0, 1}, {0.1f, 0, 0}},
      {"camera pitched down: forward slows", {30, 0, 0}, {0, 1}, {0, 0, 0.1f * c30}},
      {"camera pitched down: sideways keeps full speed", {30, 0, 0}, {1, 0}, {0.1f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerController* pc = Hero();
    pivot->transform()->SetRotation(math::Euler(c.cameraEuler));
    input->move = c.move;
    FixedSteps(1);
    Vector3 p = pc->transform()->position();
    EXPECT_NEAR(p.x, c.expectedStep.x, 1e-5f);
    // Even with the camera pitched down, no part of the movement may go into the ground.
    EXPECT_NEAR(p.y, 0, 1e-6f);
    EXPECT_NEAR(p.z, c.expectedStep.z, 1e-5f);
    Destroy(pc->gameObject());
    // Destroy takes effect in a step, so a step of no length removes this character before the
    // next row spawns another at the same place.
    world->Step(0);
  }
}

TEST_F(PlayerControllerTest, ZeroInputKeepsPositionAndRotationAndStopsTheRun) {
  PlayerController* pc = Hero();
  input->move = {1, 0};
  FixedSteps(3);
  EXPECT_TRUE(Anim(pc)->GetBool("runBool"));
  input->move = {0, 0};
  FixedSteps(1);
  // Taken one step after the release. By then the character has turned about 30 of the 90 degrees,
  // and it has to stay there: the turn is not finished without input, and the comparisons below
  // are exact.
  Vector3 p = pc->transform()->position();
  Quaternion r = pc->transform()->rotation();
  FixedSteps(10);
  EXPECT_EQ(pc->transform()->position(), p);
  EXPECT_EQ(pc->transform()->rotation(), r);
  EXPECT_FALSE(Anim(pc)->GetBool("runBool"));
}

TEST_F(PlayerControllerTest, TurnsAtSpeedTimesOneHundredDegreesPerSecond) {
  PlayerController* pc = Hero();
  input->move = {1, 0};  // face +x, 90 degrees away
  FixedSteps(1);
  EXPECT_NEAR(math::Angle(pc->transform()->rotation(), math::Identity()), 10, 0.01);  // 5 x 100 x 0.02
  // Nine steps of 10 degrees reach the heading exactly; the three after them must not overshoot.
  FixedSteps(8);
  EXPECT_NEAR(math::Angle(pc->transform()->rotation(), math::Identity()), 90, 0.01);
  FixedSteps(3);
  EXPECT_NEAR(math::Angle(pc->transform()->rotation(), math::Identity()), 90, 0.01) << "stops at the heading";
  pc->speed = 7.5f;  // a speed booster turns faster too
  input->move = {-1, 0};
  FixedSteps(1);
  // Measured from the old heading of 90 degrees. 7.5 x 100 x 0.02 gives 15, and as the new heading
  // is directly behind, the angle is the same whichever way it turns.
  EXPECT_NEAR(math::Angle(pc->transform()->rotation(), math::Euler(0, 90, 0)), 15, 0.01);
}

TEST_F(PlayerControllerTest, MeleeSearchTakesTheFirstLivingEnemyInQueryOrder) {
  PlayerController* pc = Hero();
  pc->damage = 40;
  // In front and well within reach, but with no health left, so the search has to pass over it.
  Enemy("Dead", {0, 0, 0.9f}, 0);
  GameObject* crate = world->CreateGameObject("Crate");
  crate->transform()->SetPosition({-0.9f, 0, 0});
  crate->AddComponent<BoxCollider>();
  FakeEnemyHealth* untagged = Enemy("Untagged", {0.8f, 0, 0}, 100, "Untagged");
  // About 1.71 away against 0.99 for Nearer, but created first. A search that sorted by distance
  // would pick the other one.
  FakeEnemyHealth* far = Enemy("Far", {1.6f, 0, 0.6f});
  FakeEnemyHealth* nearer = Enemy("Nearer", {0.4f, 0, 0.9f});

  input->attack = true;
  canvas->attackNum = 1;
  FixedSteps(1);
  ASSERT_TRUE(pc->lastEnemy);
  EXPECT_EQ(pc->lastEnemy->name(), "Far") << "query order wins, not distance";
  EXPECT_TRUE(Anim(pc)->GetBool("attack1Bool"));
  EXPECT_FALSE(Anim(pc)->GetBool("attack0Bool"));
  Vector3 facing = pc->transform()->forward();
  // The full turn happens within this step. The ordinary turn would have covered just 10 degrees.
  EXPECT_NEAR(facing.x, 1.6f / std::hypot(1.6f, 0.6f), 1e-3f) << "faces the target at once";
  EXPECT_NEAR(facing.y, 0, 1e-5f);

  // Strikes the target that the step stored in lastEnemy and does not search again, so exactly one
  // enemy is hit.
  pc->Attack();
  EXPECT_EQ(far->hits, std::vector<float>{40});
  EXPECT_TRUE(nearer->hits.empty());
  EXPECT_TRUE(untagged->hits.empty());

  // The pulse ends: both swing flags drop.
  input->attack = false;
  FixedSteps(1);
  EXPECT_FALSE(Anim(pc)->GetBool("attack1Bool"));
  EXPECT_FALSE(Anim(pc)->GetBool("attack0Bool"));
  // The target killed: the next search takes the other one.
  far->currentHealth = -5;
  // Far still stands where it was, but its health is now below zero. The search has to drop it
  // even though it is the stored target.
  input->attack = true;
  canvas->attackNum = 0;
  FixedSteps(1);
  EXPECT_EQ(pc->lastEnemy->name(), "Nearer");
  EXPECT_TRUE(Anim(pc)->GetBool("attack0Bool"));
  EXPECT_FALSE(Anim(pc)->GetBool("attack1Bool"));
}

TEST_F(PlayerControllerTest, AttackingTheAirStillSwingsAndHitsNothing) {
  PlayerController* pc = Hero();
  // With its radius of 0.5 the capsule begins 1.7 ahead of the character. The bystander is much
  // closer, but its tag rules it out.
  FakeEnemyHealth* out = Enemy("OutOfReach", {0, 0, 2.2f});
  Enemy("Bystander", {0, 0, 0.5f}, 100, "Untagged");
  input->attack = true;
  FixedSteps(1);
  EXPECT_TRUE(log->Contains("No enemy found, attacking the air.", LogLevel::Info));
  EXPECT_FALSE(pc->lastEnemy);
  EXPECT_TRUE(Anim(pc)->GetBool("attack0Bool"));
  // Goes from the model through the helper to the character's Attack, which has to cope with
  // lastEnemy being empty.
  Anim(pc)->FireEvent("Attack");  // the swing's event lands on nobody
  EXPECT_TRUE(out->hits.empty());
}

TEST_F(PlayerControllerTest, ADeadCharacterNeitherMovesNorSearches) {
  PlayerController* pc = Hero();
  // Set by hand, so that the check below can tell a step that leaves the flags alone from one that
  // clears them.
  Anim(pc)->SetBool("runBool", true);
  pc->isDead = true;
  input->move = {0, 1};
  input->attack = true;
  FixedSteps(5);
  EXPECT_EQ(pc->transform()->position(), Vector3(0));
  EXPECT_TRUE(Anim(pc)->GetBool("runBool")) << "flags stay as they were";
  EXPECT_FALSE(Anim(pc)->GetBool("attack0Bool"));
  EXPECT_FALSE(log->Contains("No enemy found"));
  // The same input is still held, so movement has to resume with the next step and no other
  // preparation.
  pc->isDead = false;
  FixedSteps(1);
  EXPECT_GT(pc->transform()->position().z, 0);
}

TEST_F(PlayerControllerTest, WithoutCanvasPivotOrInputTheStepDoesNothing) {
  PlayerController* pc = Hero();
  input->move = {0, 1};
  Destroy(canvas->gameObject());
  // Carries out the destruction first, so that the steps below run without a canvas from the
  // start.
  world->Step(0);
  FixedSteps(3);
  EXPECT_EQ(pc->transform()->position(), Vector3(0));
  // No animator: movement and the search still run.
  world->CreateGameObject("Controls")->AddComponent<MobileInputCanvas>();
  Destroy(Anim(pc));
  // The component is destroyed and the reference cleared as well, so the step meets a plain
  // missing animator.
  pc->animator = nullptr;
  input->attack = true;
  FixedSteps(1);
  EXPECT_GT(pc->transform()->position().z, 0);
  EXPECT_TRUE(log->Contains("No enemy found, attacking the air."));
}

TEST_F(PlayerControllerTest, DamageComesFromTheSelectedCharacterOfTheSave) {
  struct Case {
    const char* what;
    int faction, agent, vorlin;
    int agents, vorlins;
    float expected;
    const char* logged;
  };
  // Agents deal 10, 20, 30 and vorlins 100, 110. Agent 1 gives 10 x (1 + 1) = 20, vorlin 1 gives
  // 100 + 10 = 110. An index outside the roster is logged and falls back to the first entry, 10 or
  // 100. An empty roster or an unknown faction leaves the template's 3.5, and only the empty
  // roster is logged.
  const Case cases[] = {
      {"agent", 0, 1, 0, 3, 2, 20, nullptr},
      {"vorlin", 1, 0, 1, 3, 2, 110, nullptr},
      {"agent index past the roster", 0, 7, 0, 3, 2, 10, "Selected agent index 7 is out of range"},
      {"negative vorlin index", 1, 0, -1, 3, 2, 100, "Selected vorlin index -1 is out of range"},
      {"empty roster", 0, 0, 0, 0, 2, 3.5f, "No agent characters in the save"},
      {"unknown faction", 2, 0, 0, 3, 2, 3.5f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data& d = Player::instance->data;
    d.currentFraction = c.faction;
    d.currentAgent = c.agent;
    d.currentVorlin = c.vorlin;
    d.AgentData->clear();
    d.VorlinData->clear();
    for (int i = 0; i < c.agents; ++i) d.AgentData->push_back({}), d.AgentData->back().Damage = 10.f * (i + 1);
    for (int i = 0; i < c.vorlins; ++i) d.VorlinData->push_back({}), d.VorlinData->back().Damage = 100.f + 10 * i;
    // Messages from earlier rows must not satisfy this row's check.
    log->Clear();
    auto objs = Spawn(R"([{"name": "Hero2", "components": [{"type": "PlayerController", "damage": 3.5}]}])");
    // Checked with no step after the spawn: the damage is taken from the save while the character
    // wakes.
    EXPECT_FLOAT_EQ(objs[0]->GetComponent<PlayerController>()->damage, c.expected);
    if (c.logged) {
      EXPECT_TRUE(log->Contains(c.logged)) << c.logged;
    }
    EXPECT_EQ(PlayerController::Local.get(), objs[0]->GetComponent<PlayerController>());
    Destroy(objs[0]);
    world->Step(0);
  }
}

TEST_F(PlayerControllerTest, ShotsLeaveEveryShootPointAndBulletsHitEnemiesOnly) {
  PlayerController* pc = Hero();
  pc->damage = 25;
  Ref<GameObject> gun2 = world->CreateGameObject("Gun2", pc->transform());
  gun2->transform()->localPosition = {0.5f, 1, 0.5f};
  // Turned 90 degrees to the right, so its bullet has to fly along +x. This shows that the
  // direction comes from the shoot point and not from the character.
  gun2->transform()->localRotation = math::Euler(0, 90, 0);
  pc->shootPoints.push_back(gun2->transform());
  pc->shootPoints.push_back(nullptr);  // a missing point is skipped

  GameObject* crate = world->CreateGameObject("Crate");
  crate->transform()->SetPosition({0, 1, 3});
  crate->AddComponent<BoxCollider>();
  FakeEnemyHealth* side = Enemy("Side", {4, 0, 0.5f});

  pc->ShootBullets();
  std::vector<PlayerBullet*> bullets = world->FindObjectsOfType<PlayerBullet>();
  ASSERT_EQ(bullets.size(), 2u);
  EXPECT_FLOAT_EQ(bullets[0]->damage, 25);
  Vector3 v0 = bullets[0]->GetComponent<Rigidbody>()->velocity, v1 = bullets[1]->GetComponent<Rigidbody>()->velocity;
  EXPECT_NEAR(v0.z, 10, 1e-4f);
  EXPECT_NEAR(v1.x, 10, 1e-4f);
  // Refs, because the plain bullet pointers must not be used once the bullets are destroyed, while
  // a Ref can still be asked.
  Ref<GameObject> straight(bullets[0]->gameObject()), sideways(bullets[1]->gameObject());

  // Up to 6 units of flight: the sideways bullet meets Side's capsule after about 3, and the
  // straight one has passed the crate at z = 3.
  world->StepSeconds(0.6f);
  EXPECT_EQ(side->hits, std::vector<float>{25});
  EXPECT_FALSE(sideways) << "a bullet goes at its first hit";
  EXPECT_TRUE(straight) << "an untagged crate does not stop it";
  // Brings the total to 1.6 s, just past the lifetime of 1.5 s.
  world->StepSeconds(1.0f);
  EXPECT_FALSE(straight) << "gone after its lifetime";
}

TEST_F(PlayerControllerTest, ModelEventsReachTheCharacterAndTheRadialPower) {
  PlayerController* pc = Hero();
  pc->damage = 12;
  FakeEnemyHealth* target = Enemy("Target", {0, 0, 1});
  input->attack = true;
  // The step stores the target in lastEnemy; without it the events below would strike nobody.
  FixedSteps(1);
  world->Step(0);  // the helper's first-frame step finds the radial power beside it
  Animator* model = Anim(pc);
  model->FireEvent("Attack");
  model->FireEvent("RadialPowerAttackStart");
  model->FireEvent("RadialPowerAttackEnd");
  // The swing and the radial pair together land two hits of 12, while the power is switched on and
  // then off once.
  EXPECT_EQ(target->hits, (std::vector<float>{12, 12}));
  EXPECT_EQ(model->GetComponent<FakeRadialPower>()->toggles, (std::vector<bool>{true, false}));
  model->FireEvent("Shoot");
  EXPECT_EQ(world->FindObjectsOfType<PlayerBullet>().size(), 1u);
  // The character's own Attack and Shoot answer the same events on its root.
  EXPECT_EQ(pc->gameObject()->SendMessage("Attack"), 1);
  EXPECT_EQ(target->hits.size(), 3u);
}

TEST_F(PlayerControllerTest, RemoteAvatarsShowTheirOwnersNameAndTalkingIcon) {
  // The hooks have to be in place before the spawn, because the character asks whether it is in a
  // room as it starts and logs the answer.
  OnlineRoomHooks::InOnlineRoom = [] { return true; };
  std::vector<std::string> roomList;
  OnlineRoomHooks::RoomExists = [] { return true; };
  OnlineRoomHooks::AddPlayerToList = [&](PlayerController& p) { roomList.push_back("add " + p.name()); };
  OnlineRoomHooks::RemovePlayerReference = [&](PlayerController& p) { roomList.push_back("remove " + p.name()); };
  // The view and the sounds sit on the root itself, and the rig with its camera controller is a
  // child, as the character looks for it there.
  auto objs = Spawn(R"([{"name": "Remote", "components": [
      {"type": "PlayerController", "nicknameText": "Remote/Label/Name", "speakerImage": "Remote/Label/Speaker",
       "Sounds": "Remote"},
      {"type": "FakeView"}, {"type": "FakeSounds"}, {"type": "Rigidbody"}],
    "children": [
      {"name": "Rig", "components": [{"type": "CameraController"}], "children": [{"name": "Camera"}]},
      {"name": "Label", "children": [{"name": "Name", "components": [{"type": "Text"}]},
                                     {"name": "Speaker", "active": false}]}]}])");
  auto* pc = objs[0]->GetComponent<PlayerController>();
  auto* view = objs[0]->GetComponent<FakeView>();
  auto* sounds = objs[0]->GetComponent<FakeSounds>();
  // These lines report state at the error level; they do not mean that something failed.
  EXPECT_TRUE(log->Contains("InOnlineRoom: True", LogLevel::Error));
  EXPECT_TRUE(log->Contains("View.IsMine: False", LogLevel::Error));
  EXPECT_TRUE(log->Contains("ControlledByMe: False", LogLevel::Error));
  EXPECT_FALSE(pc->ControlledByMe());
  EXPECT_EQ(pc->ID(), 1001);
  EXPECT_EQ(pc->ActorNumber, 2);
  EXPECT_EQ(pc->Nickname(), "Rival");
  EXPECT_EQ(pc->nicknameText->text, "Rival");
  // The name canvas is the parent of the nickname text, here Label.
  EXPECT_EQ(pc->NameCanvas()->name(), "Label");
  EXPECT_EQ(sounds->inits, 1);
  // A remote avatar must not take the Local slot, which enemies use to find the character to
  // chase.
  EXPECT_NE(PlayerController::Local.get(), pc);
  ASSERT_TRUE(pc->HeadCamera) << "found among the children";
  EXPECT_FALSE(pc->HeadCamera->gameObject()->activeSelf()) << "a remote copy's camera never runs";

  std::vector<bool> shown;
  pc->OnShowTalking.AddListener([&](bool on) { shown.push_back(on); }, pc);
  input->move = {0, 1};
  world->Step(0.02f);
  // The list entry appears with the first step, not during the spawn.
  EXPECT_EQ(roomList, std::vector<std::string>{"add Remote"});
  EXPECT_GE(sounds->updates, 1);
  EXPECT_EQ(pc->transform()->position(), Vector3(0)) << "a remote avatar never reads input";

  // The voice view is connected by hand, here to the same fake that already serves as the network
  // view.
  pc->VoiceView.Set(view);
  view->speaking = true;
  FixedSteps(2);
  EXPECT_TRUE(pc->speakerImage->activeSelf());
  // The owner is still speaking, so the icon goes off because of the mute alone.
  sounds->muted = true;
  FixedSteps(2);
  EXPECT_FALSE(pc->speakerImage->activeSelf());
  // Each state was held for two steps but raised once, so listeners are not called every frame.
  EXPECT_EQ(shown, (std::vector<bool>{true, false})) << "raised on changes only";

  // Created and owned by the same player: the room's list is left alone.
  Destroy(objs[0]);
  world->Step(0);
  // Still just the "add" entry: the remove hook was not called.
  EXPECT_EQ(roomList.size(), 1u);
}

TEST_F(PlayerControllerTest, OfflineTheCharacterIsAlwaysMine) {
  // The view says it is not mine. Outside a room that answer must not count, or the offline
  // character would ignore its player.
  PlayerController* pc = Hero(R"(, {"type": "FakeView"})");
  EXPECT_TRUE(pc->ControlledByMe());
  EXPECT_TRUE(pc->IsMyPlayer());
  // Offline the instance id is used and not the view's 1001.
  EXPECT_EQ(pc->ID(), pc->GetInstanceID());
  EXPECT_EQ(PlayerController::Local.get(), pc);
  EXPECT_EQ(pc->Nickname(), Player::instance->data.playerOnlineData.Nickname);
  EXPECT_TRUE(log->Contains("InOnlineRoom: False", LogLevel::Error));
  EXPECT_TRUE(log->Contains("ControlledByMe: True", LogLevel::Error));
  EXPECT_TRUE(log->Contains("Player component 'CameraController' is NULL!", LogLevel::Info));
  EXPECT_EQ(pc->baseInput.get(), input.get());
  Destroy(pc->gameObject());
  world->Step(0);
  EXPECT_FALSE(PlayerController::Local) << "a destroyed character compares as missing";

  // No registered input source: a keyboard-and-mouse one.
  Services::Register<BaseInput>(nullptr);
  // Spawned after the source was cleared, since a character chooses its source when it starts.
  PlayerController* other = Hero();
  ASSERT_NE(other->baseInput, nullptr);
  EXPECT_NE(dynamic_cast<StandaloneInput*>(other->baseInput.get()), nullptr);
}

TEST_F(PlayerControllerTest, FootstepsPlayOneClipOrWarn) {
  auto objs = Spawn(R"([{"name": "Model", "components": [
      {"type": "AudioSource", "playOnAwake": false},
      {"type": "AgentSoundManager", "footstepSound": ["characters/footstep_agent", "characters/footstep_agent_2"],
       "audioSource": "Model"}]},
    {"name": "Silent", "components": [{"type": "VorlinSoundManager", "footstepSound": []}]}])");
  // Checked before any step sound is asked for, so a clip that failed to load would be caught
  // here.
  EXPECT_EQ(log->Count("footstep"), 0) << "the game's footstep sounds load";
  EXPECT_EQ(objs[0]->SendMessage("PlayFootstep"), 1);
  // Two clips are listed, but one footstep plays one of them and not both.
  EXPECT_EQ(objs[0]->GetComponent<AudioSource>()->oneShotCount(), 1u);
  // This one has neither a source nor a clip, so the call has to end in a warning and not in a
  // crash.
  objs[1]->SendMessage("PlayFootstep");
  EXPECT_TRUE(log->Contains("Не установлен AudioSource или звук шагов.", LogLevel::Warning));
}
