/*
 * Gives combat tests a profile and the means to fill a world with bars, a character and enemies.
 * SetUp creates the profile with one record per faction; the spawn helpers are then called as a
 * test needs them. Each helper pastes names and numbers into a JSON text and hands it to Spawn.
 * Components find each other through object paths in that text, so an object's name and the paths
 * that mention it must change together.
 */
#pragma once
// A world with a profile, a character carrying its health, the four health
// bars, and enemies built from small documents.

#include <string>

#include "combat/EnemyAI.h"
#include "combat/EnemyAIHealth.h"
#include "combat/HealthBarViews.h"
#include "combat/PlayerController.h"
#include "combat/PlayerHealthController.h"
#include "core/Player.h"
#include "engine/Text.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Graphic.h"
#include "tests/core/CoreFixture.h"

class CombatWorld : public CoreFixture {
 protected:
  // The two records get different health, 1000 and 1500, so a test can tell which faction's figure
  // was used. Only the agent is given a name. The pointer is taken after the spawn, because the
  // Player object sets the shared instance.
  void SetUp() override {
    CoreFixture::SetUp();
    Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
    profile = Player::instance.get();
    profile->data.AgentData->push_back({});
    profile->data.AgentData->back().name = "Hero";
    profile->data.AgentData->back().Health = 1000;
    profile->data.VorlinData->push_back({});
    profile->data.VorlinData->back().Health = 1500;
  }

  // The four bars, each a slider with a text: HUD/AgentBar, HUD/AgentFarmBar, HUD/VorlinBar, HUD/VorlinFarmBar.
  void SpawnBars() {
    // Builds one bar; the name is used both for the object and inside its two paths. With
    // "AgentBar" the text is looked up at HUD/AgentBar/Value and the slider at HUD/AgentBar, so
    // the bar must be a direct child of HUD.
    auto bar = [](const std::string& name, const std::string& view) {
      return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"}, {"type": "Slider"},
                {"type": ")" + view + R"(", "healthText": "HUD/)" + name + R"(/Value", "healthSlider": "HUD/)" + name +
             R"("}], "children": [{"name": "Value", "components": [{"type": "Text"}]}]})";
    };
    Spawn(R"([{"name": "HUD", "components": [{"type": "Canvas"}], "children": [)" + bar("AgentBar", "AgentGameplayView") +
          "," + bar("AgentFarmBar", "AgentFarmChipView") + "," + bar("VorlinBar", "VorlinGameplayView") + "," +
          bar("VorlinFarmBar", "VorlinFarmChipView") + "]}]");
  }
  // A bar that was never spawned yields "<missing>", so a comparison fails with a readable
  // message.
  std::string BarText(const std::string& name) const {
    engine::GameObject* o = world->Find("HUD/" + name + "/Value");
    return o ? o->GetComponent<engine::Text>()->text : "<missing>";
  }

  // The own character with its health, a body and a collider tagged "Player".
  PlayerHealthController* SpawnCharacter(engine::Vector3 at = {0, 0, 0}, bool farm = false) {
    // The components refer to each other by the fixed path "Hero", so spawn one character per
    // world to keep that path unambiguous. The capsule's centre at 0.9 with a height of 1.8 puts
    // its feet at the object's own height.
    std::string doc = R"([{"name": "Hero", "tag": "Player", "layer": 9, "position": [)" + Vec(at) +
                      R"(], "components": [
      {"type": "PlayerController", "animator": "Hero"},
      {"type": "Animator", "controller": {"parameters": {"death": false, "runBool": false, "attack0Bool": false,
                                                         "attack1Bool": false},
                                          "states": [{"name": "idle", "loop": true}]}},
      {"type": "PlayerHealthController", "playerController": "Hero", "kickSound": ["kick", "kick2"],
       "dieSound": "die", "audioSource": "Hero", "isFarm": )" +
                      std::string(farm ? "true" : "false") + R"(},
      {"type": "AudioSource", "playOnAwake": false},
      {"type": "Rigidbody"},
      {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8}]}])";
    engine::GameObject* o = Spawn(doc)[0];
    return o->GetComponent<PlayerHealthController>();
  }

  // A melee (EnemyAI) or ranged (EnemyShooterAI) enemy without a nav-mesh agent
  // unless asked; extra is spliced into the AI's component node.
  engine::GameObject* SpawnEnemy(const std::string& name, engine::Vector3 at, bool ranged = false,
                                 const std::string& extra = "", bool withAgent = false) {
    // The health component links to its AI under a different key for each kind, so type and key
    // have to be chosen together.
    std::string ai = ranged ? "EnemyShooterAI" : "EnemyAI";
    std::string link = ranged ? "enemyShooterAI" : "enemyAI";
    // The extra text lands right after the animator's value, so it must bring its own leading
    // comma, as in , "speed": 3. The agent is spliced in as a whole array element with a trailing
    // comma, which is why a collider always follows it. Enemy names must be unique within a world,
    // because the bar, effects and sounds are all found by paths that begin with the name.
    std::string doc = R"([{"name": ")" + name + R"(", "tag": "Enemy", "layer": 8, "position": [)" + Vec(at) +
                      R"(], "components": [
      {"type": ")" + ai + R"(", "animator": ")" + name + R"(")" + extra + R"(},
      {"type": "EnemyAIHealth", ")" + link + R"(": ")" + name + R"(", "healthSlider": ")" + name +
                      R"(/Bar", "DamageReceiverEffect": ")" + name + R"(/Hit", "DieEffect": ")" + name +
                      R"(/Die", "musicobj": ")" + name + R"(/Music", "kickSound": ["enemies/robot_hit"],
       "dieSound": "enemies/robot_die", "audioSource": ")" + name + R"("},
      {"type": "Animator", "controller": {"parameters": {"runBool": false, "attack0Bool": false, "death": false,
                                                         "Start": false},
                                          "states": [{"name": "idle", "loop": true}]}},
      {"type": "AudioSource", "playOnAwake": false},
      )" + std::string(withAgent ? R"({"type": "NavMeshAgent", "speed": 4, "acceleration": 0},)" : "") +
                      R"({"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8}],
      "children": [{"name": "Bar", "components": [{"type": "Canvas", "renderMode": 1}, {"type": "Slider"}]},
                   {"name": "Hit", "components": [{"type": "ParticleSystem"}]},
                   {"name": "Die", "components": [{"type": "ParticleSystem"}]},
                   {"name": "Music"},
                   {"name": "Muzzle0", "position": [-0.4, 1.1, 0.6]},
                   {"name": "Muzzle1", "position": [0.4, 1.1, 0.6]}]}])";
    return Spawn(doc)[0];
  }

  // Gives the bare numbers, such as 1, 0, 2; the calling text supplies the square brackets.
  static std::string Vec(engine::Vector3 v) {
    return engine::Cat(v.x) + ", " + engine::Cat(v.y) + ", " + engine::Cat(v.z);
  }
  // Reads an animator parameter from the object itself, not from its children, so it suits the
  // characters and enemies built here.
  static bool Flag(engine::GameObject* o, const char* name) { return o->GetComponent<engine::Animator>()->GetBool(name); }

  // The live record, which tests may change at any time. It is set by SetUp and belongs to the
  // world, so it must not be kept beyond TearDown.
  Player* profile = nullptr;
};
