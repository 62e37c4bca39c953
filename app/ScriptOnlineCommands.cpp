// Script commands for online play, so separate game processes can be driven
// through a room and compared:
//   wait-connected [TIMEOUT]     until the client is connected to the server
//   wait-players N [TIMEOUT]     until the current room holds N active players
//   wait-avatars N [TIMEOUT]     until the scene holds N networked avatars
//   wait-room-settled [TIMEOUT]  until the own avatar is in the room and every
//                                message that came meanwhile has been handled
//   wait-next-room [TIMEOUT]     until settled (as above) in another room than the one
//                                it is in now, or in the same one as another player
//   wait-player-gone A [TIMEOUT] until player A is no longer in the room (not
//                                even inactive) and no avatar of its making is left
//   move-avatar-to PATH          put the own avatar where the scene object PATH is
//                                (a portal, say), as if it had walked there
//   dump-room                  print the room as this client sees it (players, avatars
//                              with their positions, the cached creations), as JSON on its own line
// A wait that runs out of its TIMEOUT (real seconds, default 30) fails the
// script and stops the game.

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/ScriptRunner.h"
#include "combat/PlayerController.h"
#include "engine/Transform.h"
#include "engine/physics/Rigidbody.h"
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

// In a room with the own avatar, and every message that came meanwhile handled.
bool RoomSettled() {
  auto client = Network::DefaultClientShared();
  return Network::InRoom() && PlayerController::Local && client->IsMessageQueueRunning() &&
         client->QueuedMessages() == 0;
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
    return ScriptRunner::WaitWithin(runner, "a settled room", timeout, RoomSettled);
  });
  ScriptRunner::RegisterCommand("wait-next-room", [](ScriptRunner& runner, const Args& a) {
    float timeout = 0;
    if (!ScriptRunner::ParseTimeout(a, 0, timeout)) return ScriptRunner::Fail("usage: wait-next-room [TIMEOUT]");
    const netrelay::Room* now = Network::InRoom() ? Network::CurrentRoom() : nullptr;
    std::string room = now ? now->name : "";
    int self = Network::LocalPlayer().actorNumber;
    return ScriptRunner::WaitWithin(runner, "a settled visit of another room", timeout, [room, self] {
      return RoomSettled() && (Network::CurrentRoom()->name != room || Network::LocalPlayer().actorNumber != self);
    });
  });
  ScriptRunner::RegisterCommand("wait-player-gone", [](ScriptRunner& runner, const Args& a) {
    int actor = 0;
    float timeout = 0;
    if (!CountAndTimeout(a, actor, timeout)) return ScriptRunner::Fail("usage: wait-player-gone ACTOR [TIMEOUT]");
    return ScriptRunner::WaitWithin(runner, "the departure of player " + a[0], timeout, [actor] {
      const netrelay::Room* room = Network::InRoom() ? Network::CurrentRoom() : nullptr;
      if (!room || room->GetPlayer(actor)) return false;
      for (netrelay::NetworkView* view : NetworkedAvatars()) {
        if (view->CreatorActorNumber() == actor) return false;
      }
      return true;
    });
  });
  ScriptRunner::RegisterCommand("move-avatar-to", [](ScriptRunner&, const Args& a) {
    if (a.size() != 1) return ScriptRunner::Fail("usage: move-avatar-to PATH");
    engine::GameObject* target = World::Current()->Find(a[0]);
    PlayerController* own = PlayerController::Local.get();
    engine::Rigidbody* body = own ? own->GetComponent<engine::Rigidbody>() : nullptr;
    if (!target) return ScriptRunner::Fail("no object at '" + a[0] + "'");
    if (!body) return ScriptRunner::Fail("no own avatar to move");
    body->SetPosition(target->transform()->position());
    return ScriptRunner::Ok();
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
