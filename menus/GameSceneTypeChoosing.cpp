/*
 * Keeps the chosen map type in step with a button group: each number the group reports is cast
 * straight to GameSceneType, so its numbers must match the enum's values.
 */
#include "menus/GameSceneTypeChoosing.h"

#include "engine/Log.h"
#include "engine/Reflection.h"
#include "ui_kit/SelectablesGroup.h"

ENGINE_COMPONENT(GameSceneTypeChoosing) { FIELD(gameScenesGroup); }

void GameSceneTypeChoosing::Awake() {
  if (SelectablesGroup* group = gameScenesGroup.get()) {
    group->onSelectedChanged.AddListener([this](std::uint8_t n) { ChooseGameScene(n); }, this);
  } else {
    engine::Log::Warning(">>> GameSceneTypeChoosing on '" + name() + "' has no gameScenesGroup");
  }
}

void GameSceneTypeChoosing::ChooseGameScene(std::uint8_t n) { currentMapType_ = static_cast<GameSceneType>(n); }
