#pragma once
// The records of the save file. Field names and their order are the keys and
// the member order of the file's JSON; a field nothing reads any more keeps its
// name and place. Constructor values are the defaults a record gets when it is
// made in code; FirstStart() builds the defaults of a new profile.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct PlayerData {
  int cash = 0;
  bool firstInitAgent = false;
  bool firstInitVorlin = false;
  bool isRated = false;
  bool gameSounds = false;
  bool lowQuality = false;
  int masterVolume = 0;
  float musicVolume = 0;
  float SoundVolume = 0;
  bool clickedTgButton = false;
  int SaveVorlinMissions = 0;
  int SaveAgentMissions = 0;
  int experienceTotal = 2000;
  int experienceCurrent = 0;
  int damageUpgrade = 0;
  int damageUpgradeValue = 0;
  int healthUpgrade = 0;
  int healthUpgradeValue = 0;
  float sessionStartTime = 0;
  bool premiumPassAccess = false;
  int keys = 0;

  static PlayerData FirstStart();
  bool operator==(const PlayerData&) const = default;
};

struct PlayerOnlineData {
  // The latest representable moment as a file time (100 ns steps since 1601).
  static constexpr std::int64_t kMaxFileTime = 2650467743999999999LL;

  std::string Nickname;
  bool NicknameDirty = true;
  bool TutorialEnded = false;
  float LookSensivity = 1.0f;
  float SoundVolume = 0.8f;
  float MicrophoneSensivity = 1.0f;
  float VoiceChatVolume = 1.0f;
  std::int64_t LastEnterTimeUtc = kMaxFileTime;
  std::optional<std::vector<std::uint8_t>> visitedSocialMedia;
  std::optional<std::string> UID;

  // "PLAYER" and a number from 1000 to 9998, drawn once.
  static PlayerOnlineData FirstStart();
  bool IsNicknameEmpty() const;
  bool operator==(const PlayerOnlineData&) const = default;
};

struct Boosters {
  int shieldBooster = 0;
  int energyBooster = 0;
  int speedBooster = 0;
  int secondlifeBooster = 0;
  bool operator==(const Boosters&) const = default;
};

// One owned or catalogue character; the two factions share the design.
struct CharacterData {
  int id = 0;
  bool isBuy = false;
  std::string name;
  std::string visualName;
  int priceCash = 0;
  bool GrantedFree = false;
  int UpgradePrice = 0;
  float Damage = 0;
  float Health = 0;
  int Level = 0;
  bool operator==(const CharacterData&) const = default;
};

struct AgentData : CharacterData {
  AgentData Copy() const { return *this; }
  bool operator==(const AgentData&) const = default;
};

struct VorlinData : CharacterData {
  VorlinData Copy() const { return *this; }
  bool operator==(const VorlinData&) const = default;
};

// One campaign mission; both factions' records share these fields, in this order.
struct MissionData {
  std::string mapName;
  int level = 0;
  int enemyCount = 0;
  int rewardCash = 0;
  bool passed = false;
  bool isHard = false;
  bool operator==(const MissionData&) const = default;
};

struct AgentMissionData : MissionData {
  bool isBoss = false;
  bool operator==(const AgentMissionData&) const = default;
};

struct VorlinMissionData : MissionData {
  bool operator==(const VorlinMissionData&) const = default;
};

struct VorlinPassData {
  bool isClaimed = false;
  bool operator==(const VorlinPassData&) const = default;
};

struct Tasks {
  std::string link;
  int id = 0;
  int reward = 0;
  bool isActive = false;
  bool operator==(const Tasks&) const = default;
};

struct PromoList {
  std::string validPromoCode;
  int amount = 0;
  bool isActive = false;
  bool operator==(const PromoList&) const = default;
};

// Not part of the file; kept for the catalogue tools.
struct CustomizableObject {
  int currentId = 0;
  std::vector<int> bought;
  CustomizableObject() = default;
  explicit CustomizableObject(int id);
  CustomizableObject Copy() const { return *this; }
};

// The root of the save file. Lists are shared objects: the profile's scene lists
// seed the save and the two then name the very same list. A list may be missing
// (null); the nested records always exist.
template <class T>
using SharedList = std::shared_ptr<std::vector<T>>;

struct Data {
  int currentAgent = 0;
  int currentVorlin = 0;
  int currentAgentMission = 0;
  int currentVorlinMission = 0;
  int currentFraction = 0;
  ::PlayerData playerData;
  ::PlayerOnlineData playerOnlineData;
  ::Boosters boosters;
  int PlayEnteredTimes = 0;
  SharedList<::AgentData> AgentData;
  SharedList<::VorlinData> VorlinData;
  SharedList<::AgentMissionData> agentMissionData;
  SharedList<::VorlinMissionData> vorlinMissionData;
  SharedList<::VorlinPassData> vorlinPassData;
  SharedList<::PromoList> promoList;  // may be missing
  SharedList<::Tasks> taskList;       // may be missing
  int gameOpenCounter = 0;

  // First mission not passed; 0 when every mission is passed or the list is empty.
  int LastAvailableAgentMission() const;
  int LastAvailableVorlinMission() const;

  static Data FirstStart();
};

bool operator==(const Data& a, const Data& b);
