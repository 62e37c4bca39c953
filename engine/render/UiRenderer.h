#pragma once
// The interface pass: draws the interface system's draw list (canvases back to
// front, each widget with its colour, canvas-group alpha and clip) over the 3D
// scene. Images are procedural: a sprite's name picks a shape, so no art is
// needed:
//   contains "circle", "round", "knob", "dot", "handle"  -> a circle (or an
//                                                           ellipse in a non-square rectangle)
//   contains "ring"                                      -> a circle outline
//   contains "outline", "border"                         -> a rounded outline
//   contains "pill", "capsule"                           -> fully rounded ends
//   contains "square", "fill", "bar", "line", or is empty -> square corners
//   any other name (panels, buttons, icons)              -> rounded corners
// Sliced images with no sprite are rounded panels. Text uses DejaVu Sans,
// bold for bold styles, measured with the same font for layouts.
// A world-space canvas (name labels over characters) is drawn facing the
// camera at the projected place and size of its widgets, over the scene.
// A focused input field shows a blinking caret after its text.

#include <string>
#include <vector>

#include "engine/render/FrameRecord.h"
#include "engine/render/RenderMath.h"
#include "engine/render/UiPainter.h"

namespace engine {
class World;
class Image;
class Text;
}  // namespace engine

namespace engine::render {

struct SpriteShape {
  float cornerRadius = 0;  // canvas units; < 0: half the short side
  float outline = 0;       // canvas units; 0 fills
  bool ellipse = false;    // the whole rectangle is the round shape
};
SpriteShape ShapeOfSprite(const std::string& sprite, bool sliced);

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Needs a current OpenGL context. Installs the font's measurements for text
  // layouts (and removes them again when the renderer goes).
  bool Init(std::string* error = nullptr);
  // Prepare, then Draw.
  void Render(World& world, const CameraView& view);
  // Turns the interface's draw list into drawing commands for this view.
  void Prepare(World& world, const CameraView& view);
  // What the prepared commands would hand to OpenGL.
  void Record(FrameRecord& record) const;
  // Draws the prepared commands over the target.
  void Draw(const CameraView& view);

  UiPainter& painter() { return painter_; }
  int drawnItems() const { return drawn_; }

 private:
  // One widget as the painter draws it: a shape or a text, maybe clipped.
  struct UiCommand {
    enum class Kind { Shape = 0, Text = 1 };
    Kind kind = Kind::Shape;
    PixelRect rect;
    bool clipped = false;
    PixelRect clip;
    Paint paint;  // a shape
    TextStyle style;  // a text
    std::string text;
    bool caret = false;  // a focused field's caret shows after the text
  };
  void DrawCaret(const TextBlock& block, const TextStyle& style);
  std::vector<UiCommand> commands_;
  UiPainter painter_;
  bool installedMetrics_ = false;
  int drawn_ = 0;
};

}  // namespace engine::render
