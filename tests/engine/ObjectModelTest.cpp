// Lifecycle order, handles, destruction and document spawning.

#include <gtest/gtest.h>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Reflection.h"
#include "engine/World.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Entries read "label.Method", in the order the calls happen. The log lives outside the
// components, so an OnDestroy entry can still be read once its component is gone; it also outlives
// each test's world, so SetUp clears it.
std::vector<std::string> gCalls;

class Recorder : public Component {
 public:
  std::string label;
  int startOrder = 0;
  Ref<GameObject> other;
  Ref<Transform> otherTransform;
  std::vector<int> numbers;
  float speed = 5;
  void Awake() override { gCalls.push_back(label + ".Awake"); }
  void OnEnable() override { gCalls.push_back(label + ".OnEnable"); }
  void Start() override { gCalls.push_back(label + ".Start"); }
  void Update() override { gCalls.push_back(label + ".Update"); }
  void OnDisable() override { gCalls.push_back(label + ".OnDisable"); }
  void OnDestroy() override { gCalls.push_back(label + ".OnDestroy"); }
  int StartOrder() const override { return startOrder; }
  void Ping() { gCalls.push_back(label + ".Ping"); }
};

// The count goes up before the throw, so it shows how often Update was entered, not how often it
// finished.
class Thrower : public Component {
 public:
  int updates = 0;
  void Update() override {
    ++updates;
    throw std::runtime_error("boom");
  }
};

}  // namespace

// The registered names are the keys used by the JSON in these tests, and Ping is registered so
// that Invoke can find it by string. Renaming a member means changing those strings too.
ENGINE_COMPONENT(Recorder) {
  FIELD(label);
  FIELD(startOrder);
  FIELD(other);
  FIELD(otherTransform);
  FIELD(numbers);
  FIELD(speed);
  METHOD(Ping);
}
ENGINE_COMPONENT(Thrower) {}

class ObjectModelTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    gCalls.clear();
  }
  // Gives the position of the first matching entry, or -1 when the call was not logged.
  static int IndexOf(const std::string& call) {
    for (size_t i = 0; i < gCalls.size(); ++i) {
      if (gCalls[i] == call) return static_cast<int>(i);
    }
    return -1;
  }
};

// A refers to B, which comes later in the document, so references must be resolved across the
// whole batch. Each component gets Awake and OnEnable as a pair before the next one wakes, parents
// before children.
TEST_F(ObjectModelTest, WakeRunsInsideSpawnAndStartWaitsForTheBatch) {
  Spawn(R"([
    {"name": "A", "components": [{"type": "Recorder", "label": "a", "other": "B", "numbers": [1, 2]}]},
    {"name": "B", "components": [{"type": "Recorder", "label": "b", "startOrder": -5}],
     "children": [{"name": "Child", "components": [{"type": "Recorder", "label": "c", "otherTransform": "A"}]}]}
  ])");
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "c.Awake", "c.OnEnable"}));
  auto* a = world->Find("A")->GetComponent<Recorder>();
  EXPECT_EQ(a->other->name, "B");
  EXPECT_EQ(a->numbers, (std::vector<int>{1, 2}));
  EXPECT_EQ(a->speed, 5.f);  // a field the document leaves out keeps its default
  EXPECT_EQ(world->Find("B/Child")->GetComponent<Recorder>()->otherTransform->gameObject()->name, "A");
  gCalls.clear();
  // b has priority -5 while a and c keep 0, so the Starts run as b, a, c. The last check puts c's
  // Start ahead of a's Update, although a was spawned first.
  world->Step(1.f / 60);
  // Start order: the lower priority first, then the spawn order.
  EXPECT_EQ(IndexOf("b.Start"), 0);
  EXPECT_LT(IndexOf("a.Start"), IndexOf("c.Start"));
  EXPECT_LT(IndexOf("c.Start"), IndexOf("a.Update"));
}

TEST_F(ObjectModelTest, InactiveObjectsWakeWhenFirstActivated) {
  auto roots = Spawn(R"([{"name": "Off", "active": false, "components": [{"type": "Recorder", "label": "x"}]}])");
  world->Step(1.f / 60);
  EXPECT_TRUE(gCalls.empty());
  // SetActive(true) makes both calls before it returns. No Start is in the list because no frame
  // has run since.
  roots[0]->SetActive(true);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"x.Awake", "x.OnEnable"}));
  roots[0]->SetActive(false);
  EXPECT_EQ(gCalls.back(), "x.OnDisable");
}

