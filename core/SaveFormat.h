#pragma once
// The save file's JSON form. Each record lists its fields once, in file order,
// in a Visit function; the writer and the reader both walk that list, so the
// member names and their order cannot drift apart.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/SaveRecords.h"

template <class V>
void Visit(V& v, PlayerData& d) {
  v("cash", d.cash);
  v("firstInitAgent", d.firstInitAgent);
  v("firstInitVorlin", d.firstInitVorlin);
  v("isRated", d.isRated);
  v("gameSounds", d.gameSounds);
  v("lowQuality", d.lowQuality);
  v("masterVolume", d.masterVolume);
  v("musicVolume", d.musicVolume);
  v("SoundVolume", d.SoundVolume);
  v("clickedTgButton", d.clickedTgButton);
  v("SaveVorlinMissions", d.SaveVorlinMissions);
  v("SaveAgentMissions", d.SaveAgentMissions);
  v("experienceTotal", d.experienceTotal);
  v("experienceCurrent", d.experienceCurrent);
  v("damageUpgrade", d.damageUpgrade);
  v("damageUpgradeValue", d.damageUpgradeValue);
  v("healthUpgrade", d.healthUpgrade);
  v("healthUpgradeValue", d.healthUpgradeValue);
  v("sessionStartTime", d.sessionStartTime);
  v("premiumPassAccess", d.premiumPassAccess);
  v("keys", d.keys);
}

template <class V>
void Visit(V& v, PlayerOnlineData& d) {
  v("Nickname", d.Nickname);
  v("NicknameDirty", d.NicknameDirty);
  v("TutorialEnded", d.TutorialEnded);
  v("LookSensivity", d.LookSensivity);
  v("SoundVolume", d.SoundVolume);
  v("MicrophoneSensivity", d.MicrophoneSensivity);
  v("VoiceChatVolume", d.VoiceChatVolume);
  v("LastEnterTimeUtc", d.LastEnterTimeUtc);
  v("visitedSocialMedia", d.visitedSocialMedia);
  v("UID", d.UID);
}

template <class V>
void Visit(V& v, Boosters& d) {
  v("shieldBooster", d.shieldBooster);
  v("energyBooster", d.energyBooster);
  v("speedBooster", d.speedBooster);
  v("secondlifeBooster", d.secondlifeBooster);
}

template <class V>
void Visit(V& v, CharacterData& d) {
  v("id", d.id);
  v("isBuy", d.isBuy);
  v("name", d.name);
  v("visualName", d.visualName);
  v("priceCash", d.priceCash);
  v("GrantedFree", d.GrantedFree);
  v("UpgradePrice", d.UpgradePrice);
  v("Damage", d.Damage);
  v("Health", d.Health);
  v("Level", d.Level);
}
template <class V>
void Visit(V& v, AgentData& d) {
  Visit(v, static_cast<CharacterData&>(d));
}
template <class V>
void Visit(V& v, VorlinData& d) {
  Visit(v, static_cast<CharacterData&>(d));
}

template <class V>
void Visit(V& v, MissionData& d) {
  v("mapName", d.mapName);
  v("level", d.level);
  v("enemyCount", d.enemyCount);
  v("rewardCash", d.rewardCash);
  v("passed", d.passed);
  v("isHard", d.isHard);
}
template <class V>
void Visit(V& v, AgentMissionData& d) {
  Visit(v, static_cast<MissionData&>(d));
  v("isBoss", d.isBoss);
}
template <class V>
void Visit(V& v, VorlinMissionData& d) {
  Visit(v, static_cast<MissionData&>(d));
}

template <class V>
void Visit(V& v, VorlinPassData& d) {
  v("isClaimed", d.isClaimed);
}

template <class V>
void Visit(V& v, Tasks& d) {
  v("link", d.link);
  v("id", d.id);
  v("reward", d.reward);
  v("isActive", d.isActive);
}

template <class V>
void Visit(V& v, PromoList& d) {
  v("validPromoCode", d.validPromoCode);
  v("amount", d.amount);
  v("isActive", d.isActive);
}

template <class V>
void Visit(V& v, Data& d) {
  v("currentAgent", d.currentAgent);
  v("currentVorlin", d.currentVorlin);
  v("currentAgentMission", d.currentAgentMission);
  v("currentVorlinMission", d.currentVorlinMission);
  v("currentFraction", d.currentFraction);
  v("playerData", d.playerData);
  v("playerOnlineData", d.playerOnlineData);
  v("boosters", d.boosters);
  v("PlayEnteredTimes", d.PlayEnteredTimes);
  v("AgentData", d.AgentData);
  v("VorlinData", d.VorlinData);
  v("agentMissionData", d.agentMissionData);
  v("vorlinMissionData", d.vorlinMissionData);
  v("vorlinPassData", d.vorlinPassData);
  v("promoList", d.promoList);
  v("taskList", d.taskList);
  v("gameOpenCounter", d.gameOpenCounter);
}

namespace save_format {

// Compact JSON of the record. Floats are written in their shortest exact form;
// NaN and infinities, which JSON cannot hold, are written as null (read back as
// the field's default). Text that is not valid UTF-8 is written with U+FFFD.
void AppendJson(std::string& out, const Data& data);
std::string ToJson(const Data& data);

// Reads a profile from JSON text; false when the text is not a JSON object.
// Every member goes through the rules of SaveRules.h (defaults, wrong types,
// bounds), which log what they could not take. A member that appears twice
// counts once, as its last appearance.
bool FromJson(std::string_view text, Data& out, std::string& error);

// The same without copying the text, which must be followed by kPadding bytes
// that may be read (the reader reads ahead in blocks).
inline constexpr std::size_t kPadding = 64;
bool FromPaddedJson(std::string_view text, Data& out, std::string& error);

}  // namespace save_format
