// The game's playable character templates and the training map.

#include <gtest/gtest.h>

#include "combat/AnimatorHelper.h"
#include "combat/CameraController.h"
#include "combat/CharacterSoundManager.h"
#include "combat/EnemyAI.h"
#include "combat/EnemyAIHealth.h"
#include "combat/MobileInputCanvas.h"
#include "combat/PlayerBullet.h"
#include "combat/PlayerController.h"
#include "core/Player.h"
#include "engine/Transform.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Graphic.h"
#include "tests/core/CoreFixture.h"

using namespace engine;

namespace {
// Spawns the playable characters from their templates and plays them through a scripted input. A
// test writes the fields of HeldInput and steps the world; the character reads them through the
// BaseInput service, so a value stays held until the test changes it. The first test inspects how
// each template is wired, the other two let one character walk and fight on the training map. The
// Player's profile supplies the damage that the shots are checked against.
class HeldInput : public BaseInput {
 public:
  Vector2 move{0, 0};
  bool attack = false;
  Vector2 MoveVector() const override { return move; }
  Vector2 LookVector() const override { return {0, 0}; }
  bool JetPackActivate() const override { return false; }
  bool Attack() const override { return attack; }
  bool ShootActivate() const override { return false; }
};

// Log lines of warning or error level, less the three diagnostic lines every character logs on waking.
std::vector<std::string> Problems(const MemoryLogSink& log) {
  std::vector<std::string> out;
  for (const LogEntry& e : log.Entries()) {
    if (e.level == LogLevel::Info) continue;
    // rfind with position 0 can match only at the start of the text, so this is a prefix test: a
    // line that merely contains one of these words further on is still reported.
    if (e.text.rfind("InOnlineRoom: ", 0) == 0 || e.text.rfind("View.IsMine: ", 0) == 0 ||
        e.text.rfind("ControlledByMe: ", 0) == 0)
      continue;
    out.push_back(e.text);
  }
  return out;
}
}  // namespace

// Keeps the input as a shared pointer, so the test and the service work on one object. The canvas
// is a plain pointer into the current scene, and a test that loads another scene has to create a
// new one before using it.
class CharacterTemplatesTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    input = std::make_shared<HeldInput>();
    Services::Register<BaseInput>(input);
    Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
    Player::instance->data.AgentData->push_back({});
    // The shooting test expects a bullet to carry exactly this 50.
    Player::instance->data.AgentData->back().Damage = 50;
    canvas = world->CreateGameObject("Controls")->AddComponent<MobileInputCanvas>();
  }
  std::shared_ptr<HeldInput> input;
  MobileInputCanvas* canvas = nullptr;
};

