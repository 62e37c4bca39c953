/*
 * Builds the world that the campaign tests play in. SetUp writes templates and scenes as JSON
 * text, put together by the static builders further down, then spawns a profile and fills its two
 * rosters. A test sets a mission list and the faction on that profile and loads a scene; the
 * driver there reads both, so they must be set before the load. The remaining helpers look at the
 * running world by object name or log text, and KillAll moves a mission on by dealing damage.
 */
#pragma once
// A world with a profile and small test templates and scenes for the level
// and farm drivers: a character "Hero" (Agents) / "Beast" (Vorlin) with its
// health and a camera rig, a standing enemy "Dummy" and a boss "Chief" per
// faction, and the scenes TestLevel, TestBoss and TestFarm built like the
// game's maps (each faction's driver and bar under objects that the result
// screen shows for the faction being played).

#include <string>
#include <vector>

#include "ads/StartHooks.h"
#include "campaign/AgentLevelSetter.h"
#include "campaign/FarmChipMode.h"
#include "campaign/GamePlayViewController.h"
#include "campaign/VorlinLevelSetter.h"
#include "combat/EnemyAI.h"
#include "combat/EnemyAIHealth.h"
#include "combat/HealthBarViews.h"
#include "combat/PlayerController.h"
#include "combat/PlayerHealthController.h"
#include "core/Player.h"
#include "core/SaveManager.h"
#include "engine/Text.h"
#include "engine/ui/Graphic.h"
#include "tests/core/CoreFixture.h"

