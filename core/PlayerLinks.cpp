/*
 * Passes links to the engine's opener and turns a failure into a toast.
 */
#include "core/PlayerLinks.h"

#include "core/GameConstants.h"
#include "core/Player.h"
#include "engine/Application.h"

namespace PlayerLinks {

bool Open(const std::string& url) {
  if (engine::Application::OpenURL(url)) return true;
  TellCannotOpen();
  return false;
}

void TellCannotOpen() {
  // Calling an empty std::function throws, hence the test.
  if (Player::ShowToast) Player::ShowToast(GameConstants::NotifyText::LinkCannotOpen);
}

}  // namespace PlayerLinks
