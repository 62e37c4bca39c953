#pragma once
// The character creator's scene ("CharCreator", reached from the Agent menu):
// for now a title card whose back button returns to the menu (build index 0).

#include "engine/Component.h"

class CharCreatorView : public engine::Component {
 public:
  void BackToMenu();
};
