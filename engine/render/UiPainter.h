#pragma once
// Flat 2D drawing for the interface, in window pixels with the origin at the
// bottom-left corner: tinted quads with rounded corners or outlines (a signed
// distance shader, so any size stays crisp), horizontal, vertical and radial
// fills, textured quads and text, all clipped to a stack of rectangles.

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/GlUtil.h"
#include "engine/render/TextCache.h"

namespace engine::render {

struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size
  bool Contains(Vector2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  PixelRect Intersect(const PixelRect& o) const;
};

// A quad's corners in window pixels (bottom-left, bottom-right, top-right,
// top-left) and its own size before any rotation or scale, for the shape maths.
struct QuadCorners {
  Vector2 corner[4];
  static QuadCorners FromRect(const PixelRect& r);
};

enum class FillKind { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

struct Paint {
  Color color{1, 1, 1, 1};
  float cornerRadius = 0;  // pixels; half the short side gives a pill or circle
  float outline = 0;       // pixels; 0 fills the shape
  FillKind fill = FillKind::None;
  float fillAmount = 1;
  int fillOrigin = 0;  // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left
  bool fillClockwise = true;
  GLuint texture = 0;         // 0: no texture
  bool textureIsMask = false;  // text: the texture's alpha times the colour
  Vector4 uv{0, 0, 1, 1};     // u0, v0 (top-left), u1, v1 (bottom-right) of the texture
};

struct TextStyle {
  int pixelSize = 24;
  bool bold = false;
  Color color{1, 1, 1, 1};
  TextAlign horizontal = TextAlign::Left;
  int vertical = 1;    // 0 top, 1 middle, 2 bottom
  bool wrap = true;    // wrap at the rectangle's width
  float lineSpacing = 1;
  bool shadow = false;  // a soft dark copy below-right, for light text over the scene
};

struct TextBlock {
  Vector2 size{0, 0};   // the drawn block in pixels
  Vector2 caret{0, 0};  // the bottom of the spot after the last character
  float lineHeight = 0;
};

struct UiStats {
  int quads = 0;
  int texts = 0;
};

class UiPainter {
 public:
  UiPainter();
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  bool Init(std::string* error = nullptr);
  // Starts drawing over a width x height target (depth off, blending on).
  void Begin(int width, int height);
  void Draw(const QuadCorners& quad, float localWidth, float localHeight, const Paint& paint);
  void Draw(const PixelRect& rect, const Paint& paint);
  // Text inside rect, aligned as the style says; when wrap is off a line wider
  // than the rectangle runs over it. Returns the drawn block's size in pixels.
  TextBlock DrawText(const std::string& text, const PixelRect& rect, const TextStyle& style);
  // Clipping: everything drawn until the matching PopClip stays inside rect
  // (intersected with the clips outside it).
  void PushClip(const PixelRect& rect);
  void PopClip();
  void End();

  TextCache& text() { return text_; }
  const UiStats& stats() const { return stats_; }

 private:
  void ApplyClip();
  GlProgram program_;
  GLuint vao_ = 0, vbo_ = 0;
  TextCache text_;
  std::vector<PixelRect> clips_;
  int width_ = 1, height_ = 1;
  UiStats stats_;
  bool ready_ = false;
};

}  // namespace engine::render