class CampaignWorld : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    GameStartHooks::NewLaunch();  // no ad network runs unless a test starts one
    UseTestAssets();
    WriteAsset("resources/Agents/Hero.json", Character("Hero"));
    WriteAsset("resources/Agents/Scout.json", Character("Scout"));
    WriteAsset("resources/Vorlinsts/Beast.json", Character("Beast"));
    // Both factions get the same enemies, because the scenes name "Dummy" alone and either driver
    // must find it in its own faction's folder.
    for (const char* folder : {"Agents", "Vorlinsts"}) {
      WriteAsset(std::string("resources/") + folder + "/Enemies/Dummy.json", Enemy("Dummy", "DUMMY", true));
      WriteAsset(std::string("resources/") + folder + "/Enemies/Chief.json", Enemy("Chief", "BIG ONE", false));
    }
    WriteAsset("scenes/TestLevel.json", LevelScene(false));
    WriteAsset("scenes/TestBoss.json", LevelScene(true));
    WriteAsset("scenes/TestFarm.json", FarmScene());
    WriteAsset("scenes/Main.json", R"({"objects": []})");
    world->SetBuildScenes({"Main", "TestLevel", "TestBoss", "TestFarm"});

    // The Player has to be spawned before its instance is read; the roster entries below go
    // straight into the data it holds. Their names match the character templates written above,
    // and their Health is what the bars show, such as "1000/1000" for Hero.
    Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
    profile = Player::instance.get();
    AgentData hero;
    hero.name = "Hero";
    hero.visualName = "HERO";
    hero.Health = 1000;
    profile->data.AgentData->push_back(hero);
    VorlinData beast;
    beast.name = "Beast";
    beast.Health = 1200;
    profile->data.VorlinData->push_back(beast);
  }

  // Missions as the generator makes them, the first `passed` of them passed.
  void AgentMissions(std::vector<AgentMissionData> list) { *profile->data.agentMissionData = std::move(list); }
  // Like its Agent twin, it assigns into the vector behind the pointer and leaves the pointer
  // alone, so whoever shares that list sees the new missions too.
  void VorlinMissions(std::vector<VorlinMissionData> list) { *profile->data.vorlinMissionData = std::move(list); }

  // The assertion ends only this helper. A failed load marks the test as failed, but the calling
  // test still runs its next lines.
  void Load(const std::string& scene) { ASSERT_TRUE(world->LoadSceneImmediate(scene)); }

  // The name test is a prefix match, so a boss is left out even if its name carries a suffix.
  // Tests that want the boss fetch it themselves.
  std::vector<EnemyAIHealth*> LivingEnemies() const {
    std::vector<EnemyAIHealth*> out;
    for (auto* e : world->FindObjectsOfType<EnemyAIHealth>()) {
      if (!e->isDead && e->gameObject()->name.rfind("Chief", 0) != 0) out.push_back(e);
    }
    return out;
  }
  // The enemies are gathered before the first one is hit. The last kill of a wave can bring the
  // next wave in the same step, and those newcomers must survive the call: with waves of 6, 6 and
  // 8 the first call kills six and returns 6 while six new ones already stand. Enemies that died
  // earlier are not counted.
  int KillAll() {
    auto all = LivingEnemies();
    for (auto* e : all) e->TakeDamage(1e9f);
    return static_cast<int>(all.size());
  }
  // Looks the path up first. If nothing is found, the whole argument is compared with the names of
  // the objects that hold a Text, which helps for a bare name but not for a path with slashes.
  // "<missing>" then shows up in the failed comparison. An object found by its path must carry a
  // Text.
  std::string TextOf(const std::string& path) const {
    engine::GameObject* o = world->Find(path);
    if (!o) {
      for (auto* t : world->FindObjectsOfType<engine::Text>(true)) {
        if (t->gameObject()->name == path) return t->text;
      }
      return "<missing>";
    }
    return o->GetComponent<engine::Text>()->text;
  }
  // The first live object of that name decides, so the name should be unique in the scene; "Cash",
  // for one, stands under two panels. An object under an inactive parent counts as hidden, and so
  // does a name that is not found. Skipping dead objects keeps leftovers of a destroyed menu from
  // answering.
  bool Shown(const std::string& name) const {
    for (auto& o : world->objects()) {
      if (o->IsAlive() && o->name == name) return o->activeInHierarchy();
    }
    return false;
  }
  // Null while there is no local character, so step at least one frame after a load before using
  // the result.
  PlayerHealthController* Health() const {
    PlayerController* pc = PlayerController::Local.get();
    return pc ? pc->GetComponent<PlayerHealthController>() : nullptr;
  }
  int Cash() const { return profile->data.playerData.cash; }
  // Gives the first match, or the last one with `last`, since the loop then keeps overwriting its
  // result. Without a match it gives npos, the largest size_t, which matters when two positions
  // are compared with "less than".
  size_t IndexOfLine(const std::string& text, bool last = false) const {
    auto entries = log->Entries();
    size_t found = std::string::npos;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].text.find(text) != std::string::npos) {
        found = i;
        if (!last) break;
      }
    }
    return found;
  }

  // References between components are written as object paths that begin with the character's
  // name, so the root object and the references must change together. The camera sits two levels
  // down, at Rig/Cam, and it is the CameraController on Rig that points to it.
  static std::string Character(const std::string& name) {
    return R"({"name": ")" + name + R"(", "tag": "Player", "layer": 9, "components": [
      {"type": "PlayerController", "animator": ")" + name + R"(", "HeadCamera": ")" + name + R"(/Rig"},
      {"type": "Animator", "controller": {"parameters": {"death": false, "runBool": false, "attack0Bool": false,
                                                         "attack1Bool": false},
                                          "states": [{"name": "idle", "loop": true}]}},
      {"type": "PlayerHealthController", "playerController": ")" + name + R"("},
      {"type": "Rigidbody"},
      {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8}],
      "children": [{"name": "Rig", "components": [{"type": "CameraController", "Camera": ")" + name +
           R"(/Rig/Cam"}], "children": [{"name": "Cam", "components": [{"type": "Camera"}]}]}]})";
  }
  // A standing enemy (no chase range) or a boss that waits for its intro.
  static std::string Enemy(const std::string& name, const std::string& display, bool init) {
    // `init` fills isInit: Dummy is ready at once, while Chief starts with false and is switched
    // on when its intro ends. "Start" is the animator flag that the intro raises on the boss.
    return R"({"name": ")" + name + R"(", "tag": "Enemy", "layer": 8, "components": [
      {"type": "EnemyAI", "Name": ")" + display + R"(", "animator": ")" + name + R"(", "chaseRange": 0,
       "attackRange": 0, "isInit": )" + (init ? "true" : "false") + R"(},
      {"type": "EnemyAIHealth", "enemyAI": ")" + name + R"("},
      {"type": "Animator", "controller": {"parameters": {"runBool": false, "attack0Bool": false, "death": false,
                                                         "Start": false},
                                          "states": [{"name": "idle", "loop": true}]}},
      {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8}]})";
  }
  // The bars, the counter and the panels start inactive, so a test that sees one knows that
  // something switched it on. The counter's "ENEMIES: ?" likewise shows that no driver has written
  // to it yet.
  static std::string Hud(bool farm) {
    std::string agentView = farm ? "AgentFarmChipView" : "AgentGameplayView";
    std::string vorlinView = farm ? "VorlinFarmChipView" : "VorlinGameplayView";
    // The view and its Slider share one object, so healthSlider points back at the bar itself and
    // only the text is a child. The paths contain "HUD/", so the bars work only under that root.
    auto bar = [](const std::string& name, const std::string& view) {
      return R"({"name": ")" + name + R"(", "active": false, "components": [{"type": "Slider"}, {"type": ")" + view +
             R"(", "healthText": "HUD/)" + name + R"(/Value", "healthSlider": "HUD/)" + name +
             R"("}], "children": [{"name": "Value", "components": [{"type": "Text"}]}]})";
    };
    return R"({"name": "HUD", "components": [{"type": "Canvas"}], "children": [)" + bar("AgentBar", agentView) + "," +
           bar("VorlinBar", vorlinView) + R"(,
      {"name": "Counter", "active": false, "components": [{"type": "Text", "text": "ENEMIES: ?"}]},
      {"name": "Banner", "active": false, "children": [{"name": "LevelText", "components": [{"type": "Text"}]}]},
      {"name": "BossBanner", "active": false, "children": [
        {"name": "BossName", "components": [{"type": "Text"}]},
        {"name": "UserName", "components": [{"type": "Text"}]}]},
      {"name": "WinPanel", "active": false, "children": [
        {"name": "Cash", "components": [{"type": "Text", "text": "+0"}]},
        {"name": "Double", "components": [{"type": "Button"}]}]},
      {"name": "LosePanel", "active": false, "children": [{"name": "Cash", "components": [{"type": "Text", "text": "+0"}]}]},
      {"name": "PausePanel", "active": false}]})";
  }
  // The result screen with its panels; the farm has no win panel.
  static std::string ResultScreen(bool level) {
    // The win fields end in a comma because they are placed in front of "loosePanel", which both
    // kinds of screen have.
    std::string win = level ? R"("winPanel": "HUD/WinPanel", "WinCashText": "HUD/WinPanel/Cash",
        "DoubleRewardButton": "HUD/WinPanel/Double", )"
                            : "";
    return R"({"type": "GamePlayViewController", )" + win + R"("loosePanel": "HUD/LosePanel",
        "LooseCashText": "HUD/LosePanel/Cash", "pausePanel": "HUD/PausePanel",
        "agentObjects": ["AgentSide", "HUD/AgentBar"], "vorlinObjects": ["VorlinSide", "HUD/VorlinBar"]})";
  }
  static std::string Common() {
    return R"({"name": "Spawns", "children": [{"name": "PlayerSpawn", "position": [0, 0, -10]},
                                          {"name": "S0", "position": [5, 0, 10]},
                                          {"name": "S1", "position": [-5, 0, 10]}]})";
  }
  // The boss variant adds its intro fields to the Agent driver only; the Vorlin driver is the same
  // in both scenes.
  static std::string LevelScene(bool boss) {
    auto driver = [boss](const std::string& type) {
      // The object is left open here, without its closing brace, so that the boss fields can still
      // be appended before the return closes it.
      std::string d = R"({"type": ")" + type + R"(", "spawnpoint": "Spawns/PlayerSpawn",
        "remainEnemiesText": "HUD/Counter", "enemiesNames": ["Dummy"], "enemySpawnpoints": ["Spawns/S0", "Spawns/S1"],
        "levelStartPanel": "HUD/Banner", "levelText": "HUD/Banner/LevelText")";
      if (boss && type == "AgentLevelSetter")
        d += R"(, "BossStartObjects": ["Intro", "HUD/BossBanner"], "bossName": "HUD/BossBanner/BossName",
                "userName": "HUD/BossBanner/UserName")";
      return d + "}";
    };
    std::string objects = Common() + "," + Hud(false) + R"(,
      {"name": "AgentSide", "active": false, "components": [)" + driver("AgentLevelSetter") + R"(]},
      {"name": "VorlinSide", "active": false, "components": [)" + driver("VorlinLevelSetter") + R"(]},
      {"name": "Result", "components": [)" + ResultScreen(true) + R"(]})";
    if (boss) {
      // Chief is placed in the scene itself and so is there from the load, not spawned by a wave.
      // The intro object starts inactive and its clip runs once it is shown. The event at 1.0 s
      // comes before the clip's end at 1.5 s, which lets a test tell the two apart.
      objects += R"(,
      {"template": "Agents/Enemies/Chief", "name": "Chief", "position": [0, 0, 12]},
      {"name": "Intro", "active": false, "components": [
        {"type": "Animator", "controller": {"states": [{"name": "play", "duration": 1.5,
                                                        "events": [{"time": 1.0, "name": "EndCinematic"}]}]}},
        {"type": "CinematicController"}]})";
    }
    return R"({"objects": [)" + objects + "]}";
  }
  // The farm drivers get no counter text and no boss fields. The HUD still contains the counter,
  // because both kinds of scene share its builder.
  static std::string FarmScene() {
    auto driver = [](const std::string& type) {
      return R"({"type": ")" + type + R"(", "spawnpoint": "Spawns/PlayerSpawn", "enemiesNames": ["Dummy"],
        "enemySpawnpoints": ["Spawns/S0", "Spawns/S1"], "levelStartPanel": "HUD/Banner",
        "levelText": "HUD/Banner/LevelText"})";
    };
    return R"({"objects": [)" + Common() + "," + Hud(true) + R"(,
      {"name": "AgentSide", "active": false, "components": [)" + driver("AgentFarmChipMode") + R"(]},
      {"name": "VorlinSide", "active": false, "components": [)" + driver("VorlinFarmChipMode") + R"(]},
      {"name": "Result", "components": [)" + ResultScreen(false) + R"(]}]})";
  }

  // The start hooks are reset first, while the base fixture still stands, so an ad network started
  // by one test does not reach the next.
  void TearDown() override {
    GameStartHooks::NewLaunch();
    CoreFixture::TearDown();
  }

  // Not owned here: it points at the Player spawned in SetUp. Tests go on using it after scene
  // loads, so that object has to outlive them.
  Player* profile = nullptr;
};
