/*
 * Offers the creator's way out as a method registered by name.
 */
#include "campaign/CharCreatorView.h"

#include "engine/Application.h"
#include "engine/Reflection.h"

void CharCreatorView::BackToMenu() { engine::SceneManager::LoadScene(0); }

ENGINE_COMPONENT(CharCreatorView) { METHOD(BackToMenu); }
