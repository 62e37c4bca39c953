#pragma once
// The open-world part of the room's display: takes the typed chat line, masks
// the listed words, sends it and writes the chat lines in their colours. Its
// party controls do nothing.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class RectTransform;
}
class CensorshipService;
class PartyChat;
class Player;
class UserProfileService;

class OpenWorldView : public engine::Component {
 public:
  engine::Color targetOutlineColor{1, 1, 1, 1};
  engine::Ref<engine::RectTransform> addToPartyRect;
  engine::Ref<Player> addToPartyTarget;
  float canvasScale = 1;
  engine::Ref<PartyChat> chat;
  engine::Color myMessageColor{0.5f, 0.85f, 1, 1};
  engine::Color logMessageColor{0.7f, 0.7f, 0.7f, 1};
  engine::Ref<engine::RectTransform> chatHistoryContent;
  UserProfileService* profileService = nullptr;
  CensorshipService* censorshipService = nullptr;

  void SendChatMessage();
  void AddMyMessageForAll(const std::string& text);
  void AddChatMessageForAll(const std::string& name, const std::string& text);
  void ChooseAllChat();
  engine::Routine UpdateChatHistoryHeight();

  // The party controls: no party exists.
  void GamePartyStarted(const std::string& room, const std::string& lobby);
  bool CanActivateAddToPartyButton(const std::string&) const { return false; }
  std::vector<std::string> GetAllUsersIds() const { return {}; }
  bool TryStartGame(const std::string& roomName) const { return roomName.empty(); }
  engine::Routine RebuildLayout();
  void DisconnectFromParty() {}

  void Awake() override;
  void Start() override;
};
