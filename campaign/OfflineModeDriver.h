#pragma once
// What the offline drivers share (the level drivers and the chip-farm
// drivers, both factions): the published first-wins instance, the placing of
// the player's selected character, and the spawn of one enemy of a random
// kind at a random spawn point. The faction decides the resource folders:
// "Agents/" and "Agents/Enemies/" for faction 0, "Vorlinsts/" and
// "Vorlinsts/Enemies/" for faction 1.

#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class GameObject;
class Text;
class Transform;
}  // namespace engine
class PlayerController;

class OfflineModeDriver : public engine::Component {
 public:
  engine::Ref<engine::Transform> spawnpoint;
  engine::Ref<engine::GameObject> player;
  engine::Ref<PlayerController> playerController;
  int EnemiesAlive = 0;
  std::vector<std::string> enemiesNames;
  std::vector<engine::Ref<engine::Transform>> enemySpawnpoints;
  engine::Ref<engine::GameObject> levelStartPanel;
  engine::Ref<engine::Text> levelText;
  // The character template that plays when the profile has no character of
  // the faction (an empty roster); the faction's folder is put in front.
  std::string defaultCharacter;

  virtual int Faction() const = 0;
  std::string CharacterFolder() const { return Faction() == 0 ? "Agents/" : "Vorlinsts/"; }
  std::string EnemyFolder() const { return CharacterFolder() + "Enemies/"; }

  // The driver creates the character that the health bars, the boosters and
  // the enemies of the scene read in their own Start: it starts first.
  int StartOrder() const override { return -100; }

 protected:
  // Creates the selected character at spawnpoint; false (logged) when no
  // template could be created.
  bool PlaceCharacter();
  // One enemy: a random name, then a random spawn point; null (logged) when
  // the scene lists none or the template is missing.
  engine::GameObject* SpawnOneEnemy();
  void ShowObject(const engine::Ref<engine::GameObject>& object, bool show);

 private:
  engine::GameObject* CreateCharacter(const std::string& name);
  bool warnedNoEnemies_ = false;
};
