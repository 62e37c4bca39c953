#pragma once
// The game in one process against a relay server the test steps itself: the
// game's own assets (the room scene, the character templates, the controls)
// with a small menu scene that holds the profile, the start-up object and the
// launcher. The other players are bare wire connections (RemotePlayer), so
// the world holds the objects of the game's client only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netrelay/Server.h"
#include "tests/online/RemotePlayer.h"
#include "tests/support/TestWorld.h"

class OnlineLauncer;
class PlayerController;

class OnlineTest : public testing_support::TestWorld {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the menu, waits for the state machine and the connection.
  void Boot();
  // The open-world entry from the menu until the room scene has settled and
  // the incoming queue runs again.
  void EnterOpenWorld();
  RemotePlayer& NewRemote(const std::string& nickname);
  // The remote joins the game's room and brings its avatar ("Agents/Scout").
  int RemoteJoinsWithAvatar(RemotePlayer& remote, engine::Vector3 at = {3, 0, 3});

  void Pump();
  bool PumpUntil(const std::function<bool()>& condition, int maxFrames = 600);
  void PumpSeconds(float seconds);

  std::string ActiveScene() const { return world->activeScene().name; }
  std::string RoomName() const;
  static bool QueueRunning();
  // The avatar of a networked view on the game's client.
  PlayerController* AvatarOfView(int viewId) const;
  std::vector<std::string> ChatLines(int container = 0) const;

  std::unique_ptr<netrelay::Server> server;
  uint64_t serverNow = 1000;
  std::vector<std::unique_ptr<RemotePlayer>> remotes;
  OnlineLauncer* launcher = nullptr;

 private:
  std::function<void()> savedCantJoin_;
  std::function<void(const std::string&)> savedNotify_;
};
