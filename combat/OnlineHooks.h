#pragma once
// What the character asks of online play: the room controller, the room's list
// of avatars, each avatar's network view, sound component and voice view.
// Offline nothing is installed and every answer is "no room, no view": the
// character is always controlled here. The online layer installs the room
// hooks and puts components implementing the interfaces on the avatars.

#include <functional>
#include <string>

#include "netrelay/ViewInterfaces.h"

class PlayerController;

struct OnlineRoomHooks {
  // RoomManager.InOnlineRoom
  static inline std::function<bool()> InOnlineRoom;
  // RoomManager.current exists
  static inline std::function<bool()> RoomExists;
  // BaseGameFlow.current.AddPlayerToList / RemovePlayerReference
  static inline std::function<void(PlayerController&)> AddPlayerToList;
  static inline std::function<void(PlayerController&)> RemovePlayerReference;

  static bool IsInOnlineRoom() { return InOnlineRoom && InOnlineRoom(); }
  static bool HasRoom() { return RoomExists && RoomExists(); }
  static void Reset() {
    InOnlineRoom = nullptr;
    RoomExists = nullptr;
    AddPlayerToList = nullptr;
    RemovePlayerReference = nullptr;
  }
};

// The multiplayer service's per-object view and the voice add-on's per-avatar
// view, as the character reads them.
using INetworkView = netrelay::INetworkView;
using IVoiceView = netrelay::IVoiceView;

// The avatar's sound and voice-speaker component (PlayerSounds).
class IPlayerSounds {
 public:
  virtual ~IPlayerSounds() = default;
  virtual void Init(PlayerController& player, INetworkView* view) = 0;
  virtual void UpdateNotMyPlayer() = 0;
  virtual bool IsSpeakerMuted() const = 0;
};
