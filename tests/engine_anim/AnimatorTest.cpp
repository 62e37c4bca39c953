// State graphs, animation events in scaled time, and particle effects.

#include <gtest/gtest.h>

#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Receivers append here in firing order. It outlives a single test, so SetUp has to clear it.
std::vector<std::string> gEvents;

// Target of the clip events: an event's name in the graph is matched to a method registered under
// that name below.
class EventReceiver : public Component {
 public:
  bool jumpOnAttack = false;
  void Attack() {
    // The state is written down before the optional jump, so the entry shows the state the event
    // fired in.
    gEvents.push_back("Attack@" + GetComponent<Animator>()->currentState());
    if (jumpOnAttack) GetComponent<Animator>()->Play("idle");
  }
  void PlayFootstep() { gEvents.push_back("PlayFootstep"); }
  void Shoot() { gEvents.push_back("Shoot"); }
};

// The attack0 transition also asks for death to be false, so with both flags set only the death
// transition applies. Death has no exit time and is left by clearing its flag, while attack0
// leaves at the end of its 0.4 s.
const char* kGraph = R"({
  "parameters": {"runBool": false, "attack0Bool": false, "death": false},
  "defaultState": "idle",
  "states": [
    {"name": "idle", "duration": 1.0, "loop": true},
    {"name": "run", "duration": 0.5, "loop": true,
     "events": [{"time": 0.1, "name": "PlayFootstep"}, {"time": 0.35, "name": "PlayFootstep"}]},
    {"name": "attack0", "duration": 0.4,
     "events": [{"time": 0.0, "name": "Shoot"}, {"time": 0.2, "name": "Attack"}]},
    {"name": "death", "duration": 1.0}
  ],
  "transitions": [
    {"from": "*", "to": "death", "conditions": {"death": true}},
    {"from": "death", "to": "idle", "conditions": {"death": false}},
    {"from": "*", "to": "attack0", "conditions": {"attack0Bool": true, "death": false}},
    {"from": "attack0", "to": "idle", "exitTime": 1.0},
    {"from": "idle", "to": "run", "conditions": {"runBool": true}},
    {"from": "run", "to": "idle", "conditions": {"runBool": false}}
  ]
})";

}  // namespace

// The field entry lets a template set jumpOnAttack from JSON; the method entries are what
// animation events find by name.
ENGINE_COMPONENT(EventReceiver) {
  FIELD(jumpOnAttack);
  METHOD(Attack);
  METHOD(PlayFootstep);
  METHOD(Shoot);
}

class AnimatorTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    gEvents.clear();
    // Drops graphs cached under the same names by an earlier test, so Hero is read from the asset
    // written next.
    AnimatorGraph::ClearCache();
    WriteAsset("anim/Hero.json", kGraph);
    UseTestAssets();
  }
  // The controller text is pasted into the JSON as it stands. A graph's name therefore needs its
  // own quotes, and an object literal becomes an inline graph.
  Animator* Hero(const std::string& controller = "\"Hero\"") {
    auto objs = Spawn(R"([{"name": "Model", "components": [
        {"type": "Animator", "controller": )" + controller + R"(}, {"type": "EventReceiver"}]}])");
    return objs[0]->GetComponent<Animator>();
  }
  // Matches whole entries, so "Attack" would count nothing: those entries carry "@" and a state.
  int Count(const std::string& e) { return static_cast<int>(std::count(gEvents.begin(), gEvents.end(), e)); }
};

TEST_F(AnimatorTest, TransitionsFollowTheFlags) {
  Animator* a = Hero();
  ASSERT_NE(a->graph(), nullptr);
  EXPECT_EQ(a->currentState(), "idle");
  a->SetBool("runBool", true);
  world->Step(0.01f);
  EXPECT_EQ(a->currentState(), "run");
  EXPECT_TRUE(a->GetBool("runBool"));

  // Held attack flag: the swing plays out, returns to idle at its end, and starts again.
  a->SetBool("attack0Bool", true);
  world->Step(0.01f);
  EXPECT_EQ(a->currentState(), "attack0");
  // 20 frames are 0.2 s, about half of the 0.4 s swing, so the exit time is not reached yet.
  world->StepFrames(20, 0.01f);
  EXPECT_EQ(a->currentState(), "attack0") << "no restart into the state it is in";
  // Stops in the very frame that reaches idle, because the held flag leads back into attack0 on
  // the next step.
  world->StepUntil([&] { return a->IsInState("idle"); }, 30, 0.01f);
  world->Step(0.01f);
  EXPECT_EQ(a->currentState(), "attack0");

  // Death wins over everything and holds; clearing it returns to idle.
  a->SetBool("death", true);
  world->StepFrames(3, 0.01f);
  EXPECT_EQ(a->currentState(), "death");
  // 2 s is twice the length of the death clip, so its end alone does not lead out of the state.
  world->StepFrames(200, 0.01f);
  EXPECT_EQ(a->currentState(), "death");
  a->SetBool("death", false);
  // The other flags are dropped in the same frame, or idle would be left again for attack0 or run.
  a->SetBool("attack0Bool", false);
  a->SetBool("runBool", false);
  world->Step(0.01f);
  EXPECT_EQ(a->currentState(), "idle");
}

