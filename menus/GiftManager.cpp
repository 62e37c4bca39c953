/*
 * Seeds the profile's gift list from the scene or a data document, then pays a gift's coins when
 * its link opens. Awake must settle links before Start copies them into the save. From then on
 * OpenLink works on the saved list alone, with one index naming both the gift and its card. In
 * that list isActive means still unpaid.
 */
#include "menus/GiftManager.h"

#include <memory>

#include "core/Player.h"
#include "core/PlayerLinks.h"
#include "core/SaveRecordsIO.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/ui/UIEvent.h"
#include "menus/FactionMenuLinks.h"
#include "menus/MenuCommon.h"

void GiftManager::Awake() {
  nlohmann::json doc = MenuCommon::LoadData(dataPath, "Link gifts");
  if (!doc.is_null()) MenuCommon::ReadMember(doc, "links", links, dataPath);
}

void GiftManager::Start() {
  Player* p = MenuCommon::Profile("Link gifts");
  if (!p) return;
  auto& saved = p->data.taskList;
  if (!saved || saved->empty()) {
    // The save gets its own copy, so marking a gift paid does not alter links.
    saved = std::make_shared<std::vector<Tasks>>(links);
    p->SaveAll();
  }
  for (size_t i = 0; i < saved->size(); ++i) {
    if ((*saved)[i].isActive) continue;
    // The saved list may be longer than the scene's cards, so a gift without a card is passed
    // over.
    if (i < rewardCards.size()) {
      if (engine::GameObject* card = rewardCards[i].get()) card->SetActive(false);
    }
  }
}

void GiftManager::OpenLink(int linkid) {
  Player* p = MenuCommon::Profile("OpenLink");
  if (!p) return;
  auto& saved = p->data.taskList;
  if (!saved || linkid < 0 || linkid >= static_cast<int>(saved->size())) {
    engine::Log::Error(engine::Cat(">>> OpenLink: there is no gift ", linkid, " (the saved list has ",
                                   saved ? static_cast<int>(saved->size()) : 0, ")"));
    return;
  }
  Tasks& task = (*saved)[static_cast<size_t>(linkid)];
  // The link comes from the save file: only a web address is handed on, and a
  // gift whose link cannot be opened is not paid.
  if (!engine::Application::IsWebLink(task.link)) {
    engine::Log::Error(engine::Cat(">>> OpenLink: gift ", linkid, " has no web link; nothing is opened or paid"));
    PlayerLinks::TellCannotOpen();
    return;
  }
  if (!PlayerLinks::Open(task.link)) {
    engine::Log::Error(engine::Cat(">>> OpenLink: the link of gift ", linkid, " did not open; nothing is paid"));
    return;
  }
  // A paid gift still opens its link but adds nothing. With 50 coins and a reward of 20, the first
  // opening leaves 70 coins and a reward of 0; the second leaves 70.
  if (task.isActive) {
    MenuCommon::AddCapped(p->data.playerData.cash, task.reward);
    task.isActive = false;
    task.reward = 0;
    if (linkid < static_cast<int>(rewardCards.size())) {
      if (engine::GameObject* card = rewardCards[static_cast<size_t>(linkid)].get()) card->SetActive(false);
    }
    p->SaveAll();
  }
  FactionMenuLinks::UpdateCurrentBank();
}

ENGINE_COMPONENT(GiftManager) {
  FIELD(links);
  FIELD(rewardCards);
  FIELD(dataPath);
}
UI_METHOD(GiftManager, OpenLink);