namespace {
class HidesItself : public Recorder {
 public:
  void Awake() override {
    Recorder::Awake();
    gameObject()->SetActive(false);
  }
};
}  // namespace
ENGINE_COMPONENT(HidesItself) { BASE(Recorder); }

TEST_F(ObjectModelTest, AComponentWhoseAwakeHidesItsObjectIsEnabledOnlyWhenShown) {
  GameObject* o = world->CreateGameObject("H");
  auto c = std::make_unique<HidesItself>();
  c->label = "h";
  o->AddComponent(std::move(c));
  world->Step(1.f / 60);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "h.Awake"), 1);
  // OnEnable would follow Awake, but by then the object is inactive, so it is held back, even
  // through a frame. Showing the object delivers it once.
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "h.OnEnable"), 0);
  o->SetActive(true);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "h.OnEnable"), 1);
}

TEST_F(ObjectModelTest, DestroyIsDeferredIdempotentAndEmptiesRefs) {
  auto roots = Spawn(R"([{"name": "P", "components": [{"type": "Recorder", "label": "p"}],
                          "children": [{"name": "K", "components": [{"type": "Recorder", "label": "k"}]}]}])");
  // The test asks about both objects after they are gone. A Ref then tests false, where a raw
  // pointer would dangle.
  Ref<GameObject> parent = roots[0];
  Ref<Recorder> child = world->Find("P/K")->GetComponent<Recorder>();
  world->Step(1.f / 60);
  // Two calls on the parent must still give one OnDestroy. Neither call names the child; it goes
  // with its parent.
  Destroy(parent.get());
  Destroy(parent.get());
  EXPECT_TRUE(parent);  // still there until the end of the frame
  world->Step(1.f / 60);
  EXPECT_FALSE(parent);
  EXPECT_FALSE(child);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "p.OnDestroy"), 1);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "k.OnDestroy"), 1);
}

TEST_F(ObjectModelTest, DelayedDestroyAndInvokeCountGameTime) {
  auto roots = Spawn(R"([{"name": "P", "components": [{"type": "Recorder", "label": "p"}]}])");
  Ref<GameObject> obj = roots[0];
  auto* rec = obj->GetComponent<Recorder>();
  rec->Invoke("Ping", 0.2f);
  Destroy(obj.get(), 0.5f);
  // At time scale 0, 120 frames are 2 s of real time but no game time, so neither delay comes due.
  world->SetTimeScale(0);
  world->StepFrames(120);
  EXPECT_TRUE(obj);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "p.Ping"), 0);
  world->SetTimeScale(1);
  world->StepFrames(11);  // 0.183 s
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "p.Ping"), 0);
  // At 1/60 s a frame, 0.2 s falls on frame 12, where rounding could tip the result, so the checks
  // stand at frames 11 (0.183 s) and 13 (0.217 s). The next 17 frames make 30 in all.
  world->StepFrames(2);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "p.Ping"), 1);
  world->StepFrames(17);  // 0.5 s in all
  EXPECT_FALSE(obj);
}

TEST_F(ObjectModelTest, ExceptionsAreLoggedAndTheFrameGoesOn) {
  // Thrower comes first on the object, so its exception is raised ahead of r's Update. Three
  // updates on both show that a throw ends neither the frame nor the thrower's later updates.
  auto roots = Spawn(R"([{"name": "T", "components": [{"type": "Thrower"}, {"type": "Recorder", "label": "r"}]}])");
  world->StepFrames(3);
  EXPECT_EQ(roots[0]->GetComponent<Thrower>()->updates, 3);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "r.Update"), 3);
  EXPECT_TRUE(log->Contains("boom", LogLevel::Error));
}

TEST_F(ObjectModelTest, UnknownComponentTypesAreReportedAndSkipped) {
  auto roots = Spawn(R"([{"name": "U", "components": [{"type": "NoSuchThing"}, {"type": "Recorder", "label": "u"}]}])");
  EXPECT_TRUE(log->Contains("Unknown component type 'NoSuchThing'", LogLevel::Error));
  EXPECT_NE(roots[0]->GetComponent<Recorder>(), nullptr);
}

