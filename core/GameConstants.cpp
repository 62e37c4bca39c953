/*
 * Turns scene types into scene names and makes the random picks of bots, reminder texts and bot
 * names. The two text lists are built on the first call of their All and shared by reference from
 * then on, so a random pick copies nothing and its reference stays valid while the game runs.
 */
#include "core/GameConstants.h"

#include "engine/Random.h"

// Every value other than OnlineRoom, COUNT included, falls back to the menu scene.
std::string GameConstants::Scenes::GetGameScene(GameSceneType type) {
  return type == GameSceneType::OnlineRoom ? OnlineRoom : Menu;
}

std::string GameConstants::Scenes::GetMenuScene(GameSceneType) { return Menu; }

// The mode is ignored: each one gets the online room.
GameSceneType GameConstants::Scenes::GetRandomScene(GameModeType) { return GameSceneType::OnlineRoom; }

int GameConstants::Bots::GetRandomBot() { return engine::Random::Range(0, botCount); }

const std::vector<GameConstants::PushNotification::Prefs>& GameConstants::PushNotification::All() {
  static const std::vector<Prefs> all = {
      {"We miss you!", "Free coins are waiting for you. Come back and claim them!"},
      {"Your squad needs you", "Three days away? Your free coins are ready."},
      {"Coins on the table", "Come back today and pick up your free coins."},
      {"Back to the fight", "The enemies are regrouping. Free coins inside!"},
      {"A gift for you", "Log in and take the free coins we saved for you."},
      {"Ready for another round?", "Your free coins expire soon. Don't miss them."},
      {"The arena is calling", "Return now and get free coins."},
      {"Long time no see", "We kept some free coins for your return."},
      {"Recharge complete", "Your free coin bonus is ready to collect."},
      {"Don't forget your reward", "Free coins are waiting after three days away."},
  };
  return all;
}

// The upper bound of Range is exclusive, so the ten entries give an index from 0 to 9 and the list
// size can be passed as it is.
const GameConstants::PushNotification::Prefs& GameConstants::PushNotification::GetRandomPrefs() {
  const auto& all = All();
  return all[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(all.size())))];
}

const std::vector<std::string>& GameConstants::BotNickname::All() {
  // Built from syllables so the list stays ours and long enough to rarely repeat.
  static const std::vector<std::string> all = [] {
    const char* first[] = {"Iron", "Swift", "Shadow", "Neon", "Frost", "Blaze", "Storm", "Lucky", "Silent",
                           "Rusty", "Cosmic", "Turbo", "Night", "Pixel", "Rapid", "Stone", "Wild", "Echo"};
    const char* second[] = {"Fox", "Hawk", "Wolf", "Byte", "Blade", "Rider", "Ghost"};
    std::vector<std::string> names;
    for (const char* a : first)
      for (const char* b : second) names.push_back(std::string(a) + b);
    // The 18 first and 7 second syllables give 126 different names; the cut to 118 drops the last
    // eight, so the list ends with WildRider. With fewer than 118 pairs, resize would pad the list
    // with empty names instead.
    names.resize(118);
    return names;
  }();
  return all;
}

// Draws are independent of each other, so two bots can get the same name.
const std::string& GameConstants::BotNickname::Random() {
  const auto& all = All();
  return all[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(all.size())))];
}
