#pragma once
// The player's profile: the live save record for the whole run, and the
// operations every subsystem uses to save, spend coins, read the faction level
// and request scene loads.

#include <cstdint>
#include <deque>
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
  // tells, when waited for, whether the file was written. A failed save is
  // logged at error level and tried again after a short wait (1 s, doubling
  // to 30 s) and once more when the game quits, until one succeeds; the
  // player is told when a run of failures starts and when it ends.
  SaveTicket SaveAll();

  // What a purchase buys: it applies the goods to `data` and returns how to
  // take them back.
  using Goods = std::function<std::function<void()>()>;
  // Pays and applies the goods, then saves both in one write, off the main
  // thread. False, with nothing changed, when the balance is short.
  // Purchases settle in the order they were made: one is confirmed once the
  // file holds it (its own write, or any later one: each holds every change
  // before it), and `onSaved` runs then. When every write that could hold it
  // has failed, it is taken back a frame later together with every purchase
  // made after it (which may build on it), the latest first: the coins
  // return, the goods go, and the player is told.
  bool TryToBuy(int priceCash, const Goods& goods = nullptr, std::function<void()> onSaved = nullptr);

  // Shows the player a short message (the scene's toast banner; the menus link
  // it). Gives a way to follow the message, or nothing when nothing can show it
  // now. A message is lost when its banner goes before the end (a scene change).
  // The profile's own messages wait in turn until each has been seen.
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
    std::uint64_t save = 0;  // the number of its save
    int price = 0;
    std::function<void()> takeBack;
    std::function<void()> onSaved;
  };
  void SettlePurchases();
  void RetryFailedSave();
  void WatchSaves();
  void ShowMessages();
  bool Unsay(const char* message);  // takes a waiting message back
  std::deque<PendingPurchase> pendingPurchases_;
  double retryAt_ = -1;      // when a failed save is tried again (-1: none is due)
  double retryWait_ = 0;     // the wait before that try
  std::uint64_t toldFailureRun_ = 0;  // the run of failed saves the player was told of
  std::uint64_t toldSavedRun_ = 0;    // the run whose end the player was told of
  std::deque<const char*> messages_;  // to tell, in turn
  const char* showing_ = nullptr;     // the message on the banner
  std::function<ToastState()> toast_;  // follows it while it shows

  std::unique_ptr<class SceneLoader> sceneLoader_;
  std::unique_ptr<::GameStateMachine> stateMachine_;
  std::unique_ptr<MapPrefsSetup> mapSetup_;
};
