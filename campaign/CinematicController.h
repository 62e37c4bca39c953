#pragma once
// Relays the end of the Agent boss intro to the level driver. The intro's
// animation calls EndCinematic through a clip event.

#include "engine/Component.h"

class CinematicController : public engine::Component {
 public:
  void EndCinematic();
};
