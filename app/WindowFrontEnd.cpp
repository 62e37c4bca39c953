#include "app/WindowFrontEnd.h"

#include "app/ScriptRunner.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Settings.h"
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

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(int width, int height, bool sizeGiven) {
  engine::render::WindowOptions options;
  options.title = "Agents vs Vorlin";
  options.width = width;
  options.height = height;
  if (!sizeGiven) {
    int w = engine::Settings::GetInt("window.width", width), h = engine::Settings::GetInt("window.height", height);
    if (w >= 64 && h >= 64 && w <= 16384 && h <= 16384) {
      options.width = w;
      options.height = h;
    } else {
      engine::Log::Warning(engine::Cat("The kept window size ", w, "x", h, " is not a size; ", width, "x", height,
                                       " it is"));
    }
  }
  std::string error;
  std::unique_ptr<WindowFrontEnd> front(new WindowFrontEnd());
  front->window_ = engine::render::GameWindow::Open(options, &error);
  if (!front->window_) {
    engine::Log::Error(engine::Cat("The game window cannot open: ", error, " (run with --headless, or under Xvfb)"));
    return nullptr;
  }
  gActive = front.get();
  front->keptWidth_ = front->windowedWidth_ = options.width;
  front->keptHeight_ = front->windowedHeight_ = options.height;
  front->fullscreen_ = engine::Settings::GetBool("window.fullscreen", false);
  if (front->fullscreen_) front->window_->window().SetFullscreen(true);
  // The player hears the game and can speak in voice chat; without a sound
  // device the game goes on silent (one line in the log says why).
  engine::Audio::SetUseSoundDevices(true);
  engine::Audio::OpenDevice();
  return front;
}

WindowFrontEnd::~WindowFrontEnd() {
  engine::Audio::CloseDevice();
  if (gActive == this) gActive = nullptr;
  if (windowedWidth_ != keptWidth_ || windowedHeight_ != keptHeight_) {
    engine::Settings::Keep("window.width", windowedWidth_);
    engine::Settings::Keep("window.height", windowedHeight_);
  }
}

void WindowFrontEnd::KeepShape() {
  engine::render::Window& w = window_->window();
  bool fullscreen = w.fullscreen();
  if (fullscreen != fullscreen_) {
    fullscreen_ = fullscreen;
    engine::Settings::Keep("window.fullscreen", fullscreen);
    return;  // the window is still taking its new size
  }
  // The size to come back to: the window's own, not the display's while fullscreen.
  if (!fullscreen) {
    windowedWidth_ = w.windowWidth();
    windowedHeight_ = w.windowHeight();
  }
}

WindowFrontEnd* WindowFrontEnd::Active() { return gActive; }

bool WindowFrontEnd::PumpEvents() {
  bool open = window_->PumpEvents();
  KeepShape();
  return open;
}

float WindowFrontEnd::FrameTime() {
  float dt = window_->TakeFrameTime();
  // The window's time is taken even on the first frame, but that reading is dropped for a fixed
  // 1/60 s step.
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
