#include "app/WindowFrontEnd.h"

#include "app/ScriptRunner.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/render/GameWindow.h"

namespace {
WindowFrontEnd* gActive = nullptr;

// "screenshot FILE": a picture of the window at this point of the script, as
// the player sees it: a scene that has just come in is shot after its first
// frame, as the window first shows it then.
const bool kScreenshotCommand = ScriptRunner::RegisterCommand(
    "screenshot", [](ScriptRunner& runner, const ScriptRunner::Args& a) -> ScriptRunner::Result {
      if (a.size() != 1) return ScriptRunner::Fail("screenshot needs a file name");
      if (!WindowFrontEnd::Active()) return ScriptRunner::Fail("screenshot needs the window (not --headless)");
      if (!engine::World::Current()) return ScriptRunner::Fail("screenshot: no world");
      std::string path = a[0];
      auto shoot = [&runner, path] {
        engine::World* world = engine::World::Current();
        if (!world || !world->activeSceneHasRun()) return false;
        WindowFrontEnd* front = WindowFrontEnd::Active();
        if (!front || !front->Screenshot(*world, path)) runner.Abort("screenshot not written: " + path);
        return true;
      };
      if (shoot()) return ScriptRunner::Ok();
      return ScriptRunner::WaitFor(shoot);
    });
}  // namespace

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(int width, int height) {
  engine::render::WindowOptions options;
  options.title = "Agents vs Vorlin";
  options.width = width;
  options.height = height;
  std::string error;
  std::unique_ptr<WindowFrontEnd> front(new WindowFrontEnd());
  front->window_ = engine::render::GameWindow::Open(options, &error);
  if (!front->window_) {
    engine::Log::Error(engine::Cat("The game window cannot open: ", error, " (run with --headless, or under Xvfb)"));
    return nullptr;
  }
  gActive = front.get();
  // The player hears the game and can speak in voice chat; without a sound
  // device the game goes on silent (one line in the log says why).
  engine::Audio::SetUseSoundDevices(true);
  engine::Audio::OpenDevice();
  return front;
}

WindowFrontEnd::~WindowFrontEnd() {
  engine::Audio::CloseDevice();
  if (gActive == this) gActive = nullptr;
}

WindowFrontEnd* WindowFrontEnd::Active() { return gActive; }

bool WindowFrontEnd::PumpEvents() { return window_->PumpEvents(); }

float WindowFrontEnd::FrameTime() {
  float dt = window_->TakeFrameTime();
  if (firstFrame_) {
    firstFrame_ = false;
    return 1.f / 60.f;
  }
  return dt;
}

void WindowFrontEnd::Present(engine::World& world) {
  window_->DrawFrame(world);
  // No cap set (-1): the platform's usual 60 frames a second.
  int fps = engine::Application::targetFrameRate();
  window_->LimitFrameRate(fps > 0 ? fps : 60);
}

bool WindowFrontEnd::Screenshot(engine::World& world, const std::string& path) {
  window_->Render(world);
  return window_->SaveScreenshot(path);
}
