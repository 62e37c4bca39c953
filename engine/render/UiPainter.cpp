/*
 * Draws interface quads and text through one shader and one small vertex buffer that is refilled
 * for each quad. Begin sets the OpenGL state and binds the program and vertex array, the Draw and
 * DrawText calls rely on those bindings, and End undoes most of that state and ages the text
 * cache. DrawText breaks a text into lines with the TextCache and sends each line's texture
 * through Draw as an ordinary textured quad. Clips form a stack whose top is already the
 * intersection of all below it, and it drives the scissor test.
 */
#include "engine/render/UiPainter.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace engine::render {
namespace {

// Maps pixels to clip space: with a target 800 wide, x = 200 becomes 200 / 800 * 2 - 1 = -0.5.
// There is no y flip, because both spaces have y up.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;  // window pixels
layout(location = 1) in vec2 aLocal;     // 0..1 across the quad, y up
uniform vec2 uTarget;
out vec2 vLocal;
void main() {
  vLocal = aLocal;
  gl_Position = vec4(aPosition / uTarget * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vLocal;
uniform vec2 uSize;        // the quad's own size in pixels
uniform vec4 uColor;
uniform float uRadius;
uniform float uOutline;
uniform int uFill;         // 0 none, 1 horizontal, 2 vertical, 3 radial
uniform float uFillAmount;
uniform int uFillOrigin;
uniform int uClockwise;
uniform int uTextured;     // 0 none, 1 rgba, 2 alpha mask
uniform vec4 uUv;
uniform sampler2D uTexture;
out vec4 fragColor;

const float PI = 3.14159265;

float RoundedBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - (halfSize - vec2(r));
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
  vec2 p = (vLocal - 0.5) * uSize;
  float r = clamp(uRadius, 0.0, 0.5 * min(uSize.x, uSize.y));
  float d = RoundedBox(p, 0.5 * uSize, r);
  // One pixel of smoothing across the edge, measured in screen pixels.
  float aa = max(fwidth(d), 1e-4);
  float alpha = clamp(0.5 - d / aa, 0.0, 1.0);
  if (uOutline > 0.0) alpha *= clamp(0.5 + (d + uOutline) / aa, 0.0, 1.0);

  if (uFill == 1) {
    float t = uFillOrigin == 1 ? 1.0 - vLocal.x : vLocal.x;
    if (t > uFillAmount) discard;
  } else if (uFill == 2) {
    float t = uFillOrigin == 1 ? 1.0 - vLocal.y : vLocal.y;
    if (t > uFillAmount) discard;
  } else if (uFill == 3) {
    // The angle from the origin side, going clockwise or anticlockwise.
    vec2 c = vLocal - 0.5;
    float start = uFillOrigin == 0 ? -0.5 * PI : uFillOrigin == 1 ? 0.0 : uFillOrigin == 2 ? 0.5 * PI : PI;
    float a = atan(c.y, c.x) - start;
    if (uClockwise == 1) a = -a;
    a = mod(a, 2.0 * PI);
    if (a > uFillAmount * 2.0 * PI || uFillAmount <= 0.0) discard;
  }

  vec4 colour = uColor;
  if (uTextured != 0) {
    vec2 uv = vec2(mix(uUv.x, uUv.z, vLocal.x), mix(uUv.w, uUv.y, vLocal.y));
    vec4 t = texture(uTexture, uv);
    colour = uTextured == 2 ? vec4(uColor.rgb, uColor.a * t.a) : uColor * t;
  }
  fragColor = vec4(colour.rgb, colour.a * alpha);
  if (fragColor.a <= 0.002) discard;
}
)";

}  // namespace

