/*
 * Sets up and takes down one clean test world, with game assets, settings and no delay frames for
 * online services.
 */
#pragma once
// A world with the game's own assets, its settings and a clean service registry.

#include "core/SaveManager.h"
#include "core/Services.h"
#include "engine/Settings.h"
#include "engine/audio/Audio.h"
#include "engine/Resources.h"
#include "tests/support/TestWorld.h"

class CoreFixture : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    UseGameAssets();
    engine::Settings::Load(engine::Resources::AssetsRoot(), "");
    engine::Settings::Set("onlineServices.delayFrames", 0);
  }
  void TearDown() override {
    SaveManager::diskFullForTests = false;
    // Flushed on both sides of world.reset(), so writes already pending and ones begun as the
    // world goes finish before services and settings are reset.
    SaveManager::Flush();
    world.reset();
    SaveManager::Flush();
    Services::ResetAll();
    engine::Audio::Reset();
    engine::Settings::Reset();
    TestWorld::TearDown();
  }
  std::string SavePath() const { return (dataDir / "save.data").string(); }
};
