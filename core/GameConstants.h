/*
 * Collects constants and static lookups in one struct that works as a named scope, so nothing here
 * needs an instance. Player::LoadScene turns a GameSceneType into a scene name through Scenes, and
 * Player queues the NotifyText messages as toasts. The constexpr members are implicitly inline, so
 * many sources can include the header without a separate definition.
 */
#pragma once
// Values several subsystems share: scene names, room property keys, limits, the
// bot resource path and the toast texts.

#include <string>
#include <vector>

// The values are also the map numbers of the preferences document, as in "map": 0, so renumbering
// would redirect existing entries. COUNT is the number of real scenes and must stay last.
enum class GameSceneType : int { OnlineRoom = 0, COUNT = 1 };
// The values are explicit and have gaps, so a new mode needs its own unused number. NONE lies
// outside the range of real modes.
enum class GameModeType : int { NONE = -1, Tag = 0, StumbleRace = 1, OpenWorld = 8 };

struct GameConstants {
  static constexpr const char* ServicesEnvironmentName = "production";
  static constexpr int MaxPlayersInOpenWorldMap = 20;
  static constexpr int MaxPlayersInOpenWorldLobby = 20;
  static constexpr const char* MapPropRoomKey = "map";
  static constexpr const char* GameModePropRoomKey = "gameMode";
  static constexpr const char* BotPath = "Enemys/Enemy";
  static constexpr int BotMaxCount = 15;
  static constexpr const char* SavePlayerFileName = "playerData";
  static constexpr const char* SaveCustomsFileName = "customsData";
  static constexpr const char* SaveShopFileName = "shopData";
  static constexpr const char* MobileInputCanvasName = "Mobile Input Canvas";
  static constexpr const char* TutorialManagerName = "Tutorial Manager";

  struct Scenes {
    static constexpr const char* Menu = "Main";
    static constexpr const char* OnlineRoom = "OnlineRoom";
    static std::string GetGameScene(GameSceneType type);
    static std::string GetMenuScene(GameSceneType type);
    static GameSceneType GetRandomScene(GameModeType mode);
  };

  struct Bots {
    static constexpr int botCount = 3;
    static int GetRandomBot();  // 0..2
  };

  // Player::Unsay finds a waiting message by the same constant that queued it, so queue and
  // withdraw through these names instead of retyping the text.
  struct NotifyText {
    static constexpr const char* NotFoundRoom = "Unable to find room with this name.";
    static constexpr const char* SmallCreateRoomName = "Room name must be at least 4 characters long.";
    static constexpr const char* SomethingWrongCreateRoom = "Something wrong. Try another room name.";
    static constexpr const char* NotEnoughCoins = "Not enough coins for this.";
    static constexpr const char* NicknameEmpty = "Your nickname can't be empty.";
    static constexpr const char* NicknameCensored = "Nickname has unacceptable words.";
    static constexpr const char* SuccesWeaponSave = "The weapon has been successfully saved!";
    static constexpr const char* SuccesArmorSave = "The armor has been successfully saved!";
    static constexpr const char* SuccesVorlinSave = "The Vorlinst has been successfully saved!";
    static constexpr const char* SuccesNicknameChange = "Your name was successfully changed!";
    static constexpr const char* ProgressNotSaved = "Progress could not be saved";
    static constexpr const char* ProgressSavedAgain = "Progress is saved again";
    static constexpr const char* PurchaseNotSaved = "The purchase could not be saved. Your coins are back.";
    static constexpr const char* LinkCannotOpen = "This link can't be opened here";
  };

  struct PushNotification {
    struct Prefs {
      std::string title;
      std::string message;
    };
    // Both functions return references, so the list and the picked entry must outlive the call.
    static const std::vector<Prefs>& All();
    static const Prefs& GetRandomPrefs();
  };

  struct BotNickname {
    static const std::vector<std::string>& All();
    static const std::string& Random();
  };
};
