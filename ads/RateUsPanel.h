#pragma once
// The rate-us panel: a row of stars, the store's in-app review for four stars
// or more, the store web page when the review fails, and a never-ask flag in
// the player data (PlayerData.isRated). The component sits above `panel` (on a
// parent object): the review routine runs on it after the panel is hidden.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflection.h"
#include "engine/Routine.h"
#include "sdk/Review.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

struct StarButton {
  engine::Ref<engine::Image> starImage;  // its object carries the star's button
  std::string activeSprite;
  std::string inactiveSprite;

  void SetStarState(bool isActive);
};

template <>
struct engine::FieldIO<StarButton> {
  static void Read(const Json& j, StarButton& star, LoadContext& ctx);
};

class RateUsPanel : public engine::Component {
 public:
  std::string androidAppURL = "https://store.example.invalid/apps/details?id=your.package.name";
  engine::Ref<engine::GameObject> panel;
  std::vector<StarButton> starButtons;
  engine::Ref<engine::Button> rateNowButton;
  engine::Ref<engine::Button> closeButton;
  std::shared_ptr<sdk::review::ReviewManager> _reviewManager;
  std::optional<sdk::review::ReviewInfo> _playReviewInfo;
  int selectedStars = 0;

  void Start() override;

  // Shows the panel unless the player asked never to see it again.
  void ShowPanel();
  void SelectStars(int stars);
  void RateNow();
  void Never();
  void ClosePanel();
  engine::Routine RequestReview();

 private:
  void HidePanel();
};
