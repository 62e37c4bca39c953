#pragma once
// The player's profile: the live save record for the whole run, and the
// operations every subsystem uses to save, spend coins, read the faction level
// and request scene loads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameConstants.h"
#include "core/MapPreferences.h"
#include "core/SaveManager.h"
#include "core/SaveRecords.h"
#include "engine/Component.h"

namespace engine {
class AudioMixer;
}
class GameStateMachine;
class IRoutineRunner;

class Player : public engine::Component {
 public:
  // The one live profile; the first to wake keeps it.
  static inline engine::Ref<Player> instance;

  // Scene lists that seed an empty save.
  SharedList<AgentMissionData> agentMissionData = std::make_shared<std::vector<AgentMissionData>>();
  SharedList<VorlinMissionData> vorlinMissionData = std::make_shared<std::vector<VorlinMissionData>>();
  SharedList<VorlinPassData> vorlinPassData = std::make_shared<std::vector<VorlinPassData>>();

  Data data;

  ::GameStateMachine* GameStateMachine() const { return stateMachine_.get(); }
  MapPrefsSetup* MapSetup() const { return mapSetup_.get(); }
  GameSceneType CurrentSceneType = GameSceneType::OnlineRoom;

  // Saves the whole profile. The main thread pays for a copy only; the ticket
  // tells, when waited for, whether the file was written (failures are also
  // logged at error level, and shown to the player once per run of failures).
  SaveTicket SaveAll();

  // What a purchase buys: it applies the goods to `data` and returns how to
  // take them back.
  using Goods = std::function<std::function<void()>()>;
  // Pays and applies the goods, then saves both in one write, off the main
  // thread. False, with nothing changed, when the balance is short. Should
  // that write fail, the purchase is taken back a frame later: the coins
  // return, the goods go, and the player is told.
  bool TryToBuy(int priceCash, const Goods& goods = nullptr);

  // Shows the player a short message (the scene's toast banner; the menus link
  // it). Gives a way to follow the message, or nothing when nothing can show it
  // now. A message is lost when its banner goes before the end (a scene change).
  enum class ToastState { Showing, Seen, Lost };
  static inline std::function<std::function<ToastState()>(const std::string&)> ShowToast;
  // The number of missions of the longest campaign in the scene's data, or 0
  // when the scene has none (the campaign links it): the save keeps that many.
  static inline std::function<int()> CampaignLength;
  int LastAvailableAgentMission() const;
  int LastAvailableVorlinMission() const;
  void SaveAgentMission();
  void SaveVorlinMission();
  void GameOpenCounter();
  void SetUserDefaultVolume();
  void LoadScene(GameSceneType map, bool isGameScene, bool isOnline, std::function<void()> callback = nullptr,
                 std::optional<MapPreferences> mapPreferences = std::nullopt);
  void Initialize(IRoutineRunner* routineRunner, std::shared_ptr<engine::AudioMixer> mixer,
                  const std::string& blacklistPath);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  ~Player() override;

 private:
  struct PendingPurchase {
    SaveTicket save;
    int price = 0;
    std::function<void()> takeBack;
  };
  void SettlePurchases();
  void TellOfFailedSaves();
  std::vector<PendingPurchase> pendingPurchases_;
  bool Tell(const char* text);
  std::uint64_t toldFailureRun_ = 0;  // the run of failed saves the player was told of
  std::function<ToastState()> toast_;  // the message about it, while it shows

  std::unique_ptr<class SceneLoader> sceneLoader_;
  std::unique_ptr<::GameStateMachine> stateMachine_;
  std::unique_ptr<MapPrefsSetup> mapSetup_;
};