TEST_F(ObjectModelTest, EventSubscriptionsDieWithTheirOwner) {
  auto roots = Spawn(R"([{"name": "S", "components": [{"type": "Recorder", "label": "s"}]}])");
  Event<int> evt;
  int calls = 0;
  // The second argument ties the listener to that object's life. A listener that survived the
  // destroy would bring calls to 7.
  evt.AddListener([&](int v) { calls += v; }, roots[0]);
  evt.Invoke(2);
  Destroy(roots[0]);
  world->Step(1.f / 60);
  evt.Invoke(5);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(evt.HasListeners());
}

TEST_F(ObjectModelTest, TemplatesSpawnAtAPositionAndRotation) {
  UseTestAssets();
  WriteAsset("resources/Things/Box.json",
             R"({"name": "Box", "rotation": [0, 45, 0], "components": [{"type": "Recorder", "label": "box"}],
                 "children": [{"name": "Lid", "position": [0, 1, 0]}]})");
  Prefab p = Resources::Load("Things/Box");
  ASSERT_TRUE(p);
  // The position and rotation passed here replace the template's own, so the 45 degrees are gone.
  // The Lid keeps its local offset: height 0 plus 1 gives 1.
  GameObject* o = Instantiate(p, Vector3(3, 0, 4), math::Identity());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->transform()->position(), Vector3(3, 0, 4));
  EXPECT_EQ(o->transform()->rotation(), math::Identity());
  EXPECT_NEAR(o->transform()->Find("Lid")->position().y, 1.f, 1e-6);
  EXPECT_FALSE(Resources::Load("../secret"));
  EXPECT_FALSE(Resources::Load("Things/Missing"));
  EXPECT_TRUE(log->Contains("Refused resource path", LogLevel::Error));
}

TEST_F(ObjectModelTest, SceneLoadsReplaceTheSceneAndKeepMarkedObjects) {
  UseTestAssets();
  WriteAsset("scenes/One.json", R"({"objects": [{"name": "Keep", "components": [{"type": "Recorder", "label": "keep"}]},
                                                  {"name": "Drop"}]})");
  WriteAsset("scenes/Two.json", R"({"objects": [{"name": "New"}]})");
  world->SetBuildScenes({"One", "Two"});
  ASSERT_TRUE(world->LoadSceneImmediate("One"));
  DontDestroyOnLoad(world->Find("Keep"));
  // The load is only requested here and the swap happens in the next Step, so One is still active
  // below. Keep has to be marked before that step, or it would go the way of Drop.
  auto op = world->LoadSceneAsync("Two");
  ASSERT_TRUE(op);
  EXPECT_EQ(world->activeScene().name, "One");
  world->Step(1.f / 60);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(world->activeScene().name, "Two");
  EXPECT_EQ(world->activeScene().buildIndex, 1);
  EXPECT_NE(world->Find("Keep"), nullptr);
  EXPECT_EQ(world->Find("Drop"), nullptr);
  EXPECT_NE(world->Find("New"), nullptr);
  EXPECT_EQ(world->LoadSceneAsync("Nowhere"), nullptr);
  EXPECT_TRUE(log->Contains("Nowhere", LogLevel::Error));
}

namespace {

// Per-frame calls: each kind of component declares its own (or none, or keeps
// it out of public sight); the frame calls them in creation order whatever
// each type overrides.
class OnlyLate : public Component {
 public:
  std::string label;
  void LateUpdate() override { gCalls.push_back(label + ".LateUpdate"); }
};
class OnlyFixed : public Component {
 public:
  std::string label;
  void FixedUpdate() override { gCalls.push_back(label + ".FixedUpdate"); }
};
// Update is private here, but C++ checks access against the type a call is made through, so a call
// through Component still reaches this override.
class Hidden : public Component {
 public:
  std::string label;

 private:
  void Update() override { gCalls.push_back(label + ".Update"); }
};
// It has no ENGINE_COMPONENT line below, and its per-frame calls must arrive all the same.
class Unregistered : public Component {
 public:
  std::string label;
  void Update() override { gCalls.push_back(label + ".Update"); }
  void LateUpdate() override { gCalls.push_back(label + ".LateUpdate"); }
};
class Quiet : public Component {};
class Inherits : public OnlyLate {};  // the base's LateUpdate

}  // namespace