TEST_F(AnimatorTest, ClipEventsReachTheObjectsComponentsOnEveryLoop) {
  Animator* a = Hero();
  a->SetBool("runBool", true);
  world->StepFrames(100, 0.01f);  // 1 s of run: two cycles of 0.5 s, two footsteps each
  EXPECT_EQ(Count("PlayFootstep"), 4);
  // One long frame passing several cycles fires each event every time it is passed.
  gEvents.clear();
  world->Step(0.3f);  // 1.0 -> 1.3 s: the step at 1.1
  world->Step(1.0f);  // 1.3 -> 2.3 s: 1.35, 1.6, 1.85, 2.1
  EXPECT_EQ(Count("PlayFootstep"), 5);
}

TEST_F(AnimatorTest, EventsAtTheStartOfAClipFireOnEntry) {
  Animator* a = Hero();
  a->SetBool("attack0Bool", true);
  world->Step(0.05f);
  ASSERT_EQ(gEvents, std::vector<std::string>{"Shoot"});
  // Brings the clip to 0.25 s, past Attack at 0.2. Shoot at 0.0 belongs to the entry and is not
  // repeated.
  world->Step(0.2f);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"Shoot", "Attack@attack0"}));
}

TEST_F(AnimatorTest, NoEventsOrClipTimeWhilePaused) {
  Animator* a = Hero();
  a->SetBool("runBool", true);
  // 0.05 s stays short of the first footstep at 0.1, so the list is still empty when the pause
  // begins.
  world->Step(0.05f);
  float t = a->stateTime();
  world->SetTimeScale(0);
  // 5 s of real time would be ten cycles of run if clip time were not scaled.
  world->StepFrames(300);
  EXPECT_TRUE(gEvents.empty());
  EXPECT_FLOAT_EQ(a->stateTime(), t);
  a->SetBool("attack0Bool", true);
  world->StepFrames(10);
  EXPECT_EQ(a->currentState(), "run") << "no transitions in a paused world either";
  world->SetTimeScale(1);
  // The pending transition is taken before time advances, so the whole 0.25 s goes to attack0:
  // Shoot at 0.0 and Attack at 0.2 fire in one frame. Had run moved on first, from 0.05 to 0.3,
  // its footstep at 0.1 would be in the list.
  world->Step(0.25f);
  EXPECT_EQ(a->currentState(), "attack0");
  EXPECT_EQ(gEvents, (std::vector<std::string>{"Shoot", "Attack@attack0"}));
}

TEST_F(AnimatorTest, FireEventCallsReceiversAtOnceAndReportsMissingOnesOnce) {
  Animator* a = Hero();
  // No step follows, so the receiver must run inside the call itself, while the animator is still
  // in its default state.
  a->FireEvent("Attack");
  EXPECT_EQ(gEvents, std::vector<std::string>{"Attack@idle"});
  a->FireEvent("RadialPowerAttackStart");
  a->FireEvent("RadialPowerAttackStart");
  EXPECT_EQ(log->Count("AnimationEvent 'RadialPowerAttackStart' on 'Model' has no receiver!"), 1);
}

TEST_F(AnimatorTest, AReceiverThatChangesStateStopsTheRestOfThatClipsEvents) {
  auto objs = Spawn(R"([{"name": "Model", "components": [
      {"type": "Animator", "controller": "Hero"}, {"type": "EventReceiver", "jumpOnAttack": true}]}])");
  Animator* a = objs[0]->GetComponent<Animator>();
  a->SetBool("attack0Bool", true);
  world->Step(0.01f);
  // With the flag still set, idle would lead straight back into attack0 and hide the effect of the
  // jump.
  a->SetBool("attack0Bool", false);
  world->Step(1.0f);  // passes Attack at 0.2; the jump to idle drops the rest
  EXPECT_EQ(gEvents, (std::vector<std::string>{"Shoot", "Attack@attack0"}));
  EXPECT_EQ(a->currentState(), "idle");
}

