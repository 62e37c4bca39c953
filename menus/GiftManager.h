#pragma once
// The link gifts panel: each gift pays its coins once, the first time its link
// is opened. The gift list is seeded into the save once; later gifts of the
// scene never reach a profile that already has a list.

#include <string>
#include <vector>

#include "core/SaveRecords.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

class GiftManager : public engine::Component {
 public:
  std::vector<Tasks> links;  // the scene's gift list (link, id, reward, isActive)
  std::vector<engine::Ref<engine::GameObject>> rewardCards;  // card of gift i at index i
  // A data document ("Data/LinkGifts") whose "links" are preferred to the scene's.
  std::string dataPath;

  void Awake() override;
  // Seeds the saved list and hides the cards of paid gifts.
  void Start() override;
  // Button of gift card linkid: opens its link (only a web address, http or
  // https) and pays it the first time the link opens.
  void OpenLink(int linkid);
};
