// Script commands for online play, so separate game processes can be driven
// through a room and compared:
//   wait-connected [TIMEOUT]     until the client is connected to the server
//   wait-players N [TIMEOUT]     until the current room holds N active players
//   wait-avatars N [TIMEOUT]     until the scene holds N networked avatars
//   wait-room-settled [TIMEOUT]  until the own avatar is in the room and every
//                                message that came meanwhile has been handled
//   dump-room                  print the room as this client sees it (players, avatars
//                              with their positions, the cached creations), as JSON on its own line
// A wait that runs out of its TIMEOUT (real seconds, default 30) fails the
// script and stops the game.

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/ScriptRunner.h"
#include "combat/PlayerController.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"

namespace {

using Args = ScriptRunner::Args;
using engine::World;
using netrelay::Network;

int ActivePlayers() {
  const netrelay::Room* room = Network::InRoom() ? Network::CurrentRoom() : nullptr;
  return room ? room->PlayerCount() : 0;
}

std::vector<netrelay::NetworkView*> NetworkedAvatars() {
  std::vector<netrelay::NetworkView*> out;
  World* world = World::Current();
  if (!world) return out;
  for (PlayerController* avatar : world->FindObjectsOfType<PlayerController>(true)) {
    auto* view = avatar->GetComponent<netrelay::NetworkView>();
    if (view && !view->IsLocalCopy() && !view->IsDestroyRequested()) out.push_back(view);
  }
  return out;
}

// "N [TIMEOUT]" into a count and a time-out.
bool CountAndTimeout(const Args& a, int& count, float& timeout) {
  if (a.empty() || !ScriptRunner::ParseInt(a[0], count) || count < 0) return false;
  return ScriptRunner::ParseTimeout(a, 1, timeout);
}

const bool registered = [] {
  ScriptRunner::RegisterCommand("wait-connected", [](ScriptRunner& runner, const Args& a) {
    float timeout = 0;
    if (!ScriptRunner::ParseTimeout(a, 0, timeout)) return ScriptRunner::Fail("usage: wait-connected [TIMEOUT]");
    return ScriptRunner::WaitWithin(runner, "the connection", timeout, [] { return Network::IsConnected(); });
  });
  ScriptRunner::RegisterCommand("wait-room-settled", [](ScriptRunner& runner, const Args& a) {
    float timeout = 0;
    if (!ScriptRunner::ParseTimeout(a, 0, timeout)) return ScriptRunner::Fail("usage: wait-room-settled [TIMEOUT]");
    return ScriptRunner::WaitWithin(runner, "a settled room", timeout, [] {
      auto client = Network::DefaultClientShared();
      return Network::InRoom() && PlayerController::Local && client->IsMessageQueueRunning() &&
             client->QueuedMessages() == 0;
    });
  });
  ScriptRunner::RegisterCommand("wait-players", [](ScriptRunner& runner, const Args& a) {
    int count = 0;
    float timeout = 0;
    if (!CountAndTimeout(a, count, timeout)) return ScriptRunner::Fail("usage: wait-players N [TIMEOUT]");
    return ScriptRunner::WaitWithin(runner, a[0] + " players in the room", timeout, [count] { return ActivePlayers() == count; });
  });
  ScriptRunner::RegisterCommand("wait-avatars", [](ScriptRunner& runner, const Args& a) {
    int count = 0;
    float timeout = 0;
    if (!CountAndTimeout(a, count, timeout)) return ScriptRunner::Fail("usage: wait-avatars N [TIMEOUT]");
    return ScriptRunner::WaitWithin(runner, a[0] + " avatars in the scene", timeout,
                     [count] { return static_cast<int>(NetworkedAvatars().size()) == count; });
  });
  ScriptRunner::RegisterCommand("dump-room", [](ScriptRunner&, const Args&) {
    nlohmann::json j;
    const netrelay::Room* room = Network::InRoom() ? Network::CurrentRoom() : nullptr;
    j["room"] = room ? room->name : "";
    j["self"] = Network::LocalPlayer().actorNumber;
    j["master"] = Network::MasterClient().actorNumber;
    j["players"] = nlohmann::json::array();
    if (room) {
      for (const auto& [actor, player] : room->players)
        j["players"].push_back({{"actor", actor}, {"nickname", player.nickname}, {"inactive", player.isInactive}});
    }
    j["avatars"] = nlohmann::json::array();
    for (netrelay::NetworkView* view : NetworkedAvatars()) {
      engine::Vector3 at = view->gameObject()->transform()->position();
      j["avatars"].push_back({{"view", view->ViewID()}, {"creator", view->CreatorActorNumber()},
                              {"owner", view->OwnerActorNumber()}, {"mine", view->IsMine()},
                              {"position", {at.x, at.y, at.z}}});
    }
    j["creations"] = nlohmann::json::array();
    for (const netrelay::Creation& c : Network::DefaultClient().RoomCreations())
      j["creations"].push_back({{"view", c.viewIds.front()}, {"creator", c.creator}, {"path", c.path}});
    std::printf("%s\n", j.dump().c_str());
    std::fflush(stdout);
    return ScriptRunner::Ok();
  });
  return true;
}();

}  // namespace