TEST_F(CharacterTemplatesTest, EveryCharacterSpawnsWithItsWholeContract) {
  for (const char* path : {"Agents/Scout", "Agents/Striker", "Vorlinsts/Drone", "Vorlinsts/Brute"}) {
    SCOPED_TRACE(path);
    // Emptied before the template is spawned, so a problem found below belongs to this character
    // and not to the one before it.
    log->Clear();
    GameObject* o = Instantiate(Resources::Load(path), {0, 0, 0}, math::Identity());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Problems(*log), std::vector<std::string>{});
    auto* pc = o->GetComponent<PlayerController>();
    ASSERT_NE(pc, nullptr);
    // Local has to point to the newest character, which also shows that the previous pass left no
    // stale one in its place.
    EXPECT_EQ(PlayerController::Local.get(), pc);
    auto* collider = o->GetComponent<CapsuleCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->CompareTag("Player"));
    EXPECT_FALSE(collider->isTrigger);
    EXPECT_NE(pc->rb.get(), nullptr);

    ASSERT_TRUE(pc->HeadCamera);
    EXPECT_EQ(pc->HeadCamera->transform()->parent(), nullptr) << "the rig leaves the character";
    EXPECT_NE(pc->HeadCamera->GetComponentInChildren<engine::Camera>(), nullptr);
    ASSERT_TRUE(pc->cameraTransform);

    ASSERT_TRUE(pc->animator);
    const AnimatorGraph* g = pc->animator->graph();
    ASSERT_NE(g, nullptr);
    // FindState gives an index into the graph's states, and a negative one means the state is
    // missing.
    for (const char* state : {"idle", "run", "attack0", "attack1", "death"}) EXPECT_GE(g->FindState(state), 0) << state;
    for (const char* param : {"runBool", "attack0Bool", "attack1Bool", "death"})
      EXPECT_TRUE(pc->animator->HasParameter(param)) << param;
    // Lists the event names of a state in their stored order. The state must exist: a negative
    // index cast to size_t would become a huge one.
    auto events = [&](const char* state) {
      std::vector<std::string> names;
      for (auto& e : g->states[static_cast<size_t>(g->FindState(state))].events) names.push_back(e.name);
      return names;
    };
    // For the run only the first event is fixed and more may follow; attack0 must have exactly one
    // event, so a second Attack in the clip would fail here.
    EXPECT_EQ(events("run")[0], "PlayFootstep");
    EXPECT_EQ(events("attack0"), std::vector<std::string>{"Attack"});

    auto* helper = pc->animator->GetComponent<AnimatorHelper>();
    ASSERT_NE(helper, nullptr);
    // The helper sits on the animator's object, so it needs this link to reach the controller of
    // the same character.
    EXPECT_EQ(helper->playerController.get(), pc);
    auto* steps = pc->animator->GetComponent<CharacterSoundManager>();
    ASSERT_NE(steps, nullptr);
    EXPECT_FALSE(steps->footstepSound.empty());
    for (auto& clip : steps->footstepSound) EXPECT_NE(clip, nullptr);
    EXPECT_TRUE(steps->audioSource);

    EXPECT_TRUE(pc->bulletTemplate);
    ASSERT_FALSE(pc->shootPoints.empty());
    for (auto& sp : pc->shootPoints) EXPECT_TRUE(sp);
    EXPECT_TRUE(pc->shootPart);
    EXPECT_TRUE(pc->nicknameText);
    EXPECT_FALSE(pc->nicknameText->gameObject()->activeSelf()) << "the own character's label is hidden";
    EXPECT_TRUE(pc->speakerImage);
    EXPECT_FALSE(o->GetComponentsInChildren<PrimitiveRenderer>().empty());

    // The camera rig has left the character's hierarchy, so destroying the character alone would
    // leave the rig behind for the next pass.
    Destroy(pc->HeadCamera->gameObject());
    Destroy(o);
    // A step of zero length lets the world process the removals without moving time on.
    world->Step(0);
  }
}

