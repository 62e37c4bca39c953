#pragma once
// The game's window as the app uses it: opens the window, pumps its events into
// the input, draws the world (3D pass, then the interface) and presents it,
// keeps the frame rate under the cap, and takes screenshots. F11 and Alt+Enter
// switch it between a window and desktop fullscreen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/FramePacer.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Screenshot.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/render/InputFeed.h"
#include "engine/render/Window.h"
#include "engine/render/WindowInput.h"

namespace engine {
class World;
}

namespace engine::render {

class GameWindow {
 public:
  static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string* error = nullptr);
  ~GameWindow();

  // Hands pending events to the input (and the window's size to Input's screen
  // size); false once the window was asked to close.
  bool PumpEvents();
  // Draws one frame of the world into the back buffer: the 3D scene, then the
  // interface.
  void Render(World& world);
  // Shows the drawn frame.
  void Present();
  // One frame as the player sees it: drawn and shown, unless the active scene
  // has not run its first frame yet (it came in at the end of the last one);
  // then the screen keeps the previous picture and this gives false. A frame
  // that would hand OpenGL exactly what the shown one did is neither drawn nor
  // swapped (the screen already shows it), unless the window was exposed or
  // resized since.
  bool DrawFrame(World& world);
  // Frames swapped onto the screen so far.
  long presentedFrames() const { return presentedFrames_; }
  // Sleeps to the frame's deadline so that frames come no faster than fps a
  // second (no wait for fps <= 0).
  void LimitFrameRate(int fps);
  // Real seconds since the previous call (the first call gives 0); at most 0.25.
  float TakeFrameTime();

  // The picture of the last drawn frame (call after Render, before Present).
  Image Capture() const;
  bool SaveScreenshot(const std::string& path) const;

  // Where events go; the engine's Input by default (null restores that).
  void SetInputSink(InputSink* sink) { sink_ = sink; }
  EventTranslator& events() { return events_; }

  Window& window() { return *window_; }
  SceneRenderer& scene() { return scene_; }
  UiRenderer& ui() { return ui_; }
  const CameraView& lastView() const { return view_; }

 private:
  GameWindow() = default;
  void SyncMouseCapture();
  // Render in two halves: what the world shows from the main camera, then the drawing.
  void Prepare(World& world);
  void Draw();
  void RecordPrepared(FrameRecord& record) const;
  std::unique_ptr<Window> window_;
  SceneRenderer scene_;
  UiRenderer ui_;
  EventTranslator events_;
  EngineInputFeed feed_;
  InputSink* sink_ = nullptr;
  CameraView view_;
  uint64_t lastFrame_ = 0;
  std::optional<FramePacer> pacer_;
  bool captured_ = false;
  FrameRecord frame_, shown_;  // the frame just prepared; the one on the screen
  // Frames drawn even when unchanged: after an expose, and after a resize.
  static constexpr int kFramesAfterResize = 3;
  int redrawFrames_ = 0;
  int shownWidth_ = 0, shownHeight_ = 0;
  long presentedFrames_ = 0;  // the mouse is captured (relative mode) for looking around
};

}  // namespace engine::render