// Rectangles that do not meet give a size of 0, not a negative one: spans 0..10 and 20..30 yield
// x0 = 20, x1 = 10 and w = 0. Draw tests for that to skip hidden quads.
PixelRect PixelRect::Intersect(const PixelRect& o) const {
  float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

QuadCorners QuadCorners::FromRect(const PixelRect& r) {
  return {{{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}}};
}

UiPainter::UiPainter() = default;

UiPainter::~UiPainter() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool UiPainter::Init(std::string* error) {
  if (!program_.Build(kVertex, kFragment, error)) return false;
  if (!text_.Init(error)) return false;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Room for one quad: 4 corners of 4 floats, position then local coordinate. The attribute
  // pointers below are stored in the vertex array together with the buffer bound here, so that
  // buffer must be bound first.
  glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  glBindVertexArray(0);
  ready_ = true;
  return true;
}

void UiPainter::Begin(int width, int height) {
  // At least 1, since the vertex shader divides by the target size.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  stats_ = {};
  // Drops clips left over from an earlier frame, so an unmatched PushClip cannot hide this one.
  clips_.clear();
  glViewport(0, 0, width_, height_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: half-transparent paint over
  // alpha 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_SCISSOR_TEST);
  // Draw sets uniforms without binding the program again, so no other program may be put in use
  // between Begin and End.
  program_.Use();
  glUniform2f(program_.Uniform("uTarget"), static_cast<float>(width_), static_cast<float>(height_));
  glUniform1i(program_.Uniform("uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
}

// The corners say where the quad lands, while localWidth and localHeight give its size before
// rotation or scale, which the shader uses for radius and outline. Paint that could not show, from
// its alpha, an empty clip or an empty fill, returns early and is not counted in the stats.
void UiPainter::Draw(const QuadCorners& q, float localWidth, float localHeight, const Paint& p) {
  if (!ready_ || p.color.a <= 0.001f || localWidth <= 0 || localHeight <= 0) return;
  if (!clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0)) return;
  if (p.fill != FillKind::None && p.fillAmount <= 0) return;
  const float local[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Two triangles as a strip: bl, br, tl, tr.
  const int order[4] = {0, 1, 3, 2};
  float v[16];
  for (int i = 0; i < 4; ++i) {
    int c = order[i];
    v[i * 4 + 0] = q.corner[c].x;
    v[i * 4 + 1] = q.corner[c].y;
    v[i * 4 + 2] = local[c][0];
    v[i * 4 + 3] = local[c][1];
  }
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
  glUniform2f(program_.Uniform("uSize"), localWidth, localHeight);
  glUniform4f(program_.Uniform("uColor"), p.color.r, p.color.g, p.color.b, p.color.a);
  glUniform1f(program_.Uniform("uRadius"), std::max(0.f, p.cornerRadius));
  glUniform1f(program_.Uniform("uOutline"), std::max(0.f, p.outline));
  // The shader compares against these enum numbers, so FillKind and the uFill branches must change
  // together.
  glUniform1i(program_.Uniform("uFill"), static_cast<int>(p.fill));
  glUniform1f(program_.Uniform("uFillAmount"), math::Clamp01(p.fillAmount));
  glUniform1i(program_.Uniform("uFillOrigin"), p.fillOrigin);
  glUniform1i(program_.Uniform("uClockwise"), p.fillClockwise ? 1 : 0);
  glUniform1i(program_.Uniform("uTextured"), p.texture ? (p.textureIsMask ? 2 : 1) : 0);
  glUniform4f(program_.Uniform("uUv"), p.uv.x, p.uv.y, p.uv.z, p.uv.w);
  if (p.texture) glBindTexture(GL_TEXTURE_2D, p.texture);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stats_.quads;
}

void UiPainter::Draw(const PixelRect& rect, const Paint& paint) {
  Draw(QuadCorners::FromRect(rect), rect.w, rect.h, paint);
}

// An empty text still counts as one line, so the returned block has a height and a caret position.
// The extra half pixel of wrap width lets text fit a rectangle made exactly to its measured width.
TextBlock UiPainter::DrawText(const std::string& text, const PixelRect& rect, const TextStyle& style) {
  TextBlock block;
  const float lineHeight = static_cast<float>(text_.LineHeight(style.pixelSize, style.bold)) *
                           std::max(0.f, style.lineSpacing);
  block.lineHeight = lineHeight;
  std::vector<std::string> lines = text.empty() ? std::vector<std::string>{""}
                                                : text_.WrapLines(text, style.pixelSize, style.bold,
                                                                  style.wrap ? rect.w + 0.5f : 0);
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  // The top edge of the first line, with y up: a block 40 high in a rectangle from 0 to 100 starts
  // at 70 in the middle, 100 at the top and 40 at the bottom.
  float top = rect.y + 0.5f * (rect.h + blockHeight);  // middle
  if (style.vertical == 0) top = rect.y + rect.h;
  if (style.vertical == 2) top = rect.y + blockHeight;
  // Grows with the text but is at least one pixel: size 24 gives 1.5, rounded to 2.
  const float shadowOffset = std::max(1.f, std::round(static_cast<float>(style.pixelSize) / 16.f));
  float widest = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    float lineWidth = text_.LineWidth(lines[i], style.pixelSize, style.bold);
    float x = rect.x;
    if (style.horizontal == TextAlign::Center) x = rect.x + 0.5f * (rect.w - lineWidth);
    if (style.horizontal == TextAlign::Right) x = rect.x + rect.w - lineWidth;
    float lineTop = top - lineHeight * static_cast<float>(i);
    // Set before the skip below, so an empty last line or fully transparent text still places the
    // caret; the last line's value is the one returned.
    block.caret = {x + lineWidth, lineTop - lineHeight};
    widest = std::max(widest, lineWidth);
    const TextTexture* t = style.color.a > 0.001f ? text_.Get(lines[i], style.pixelSize, style.bold) : nullptr;
    if (!t) continue;
    float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    float y = lineTop - 0.5f * (lineHeight + h);  // the glyph box centred in its line
    // Whole pixels keep glyphs sharp.
    PixelRect r{std::round(x), std::round(y), w, h};
    Paint p;
    p.texture = t->texture;  // white glyphs with alpha: the colour tints them
    // Drawn first so that the text covers it.
    if (style.shadow) {
      p.color = {0, 0, 0, 0.45f * style.color.a};
      Draw(PixelRect{r.x + shadowOffset, r.y - shadowOffset, w, h}, p);
    }
    p.color = style.color;
    Draw(r, p);
  }
  if (!text.empty()) ++stats_.texts;
  block.size = {widest, blockHeight};
  return block;
}

// Storing the intersection means PopClip can restore the outer clip by dropping one entry.
void UiPainter::PushClip(const PixelRect& rect) {
  clips_.push_back(clips_.empty() ? rect : clips_.back().Intersect(rect));
  ApplyClip();
}

// With nothing pushed this just leaves clipping off.
void UiPainter::PopClip() {
  if (!clips_.empty()) clips_.pop_back();
  ApplyClip();
}

void UiPainter::ApplyClip() {
  if (clips_.empty()) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  const PixelRect& c = clips_.back();
  glEnable(GL_SCISSOR_TEST);
  // Rounds outward so that partly covered edge pixels are kept: 10.4 to 20.2 becomes 10 to 21, a
  // width of 11.
  int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
  int x1 = static_cast<int>(std::ceil(c.x + c.w)), y1 = static_cast<int>(std::ceil(c.y + c.h));
  glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

// Call once per frame after the last draw: the text cache counts its frames here, so extra calls
// would make textures expire sooner.
void UiPainter::End() {
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  text_.EndFrame();
}

}  // namespace engine::render