TEST_F(CharacterTemplatesTest, OnTheTrainingMapTheCharacterWalksIntoAPillarAndFights) {
  world->SetBuildScenes({"Map_Training"});
  ASSERT_TRUE(world->LoadSceneImmediate("Map_Training"));
  EXPECT_EQ(Problems(*log), std::vector<std::string>{});
  canvas = world->CreateGameObject("Controls")->AddComponent<MobileInputCanvas>();  // the old scene's went with it
  GameObject* spawn = world->Find("SpawnPoints/PlayerSpawn");
  ASSERT_NE(spawn, nullptr);
  GameObject* hero = Instantiate(Resources::Load("Agents/Scout"), spawn->transform()->position(), math::Identity());
  auto* pc = hero->GetComponent<PlayerController>();
  world->Step(1.f / 60);

  // Straight ahead stands a pillar (its face at z = -8.6); the capsule's radius is 0.4.
  input->move = {0, 1};
  world->StepSeconds(2.f);
  // The centre stops one radius short of the face: -8.6 - 0.4 = -9.0. The checks on x and y show
  // that it neither slides sideways along the pillar nor climbs it.
  EXPECT_NEAR(hero->transform()->position().z, -9.0f, 0.02f);
  EXPECT_NEAR(hero->transform()->position().x, 0, 1e-3f);
  EXPECT_FLOAT_EQ(hero->transform()->position().y, 0);
  // The stick is still held, so the run goes on playing although the pillar blocks the way.
  EXPECT_EQ(pc->animator->currentState(), "run");

  // A swing at nobody, then the second attack, whose clip shoots.
  input->move = {0, 0};
  input->attack = true;
  // Picks the second attack; it has to be set before the frames in which the held button is read.
  canvas->attackNum = 1;
  world->StepFrames(6);
  input->attack = false;
  EXPECT_TRUE(log->Contains("No enemy found, attacking the air."));
  EXPECT_EQ(pc->animator->currentState(), "attack1");
  // The button is already released: the shot comes later, from the clip, so the test waits up to
  // 30 frames for it.
  ASSERT_TRUE(world->StepUntil([&] { return !world->FindObjectsOfType<PlayerBullet>().empty(); }, 30));
  EXPECT_FLOAT_EQ(world->FindObjectsOfType<PlayerBullet>()[0]->damage, 50);
  EXPECT_TRUE(pc->shootPart->isPlaying());
  world->StepFrames(5);
  // Still one bullet five frames on: holding the button for six frames started a single shot, and
  // the bullet has not vanished yet.
  EXPECT_EQ(world->FindObjectsOfType<PlayerBullet>().size(), 1u);
  world->StepSeconds(1.f);
  EXPECT_EQ(pc->animator->currentState(), "idle");
}

// A robot that walks up to a character standing still stops to strike where the
// character's swing reaches it: every attack made while it stands there hits.
TEST_F(CharacterTemplatesTest, ARobotThatStopsToStrikeStandsWithinTheSwing) {
  world->SetBuildScenes({"Map_Training"});
  ASSERT_TRUE(world->LoadSceneImmediate("Map_Training"));
  canvas = world->CreateGameObject("Controls")->AddComponent<MobileInputCanvas>();
  Vector3 at = world->Find("SpawnPoints/PlayerSpawn")->transform()->position();
  GameObject* hero = Instantiate(Resources::Load("Agents/Scout"), at, math::Identity());
  Player::instance->data.AgentData->back().Health = 100000;  // it must outlive the strikes
  world->Step(1.f / 60);
  // The robot starts about 5.8 m away (the root of 5 * 5 + 3 * 3) and off to one side, so it has
  // to walk before it can strike.
  GameObject* robot = Instantiate(Resources::Load("Agents/Enemies/Robot"), at + Vector3{5, 0, 3}, math::Identity());
  auto* ai = robot->GetComponent<EnemyAI>();
  auto* health = robot->GetComponent<EnemyAIHealth>();
  ASSERT_TRUE(ai && health);

  int swings = 0;
  for (int strike = 0; strike < 3; ++strike) {
    SCOPED_TRACE(strike);
    ASSERT_TRUE(world->StepUntil([&] { return ai->isAttacking; }, 60 * 10)) << "the robot comes and strikes";
    // Read just before the button goes down, so each pass measures the loss from its own swing and
    // not from earlier ones.
    float before = health->currentHealth;
    input->attack = true;
    world->StepFrames(6);
    input->attack = false;
    ++swings;
    // Gives the attack clip time to reach its hit before the health is compared.
    world->StepSeconds(1.f);
    Vector3 d = robot->transform()->position() - hero->transform()->position();
    EXPECT_LT(health->currentHealth, before) << "the swing misses a robot " << math::Magnitude(d) << " m away";
    // Waits for the strike to end; otherwise the next pass would find isAttacking still set and
    // count the same strike again.
    ASSERT_TRUE(world->StepUntil([&] { return !ai->isAttacking; }, 60 * 3));
  }
  EXPECT_EQ(swings, 3);
  // The log covers the whole fight, so a single swing that found no enemy in any of the three
  // passes fails the test.
  EXPECT_FALSE(log->Contains("No enemy found, attacking the air."));
}
