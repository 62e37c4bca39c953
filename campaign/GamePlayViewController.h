#pragma once
// The result and pause screen of every level map and of the chip farm. When it
// wakes it shows the scene objects of the faction being played (that faction's
// driver and health bar among them, so exactly one driver runs). It shows the
// outcome the driver reports: a win with its coins plus the 20 per enemy that
// the kills paid, which a rewarded ad pays once more (GetDoubleReward); a loss
// with its coins. The buttons leave the scene, each behind an interstitial of
// the network that IPInfo::CanShowPrimary names at the tap and with its
// analytics event: NextLevel and Restart load the map of the faction's first
// mission not passed (the next one after a win, the same one after a loss),
// MainMenu sets the time scale to 1 and loads the menu. RestartChipFarm reloads
// the farm at once. Pause / UnPause stop and restart game time.
//
// When every mission of the faction is passed there is no mission to load:
// NextLevel and Restart then go back to the menu.

#include <memory>
#include <vector>

#include "engine/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

class GamePlayViewController : public engine::Component {
 public:
  static constexpr int kCashPerEnemy = 20;
  static constexpr const char* kWinEvent = "Offline win";
  static constexpr const char* kLooseEvent = "Offline loose";
  static constexpr const char* kNextLevelEvent = "Next level in offline mode";
  static constexpr const char* kRestartEvent = "Restart level in offline mode";
  static constexpr const char* kMainMenuEvent = "Main menu in offline mode";

  // The first screen to wake is published.
  static inline engine::Ref<GamePlayViewController> Instance;

  engine::Ref<engine::GameObject> pausePanel;
  engine::Ref<engine::GameObject> winPanel;
  engine::Ref<engine::Text> WinCashText;
  engine::Ref<engine::GameObject> loosePanel;
  engine::Ref<engine::Text> LooseCashText;
  std::vector<engine::Ref<engine::GameObject>> agentObjects;   // shown when the Agents are played
  std::vector<engine::Ref<engine::GameObject>> vorlinObjects;  // shown when the Vorlin are played
  int doublereward = 0;  // the win's coins as shown, paid once more by the double reward
  engine::Ref<engine::GameObject> DoubleRewardButton;

  void Awake() override;

  // Called by the level drivers with the mission's reward just paid.
  void ShowWin(int cash);
  // Called by the level drivers with the enemy count, by the farm drivers with
  // the collected farm reward.
  void ShowLoose(int cash);

  // Buttons.
  void GetDoubleReward();
  void NextLevel();
  void Restart();
  void RestartChipFarm();
  void Pause();
  void UnPause();
  void MainMenu();

  bool doubleRewardPaid() const { return doubleReward_->paid; }

 private:
  struct DoubleReward {
    bool paid = false;
  };
  // The enemy count of the mission the level driver has just settled.
  int SettledEnemyCount() const;
  static void ShowInterstitial(void (*continuation)());
  // The continuations, run after the ad (they need nothing of the screen,
  // which may be gone by then).
  static void LoadCurrentMission();
  static void BackToMenu();

  // Shared with the reward callbacks: one payment per win, however many
  // rewarded ads were started.
  std::shared_ptr<DoubleReward> doubleReward_ = std::make_shared<DoubleReward>();
};
