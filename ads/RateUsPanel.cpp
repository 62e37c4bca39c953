/*
 * Runs the rating panel from star selection to the store's review flow. Start connects the
 * buttons, SelectStars records the choice, and RateNow either hides the panel or starts
 * RequestReview. The saved isRated flag links the steps: Never sets it, and ShowPanel does nothing
 * once it is set. The review is a coroutine that continues on this component after the panel has
 * been hidden.
 */
#include "ads/RateUsPanel.h"

#include "core/Player.h"
#include "core/PlayerLinks.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

using sdk::review::ReviewErrorCode;

// A value that is not an object leaves the star unchanged. In an object, missing sprite names
// become empty, while a missing starImage keeps the current reference.
void engine::FieldIO<StarButton>::Read(const Json& j, StarButton& star, LoadContext& ctx) {
  if (!j.is_object()) return;
  if (auto it = j.find("starImage"); it != j.end()) FieldIO<Ref<Image>>::Read(*it, star.starImage, ctx);
  star.activeSprite = j.value("activeSprite", std::string());
  star.inactiveSprite = j.value("inactiveSprite", std::string());
}

ENGINE_COMPONENT(RateUsPanel) {
  FIELD(androidAppURL);
  FIELD(panel);
  FIELD(starButtons);
  FIELD(rateNowButton);
  FIELD(closeButton);
  FIELD(selectedStars);
  METHOD(ShowPanel);
  METHOD(RateNow);
  METHOD(Never);
  METHOD(ClosePanel);
}
UI_METHOD(RateUsPanel, SelectStars);

namespace {
// Without a player the answer counts as not rated, so the panel can still be shown.
bool IsRated() {
  Player* player = Player::instance.get();
  return player && player->data.playerData.isRated;
}
}  // namespace

void StarButton::SetStarState(bool isActive) {
  if (auto* image = starImage.get()) image->sprite = isActive ? activeSprite : inactiveSprite;
}

void RateUsPanel::Start() {
  if (panel && (panel.get() == gameObject() || transform()->IsChildOf(panel->transform()))) {
    engine::Log::Warning("RateUsPanel: the panel holds the component itself; the review stops when it hides");
  }
  if (rateNowButton) rateNowButton->onClick.AddListener([this] { RateNow(); }, this);
  if (closeButton) closeButton->onClick.AddListener([this] { ClosePanel(); }, this);
  for (size_t i = 0; i < starButtons.size(); ++i) {
    engine::Image* image = starButtons[i].starImage.get();
    engine::Button* button = image ? image->gameObject()->GetComponent<engine::Button>() : nullptr;
    if (!button) {
      engine::Log::Warning(engine::Cat("RateUsPanel: star ", static_cast<int>(i) + 1, " has no button"));
      // A star without a button is skipped but keeps its position: if the second has none, the
      // third still selects 3.
      continue;
    }
    int stars = static_cast<int>(i) + 1;
    button->onClick.AddListener([this, stars] { SelectStars(stars); }, this);
  }
  if (IsRated()) HidePanel();
}

void RateUsPanel::ShowPanel() {
  if (IsRated()) return;
  if (panel) panel->SetActive(true);
}

void RateUsPanel::SelectStars(int stars) {
  selectedStars = stars;
  engine::Log::Info(engine::Cat("Выбрано звезд: ", stars));
  // Choosing 3 lights indexes 0, 1 and 2 and turns off the rest, so a lower choice also undoes a
  // higher one.
  for (size_t i = 0; i < starButtons.size(); ++i) starButtons[i].SetStarState(static_cast<int>(i) < stars);
}

void RateUsPanel::RateNow() {
  if (selectedStars <= 0) {
    engine::Log::Info("Выберите количество звезд перед оценкой!");
    return;
  }
  // One to three stars only hide the panel. isRated stays unset, so ShowPanel can bring it up
  // again.
  if (selectedStars <= 3) {
    engine::Log::Info("Оценка слишком низкая, не открываем магазин.");
    HidePanel();
    return;
  }
  // The flag is saved without waiting for the review's outcome, so a failed review does not bring
  // the panel back.
  StartCoroutine(RequestReview());
  Never();
}

void RateUsPanel::Never() {
  if (Player* player = Player::instance.get()) {
    player->data.playerData.isRated = true;
    player->SaveAll();
  } else {
    engine::Log::Error(">>> RateUsPanel: no player profile, the answer cannot be kept");
  }
  HidePanel();
}

// Closing counts as an answer too: Never saves the flag, and later ShowPanel calls do nothing.
void RateUsPanel::ClosePanel() {
  Never();
  HidePanel();
}

void RateUsPanel::HidePanel() {
  if (panel) panel->SetActive(false);
}

// The manager and the review info are members, so they outlive each wait. An error in either step
// opens the store page instead.
engine::Routine RateUsPanel::RequestReview() {
  _reviewManager = std::make_shared<sdk::review::ReviewManager>();
  auto request = _reviewManager->RequestReviewFlow();
  // Capturing by reference works because request lives in the coroutine's frame, which persists
  // while it is suspended.
  co_await engine::WaitUntil([&request] { return request->IsDone(); });
  if (request->Error() != ReviewErrorCode::NoError) {
    engine::Log::Error(std::string("Ошибка запроса обзора: ") + sdk::review::ToString(request->Error()));
    PlayerLinks::Open(androidAppURL);
    co_return;
  }
  // Reached only after a request without error, so the launch below has a value to dereference.
  _playReviewInfo = request->GetResult();
  auto launch = _reviewManager->LaunchReviewFlow(*_playReviewInfo);
  co_await engine::WaitUntil([&launch] { return launch->IsDone(); });
  _playReviewInfo.reset();
  if (launch->Error() != ReviewErrorCode::NoError) {
    engine::Log::Error(std::string("Ошибка запуска обзора: ") + sdk::review::ToString(launch->Error()));
    PlayerLinks::Open(androidAppURL);
  }
}
