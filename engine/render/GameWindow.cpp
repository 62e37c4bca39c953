#include "engine/render/GameWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Renderers.h"

namespace engine::render {

std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions& options, std::string* error) {
  std::unique_ptr<GameWindow> gw(new GameWindow());
  gw->window_ = Window::Open(options, error);
  // Any failure returns null, and the unique_ptr then releases whatever was already opened.
  if (!gw->window_) return nullptr;
  if (!gw->scene_.Init(error)) return nullptr;
  if (!gw->ui_.Init(error)) return nullptr;
  // Particles are camera-facing squares.
  gw->scene_.AddBillboardSource([](World& world, std::vector<Billboard>& out) {
    std::vector<ParticleSprite> sprites;
    ParticleSystem::CollectAll(world, sprites);
    for (const ParticleSprite& s : sprites) out.push_back({s.position, s.size, s.color});
  });
  Input::SetScreenSize(gw->window_->width(), gw->window_->height());
  gw->events_.SetSizes(gw->window_->width(), gw->window_->height(), gw->window_->windowWidth(),
                       gw->window_->windowHeight());
  return gw;
}

GameWindow::~GameWindow() = default;

bool GameWindow::PumpEvents() {
  InputSink& sink = sink_ ? *sink_ : feed_;
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    WindowEventResult r = events_.Translate(e, sink);
    if (r.quit) open = false;
    if (r.toggleFullscreen) window_->SetFullscreen(!window_->fullscreen());
    if (r.exposed) redrawFrames_ = std::max(redrawFrames_, 1);
    if (r.resized) redrawFrames_ = kFramesAfterResize;
    if (r.resized) {
      events_.SetSizes(window_->width(), window_->height(), window_->windowWidth(), window_->windowHeight());
    }
  }
  Input::SetScreenSize(window_->width(), window_->height());
  SyncMouseCapture();
  return open;
}

void GameWindow::SyncMouseCapture() {
  // The game asks for the capture through Input; the window hides the cursor
  // and keeps it inside while captured.
  bool wanted = Input::cursorLocked();
  if (wanted == captured_) return;
  captured_ = wanted;
  if (SDL_SetRelativeMouseMode(wanted ? SDL_TRUE : SDL_FALSE) != 0) {
    // Some displays cannot warp the pointer: the motion still arrives, only
    // the cursor stays visible.
    SDL_SetWindowGrab(window_->sdl(), wanted ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(wanted ? SDL_DISABLE : SDL_ENABLE);
  }
}

void GameWindow::Prepare(World& world) {
  int w = window_->width(), h = window_->height();
  events_.SetSizes(w, h, window_->windowWidth(), window_->windowHeight());
  view_ = MakeCameraView(Camera::main(), w, h);
  scene_.Prepare(world, view_);
  ui_.Prepare(world, view_);
}

void GameWindow::Draw() {
  scene_.Draw(view_);
  ui_.Draw(view_);
}

void GameWindow::Render(World& world) {
  Prepare(world);
  Draw();
}

void GameWindow::Present() {
  window_->Swap();
  ++presentedFrames_;
  shown_.Clear();  // whatever was drawn: the next frame is drawn in full (DrawFrame keeps its own record)
}

void GameWindow::RecordPrepared(FrameRecord& record) const {
  record.Clear();
  record.AddAll(view_.width, view_.height, view_.viewProjection, view_.position, view_.right, view_.up);
  scene_.Record(record);
  ui_.Record(record);
}

bool GameWindow::DrawFrame(World& world) {
  if (!world.activeSceneHasRun()) return false;
  Prepare(world);
  RecordPrepared(frame_);
  // A new size: the window system may still be resizing the drawable when the
  // first frame of the new size is swapped, so a few more frames follow it.
  if (view_.width != shownWidth_ || view_.height != shownHeight_) redrawFrames_ = kFramesAfterResize;
  // The same picture as the one on the screen: leave the screen as it is.
  if (redrawFrames_ == 0 && presentedFrames_ > 0 && frame_ == shown_) return true;
  Draw();
  Present();
  shown_.swap(frame_);
  shownWidth_ = view_.width;
  shownHeight_ = view_.height;
  if (redrawFrames_ > 0) --redrawFrames_;
  return true;
}

void GameWindow::LimitFrameRate(int fps) {
  if (fps <= 0) return;
  // A late frame starts a new schedule: frames never come back to back.
  if (!pacer_) pacer_.emplace(1.0 / fps, 0.0);
  pacer_->SetPeriod(1.0 / fps);
  pacer_->EndFrame();
}

float GameWindow::TakeFrameTime() {
  uint64_t now = SDL_GetPerformanceCounter();
  float dt = 0;
  if (lastFrame_ != 0) {
    // Subtracting as integers first keeps precision however large the counter has grown.
    dt = static_cast<float>(static_cast<double>(now - lastFrame_) / static_cast<double>(SDL_GetPerformanceFrequency()));
  }
  lastFrame_ = now;
  // A three-second stall is reported as 0.25, which keeps one hitch from becoming a huge
  // simulation step.
  return std::clamp(dt, 0.f, 0.25f);
}

Image GameWindow::Capture() const { return ReadFramebuffer(window_->width(), window_->height()); }

bool GameWindow::SaveScreenshot(const std::string& path) const {
  Image image = Capture();
  if (!WritePng(path, image)) return false;
  Log::Info(Cat("Screenshot ", image.width, "x", image.height, " written to ", path));
  return true;
}

}  // namespace engine::render