TEST_F(AnimatorTest, InlineGraphsAndBadGraphs) {
  // This graph names no default state, so its first state is the one entered.
  Animator* inl = Hero(R"({"states": [{"name": "spin", "duration": 0.2, "loop": true,
      "events": [{"time": 0.1, "name": "Shoot"}]}]})");
  EXPECT_EQ(inl->currentState(), "spin");
  // 0.4 s is two cycles of 0.2 s, with Shoot passed at 0.1 and 0.3.
  world->StepFrames(40, 0.01f);
  EXPECT_EQ(Count("Shoot"), 2);
  inl->SetBool("anything", true);
  EXPECT_TRUE(inl->GetBool("anything")) << "a graph without declared parameters keeps any flag";

  Animator* missing = Hero("\"Nope\"");
  EXPECT_EQ(missing->graph(), nullptr);
  EXPECT_TRUE(log->Contains("Animator graph 'Nope' not found"));
  // Flags are kept even without a graph, so game code can set them and the world can step when an
  // asset is missing.
  missing->SetBool("runBool", true);
  EXPECT_TRUE(missing->GetBool("runBool"));
  world->Step(0.1f);

  Animator* unsafe = Hero("\"../secret\"");
  EXPECT_EQ(unsafe->graph(), nullptr);
  EXPECT_TRUE(log->Contains("is not a safe asset path"));

  WriteAsset("anim/Broken.json", "{ not json");
  EXPECT_EQ(Hero("\"Broken\"")->graph(), nullptr);
  EXPECT_TRUE(log->Contains("anim/Broken.json is not valid JSON"));

  // Each fault here is reported and skipped while the rest stays usable: an unknown default state
  // falls back to "one", the nameless state is dropped, and so are the transition to "two" and the
  // one that could fire at any time.
  Animator* odd = Hero(R"({"parameters": {"a": false}, "defaultState": "ghost",
      "states": [{"name": "one"}, {"duration": 2}],
      "transitions": [{"from": "one", "to": "two", "conditions": {"a": true}}, {"from": "*", "to": "one"}]})");
  EXPECT_EQ(odd->currentState(), "one");
  EXPECT_TRUE(log->Contains("Default state 'ghost'"));
  EXPECT_TRUE(log->Contains("A state without a name"));
  EXPECT_TRUE(log->Contains("Transition 'one' -> 'two'"));
  EXPECT_TRUE(log->Contains("has neither conditions nor an exit time"));
  // This graph declares "a", so unlike the inline graph above it refuses undeclared names. Two
  // attempts leave the flag false and log a single message.
  odd->SetBool("Start", true);
  odd->SetBool("Start", true);
  EXPECT_FALSE(odd->GetBool("Start"));
  EXPECT_EQ(log->Count("parameter 'Start' does not exist."), 1);
}

TEST_F(AnimatorTest, ParticleEffectsPlayWithTheirChildrenAndFade) {
  auto objs = Spawn(R"([{"name": "Muzzle", "position": [0, 1, 0], "components": [
      {"type": "ParticleSystem", "burstCount": 5, "startLifetime": 0.3, "duration": 0.2, "startSpeed": 2}],
      "children": [{"name": "Sparks", "components": [
        {"type": "ParticleSystem", "burstCount": 3, "startLifetime": 0.6, "duration": 0.2}]}]}])");
  auto* muzzle = objs[0]->GetComponent<ParticleSystem>();
  auto* sparks = objs[0]->transform()->GetChild(0)->gameObject()->GetComponent<ParticleSystem>();
  EXPECT_FALSE(muzzle->isPlaying());

  // The first draw must equal the one after InitState(12345u), so the test needs the generator to
  // be at the start of that seed here. An extra draw during setup or Spawn would break it.
  int before = Random::Range(0, 1000000);
  Random::InitState(12345u);
  EXPECT_EQ(Random::Range(0, 1000000), before);
  Random::InitState(12345u);
  muzzle->Play();
  EXPECT_EQ(Random::Range(0, 1000000), before) << "effects do not use the game's random numbers";

  EXPECT_TRUE(muzzle->isPlaying());
  EXPECT_TRUE(sparks->isPlaying());
  EXPECT_EQ(muzzle->particleCount(), 5);
  std::vector<ParticleSprite> sprites;
  ParticleSystem::CollectAll(*world, sprites);
  // 5 from the muzzle and 3 from its child.
  EXPECT_EQ(sprites.size(), 8u);

  world->Step(0.1f);
  for (const Particle& p : muzzle->particles()) {
    // The two ones cancel but for a slack of 0.01: 0.1 s at speed 2, at most 30 degrees off the z
    // axis, gives 0.2 * 0.866 = 0.173, so the bound is about 0.163.
    EXPECT_GT(p.position.z, 1 + 0.1f * 2 * std::cos(30 * math::kDeg2Rad) - 1.01f);
    EXPECT_LT(p.color.a, 1);
  }
  world->SetTimeScale(0);
  world->StepFrames(100);
  EXPECT_EQ(muzzle->particleCount(), 5) << "a paused game freezes effects";
  world->SetTimeScale(1);
  world->StepFrames(30, 0.01f);  // 0.4 s in all
  EXPECT_FALSE(muzzle->isPlaying());
  EXPECT_TRUE(sparks->isPlaying()) << "its longer-lived sparks are still out";
  // 0.7 s in all, past the 0.6 s lifetime of the sparks.
  world->StepFrames(30, 0.01f);
  EXPECT_FALSE(sparks->isPlaying());

  // Passing false leaves the children out, so the sparks stay at zero particles.
  muzzle->Play(false);
  EXPECT_EQ(sparks->particleCount(), 0);
  objs[0]->SetActive(false);
  EXPECT_FALSE(muzzle->isPlaying()) << "hiding an effect clears it";
}
