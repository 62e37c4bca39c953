#pragma once
// What a networked object shows of itself to code that must not depend on the
// client library: the per-object network view and the voice add-on's
// per-avatar view. NetworkView and VoiceView implement them.

#include <string>

namespace netrelay {

// The multiplayer service's per-object view.
class INetworkView {
 public:
  virtual ~INetworkView() = default;
  virtual bool IsMine() const = 0;
  virtual int ViewID() const = 0;
  virtual bool HasOwner() const = 0;
  virtual int OwnerActorNumber() const = 0;
  virtual int CreatorActorNumber() const = 0;
  virtual std::string OwnerNickname() const = 0;
};

// The voice add-on's per-avatar view.
class IVoiceView {
 public:
  virtual ~IVoiceView() = default;
  virtual bool IsSpeaking() const = 0;
};

}  // namespace netrelay