ENGINE_COMPONENT(OnlyLate) {}
ENGINE_COMPONENT(OnlyFixed) {}
ENGINE_COMPONENT(Hidden) {}
ENGINE_COMPONENT(Quiet) {}
ENGINE_COMPONENT(Inherits) { BASE(OnlyLate); }

TEST_F(ObjectModelTest, EveryPerFrameCallReachesItsComponentsInCreationOrder) {
  // phases holds one bit for each kind of frame call: none for Quiet, and just LateUpdate for
  // Inherits, which gets it from its base.
  EXPECT_EQ(ComponentRegistry::Find("Quiet")->phases, 0u);
  EXPECT_EQ(ComponentRegistry::Find("Inherits")->phases, unsigned{ComponentType::kLateUpdate});
  GameObject* o = world->CreateGameObject("o");
  o->AddComponent<OnlyLate>()->label = "late";
  o->AddComponent<Quiet>();
  o->AddComponent<Hidden>()->label = "hidden";
  o->AddComponent<Unregistered>()->label = "plain";
  o->AddComponent<OnlyFixed>()->label = "fixed";
  o->AddComponent<Inherits>()->label = "inherits";
  o->AddComponent<Recorder>()->label = "rec";
  // This step uses up one-time calls such as Recorder's Start, so they stay out of the list
  // compared below.
  world->Step(0.02f);
  gCalls.clear();
  world->Step(0.02f);  // one fixed step
  // Each phase goes through all the components before the next begins. So fixed logs first though
  // it was added fifth, and plain appears twice, once among the Updates and once among the
  // LateUpdates.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"fixed.FixedUpdate", "hidden.Update", "plain.Update", "rec.Update",
                                              "late.LateUpdate", "plain.LateUpdate", "inherits.LateUpdate"}));

  // Destroying some keeps the others' order.
  world->Destroy(o->GetComponent<Hidden>());
  world->Destroy(o->GetComponent<OnlyLate>());
  world->Step(0.f);
  gCalls.clear();
  // A step of length 0 still runs Update and LateUpdate but adds no time towards a fixed step, so
  // fixed is absent although it still exists.
  world->Step(0.f);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"plain.Update", "rec.Update", "plain.LateUpdate", "inherits.LateUpdate"}));
}

TEST_F(ObjectModelTest, ActiveInHierarchyAnswersAtOnceAfterEveryChange) {
  GameObject* root = world->CreateGameObject("root");
  GameObject* mid = world->CreateGameObject("mid", root->transform());
  GameObject* leaf = world->CreateGameObject("leaf", mid->transform());
  GameObject* other = world->CreateGameObject("other");
  // The steps build on each other, each starting from the tree the last one left. At "moved back
  // to the top" both root and other are hidden, yet leaf is active, because only its own flag and
  // its ancestors' flags count.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool leafActive;
  };
  const std::vector<Step> steps = {
      {"all active", [] {}, true},
      {"the root hidden", [&] { root->SetActive(false); }, false},
      {"moved under an active root", [&] { mid->transform()->SetParent(other->transform()); }, true},
      {"that root hidden", [&] { other->SetActive(false); }, false},
      {"moved back to the top", [&] { mid->transform()->SetParent(nullptr); }, true},
      {"itself hidden", [&] { leaf->SetActive(false); }, false},
      {"shown again", [&] { leaf->SetActive(true); }, true},
      {"moved under the hidden root", [&] { leaf->transform()->SetParent(root->transform()); }, false},
      {"that root shown", [&] { root->SetActive(true); }, true},
  };
  for (const Step& s : steps) {
    s.change();
    EXPECT_EQ(leaf->activeInHierarchy(), s.leafActive) << s.what;
  }
  auto spawned = Spawn(R"([{"name": "a", "children": [{"name": "b", "active": false, "children": [{"name": "c"}]}]}])");
  ASSERT_EQ(spawned.size(), 1u);
  GameObject* c = spawned[0]->child(0)->child(0);
  EXPECT_FALSE(c->activeInHierarchy());
  spawned[0]->child(0)->SetActive(true);
  EXPECT_TRUE(c->activeInHierarchy());
}
