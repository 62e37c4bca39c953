#pragma once
// The map-type choice of the map popup: the button group's selection names
// the GameSceneType. Nothing reads the choice yet.

#include <cstdint>

#include "core/GameConstants.h"
#include "engine/Component.h"
#include "engine/Object.h"

class SelectablesGroup;

class GameSceneTypeChoosing : public engine::Component {
 public:
  engine::Ref<SelectablesGroup> gameScenesGroup;

  GameSceneType CurrentMapType() const { return currentMapType_; }

  void Awake() override;
  void ChooseGameScene(std::uint8_t n);

 private:
  GameSceneType currentMapType_ = GameSceneType::OnlineRoom;
};
