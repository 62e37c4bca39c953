/*
 * Drawing runs in two stages: Prepare turns the interface system's draw list into a flat vector of
 * commands, and Draw replays that vector through the painter. Widgets, canvases and the clock are
 * read only in Prepare, so Record and Draw work from the same snapshot until the next Prepare
 * clears it. Init comes first: it sets up the painter and installs a text measuring function that
 * borrows the painter's text cache, which ties that function's life to this object.
 */
#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine::render {
namespace {

constexpr float kPanelRadius = 24;  // canvas units
constexpr float kTileRadius = 14;

bool Has(const std::string& lower, const char* word) { return lower.find(word) != std::string::npos; }

PixelRect ToPixels(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// An image that isn't of the Filled type ignores its fill method. Methods other than horizontal
// and vertical all become Radial.
FillKind FillOf(const Image& image) {
  if (image.type != ImageType::Filled) return FillKind::None;
  switch (image.fillMethod) {
    case FillMethod::Horizontal: return FillKind::Horizontal;
    case FillMethod::Vertical: return FillKind::Vertical;
    default: return FillKind::Radial;
  }
}

// The scale from the widget's own units to pixels (canvas scale times the
// widgets' local scales).
float PixelsPerUnit(const Graphic& g, const Rect& screen) {
  RectTransform* rt = g.rectTransform();
  if (rt) {
    Rect local = rt->rect();
    // Height is tried first, then width, and a side near zero is passed over so the division stays
    // finite. A widget 50 units high that covers 75 pixels gives 1.5. With no usable side the
    // canvas scale stands in, or 1 without a canvas.
    if (local.height > 1e-4f) return std::abs(screen.height / local.height);
    if (local.width > 1e-4f) return std::abs(screen.width / local.width);
  }
  Canvas* c = g.canvas();
  return c ? c->scaleFactor() : 1.f;
}

// Where a widget of a world-space canvas shows on the screen: its centre
// projected, its size scaled by the projected length of one canvas unit. False
// when it is behind the camera.
bool ProjectWorldSpace(const Graphic& g, Canvas& root, const CameraView& view, Rect& out) {
  RectTransform* rt = g.rectTransform();
  RectTransform* canvasRect = root.rectTransform();
  if (!rt || !canvasRect) return false;
  Rect units = rt->WorldRect();  // canvas units, origin at the canvas rectangle's bottom-left
  Vector2 canvasSize = canvasRect->sizeDelta;
  // Moves the origin from the canvas's bottom-left corner to its pivot, which is where the
  // transform sits. On a 200 x 100 canvas with pivot (0.5, 0.5), a widget centred at (150, 50)
  // gets the local point (50, 0).
  Vector2 local = units.center() - canvasRect->pivot * canvasSize;
  Transform* t = root.transform();
  Vector3 centre = t->TransformPoint({local.x, local.y, 0});
  float unitLength = std::abs(t->lossyScale().x);
  Vector2 c, side;
  if (!WorldToScreen(view, centre, c)) return false;
  // Projects a second point one canvas unit along the camera's right, so the size doesn't depend
  // on how the canvas is turned. If the two points land at x 640 and 642.5, one unit is 2.5 pixels
  // and a widget 100 units wide becomes 250 pixels wide. Only the x scale of the canvas counts,
  // for both directions.
  if (!WorldToScreen(view, centre + view.right * unitLength, side)) return false;
  float ppu = std::abs(side.x - c.x);
  // WorldToScreen gives y down; the interface works with y up.
  float cy = static_cast<float>(view.height) - c.y;
  out = {c.x - 0.5f * units.width * ppu, cy - 0.5f * units.height * ppu, units.width * ppu, units.height * ppu};
  return true;
}

// The input field whose label this text is, when that field has the focus.
InputField* FocusedFieldOf(const Text& text) {
  // Climbs from the text's own object through its parents. A field counts only if its
  // textComponent is this very text, so another text under the same field gets no caret.
  for (GameObject* o = text.gameObject(); o; o = o->parentObject()) {
    if (auto* field = o->GetComponent<InputField>(); field && field->textComponent.get() == &text)
      return field->isFocused() ? field : nullptr;
  }
  return nullptr;
}

}  // namespace

// Words are searched anywhere in the lower-cased name and the first matching branch wins, so the
// order of the tests matters: "ring_handle" becomes a circle outline, not a filled circle.
SpriteShape ShapeOfSprite(const std::string& sprite, bool sliced) {
  std::string s = sprite;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  SpriteShape shape;
  if (s.empty()) {
    shape.cornerRadius = sliced ? kPanelRadius : 0;
    return shape;
  }
  if (Has(s, "ring")) {
    shape.ellipse = true;
    shape.outline = 6;
  } else if (Has(s, "circle") || Has(s, "round") || Has(s, "knob") || Has(s, "dot") || Has(s, "handle")) {
    shape.ellipse = true;
  } else if (Has(s, "outline") || Has(s, "border")) {
    shape.cornerRadius = kTileRadius;
    shape.outline = 4;
  } else if (Has(s, "pill") || Has(s, "capsule")) {
    // A negative radius is a marker that Prepare replaces once the widget's pixel size is known.
    shape.cornerRadius = -1;
  } else if (Has(s, "square") || Has(s, "fill") || Has(s, "bar") || Has(s, "line")) {
    shape.cornerRadius = 0;
  } else {
    shape.cornerRadius = Has(s, "panel") || Has(s, "background") || Has(s, "window") ? kPanelRadius : kTileRadius;
  }
  return shape;
}

UiRenderer::UiRenderer() = default;

UiRenderer::~UiRenderer() {
  // The installed function holds a raw pointer into painter_, so it has to go before the members
  // are destroyed, and a destructor's body runs before that. The flag keeps a renderer whose Init
  // failed from removing measurements it never installed.
  if (installedMetrics_) TextMetrics::Install({});
}

bool UiRenderer::Init(std::string* error) {
  if (!painter_.Init(error)) return false;
  // Layouts measure text with the font that draws it: one canvas unit = one
  // pixel at scale 1.
  TextCache* cache = &painter_.text();
  TextMetrics::Install([cache](const std::string& text, int fontSize, FontStyle style, float lineSpacing,
                               float maxWidth) -> Vector2 {
    bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    // The width is that of the widest wrapped line, and the height counts every line: 3 lines of
    // height 20 at spacing 1.5 give 90. A negative spacing counts as 0.
    auto lines = cache->WrapLines(text, fontSize, bold, maxWidth);
    float width = 0;
    for (auto& l : lines) width = std::max(width, cache->LineWidth(l, fontSize, bold));
    float height = static_cast<float>(cache->LineHeight(fontSize, bold)) * std::max(0.f, lineSpacing) *
                   static_cast<float>(lines.size());
    return {width, height};
  });
  installedMetrics_ = true;
  return true;
}

void UiRenderer::Render(World& world, const CameraView& view) {
  Prepare(world, view);
  Draw(view);
}

void UiRenderer::Prepare(World& world, const CameraView& view) {
  commands_.clear();
  std::vector<UIDrawItem> items = UISystem::Get().BuildDrawList();
  for (const UIDrawItem& item : items) {
    Graphic* g = item.graphic;
    if (!Alive(g)) continue;
    Rect r = item.screenRect;
    Canvas* root = Alive(item.canvas) ? item.canvas->rootCanvas() : nullptr;
    bool inWorld = root && root->renderMode == CanvasRenderMode::WorldSpace;
    // Projection overwrites r with the on-screen rectangle, so the pixel scale below has to be
    // worked out after it.
    if (inWorld && !ProjectWorldSpace(*g, *root, view, r)) continue;
    UiCommand command;
    // The clip rectangle isn't projected along with the widget, so world-space widgets are drawn
    // unclipped.
    command.clipped = item.clipped && !inWorld;
    if (command.clipped) command.clip = ToPixels(item.clipRect);
    float ppu = PixelsPerUnit(*g, r);
    if (auto* text = dynamic_cast<Text*>(g)) {
      command.kind = UiCommand::Kind::Text;
      command.rect = ToPixels(r);
      command.text = text->text;
      TextStyle& style = command.style;
      // Text is rasterised at its final size instead of being stretched: font size 14 at 1.5
      // pixels per unit asks for 21. The floor of 1 keeps tiny or far-off text from asking for
      // size 0.
      style.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->fontSize) * ppu)));
      style.bold = text->fontStyle == FontStyle::Bold || text->fontStyle == FontStyle::BoldAndItalic;
      style.color = item.color;
      // The nine alignments count row by row, three columns to a row: 5 gives column 5 % 3 = 2 and
      // row 5 / 3 = 1, the middle. The clamp keeps both results in range.
      int a = std::clamp(static_cast<int>(text->alignment), 0, 8);
      style.horizontal = static_cast<TextAlign>(a % 3);
      style.vertical = a / 3;
      style.wrap = text->wrap;
      style.lineSpacing = text->lineSpacing;
      // Light text may stand over the 3D scene: a faint shadow keeps it readable.
      const Color& c = item.color;
      // Weighted brightness decides, and alpha plays no part: yellow reaches 0.89 and gets a
      // shadow, pure green stops at 0.59 and doesn't.
      style.shadow = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b > 0.6f;
      // A focused field's caret blinks twice a second, in real time.
      command.caret = FocusedFieldOf(*text) && std::fmod(world.unscaledTime(), 1.0) < 0.5;
      commands_.push_back(std::move(command));
      continue;
    }
    command.rect = ToPixels(r);
    Paint& paint = command.paint;
    paint.color = item.color;
    if (auto* image = dynamic_cast<Image*>(g)) {
      SpriteShape shape = ShapeOfSprite(image->sprite, image->type == ImageType::Sliced);
      float shortSide = std::min(r.width, r.height);
      // The half-side radius is already in pixels, while a named radius is in canvas units and
      // needs scaling: 24 at 1.5 becomes 36.
      paint.cornerRadius = shape.cornerRadius < 0 ? 0.5f * shortSide : shape.cornerRadius * ppu;
      paint.outline = shape.outline * ppu;
      paint.fill = FillOf(*image);
      paint.fillAmount = image->fillAmount();
      paint.fillOrigin = image->fillOrigin;
      paint.fillClockwise = image->fillClockwise;
      if (shape.ellipse) {
        // A round sprite in a stretched rectangle: a circle of the short side,
        // centred, unless the rectangle is meant to be stretched.
        paint.cornerRadius = 0.5f * shortSide;
        // A 200 x 80 rectangle with preserveAspect shrinks to 80 x 80, moved right by 60. Without
        // it the rectangle keeps its size, unless the sides differ by less than a pixel.
        if (image->preserveAspect || std::abs(r.width - r.height) < 1.f) {
          command.rect = PixelRect{r.x + 0.5f * (r.width - shortSide), r.y + 0.5f * (r.height - shortSide), shortSide,
                                   shortSide};
        }
      }
    }
    commands_.push_back(std::move(command));
  }
}

void UiRenderer::Record(FrameRecord& record) const {
  auto addRect = [&record](const PixelRect& r) {
    for (float v : {r.x, r.y, r.w, r.h}) record.Add(v);
  };
  // The command count, and the clipped flag ahead of its optional rectangle, keep records of
  // different shape from reading alike.
  record.Add(commands_.size());
  for (const UiCommand& c : commands_) {
    record.Add(c.kind);
    addRect(c.rect);
    record.Add(c.clipped);
    if (c.clipped) addRect(c.clip);
    if (c.kind == UiCommand::Kind::Text) {
      const TextStyle& s = c.style;
      record.AddAll(c.text, s.pixelSize, s.bold, s.color, s.horizontal, s.vertical, s.wrap, s.lineSpacing, s.shadow,
                    c.caret);
    } else {
      const Paint& p = c.paint;
      // Texture, mask and uv are left out; Prepare never sets them, so they hold their defaults.
      record.AddAll(p.color, p.cornerRadius, p.outline, p.fill, p.fillAmount, p.fillOrigin, p.fillClockwise);
    }
  }
}

void UiRenderer::Draw(const CameraView& view) {
  drawn_ = 0;
  // Pass the view that Prepare was given, since world-space rectangles were already projected for
  // it.
  painter_.Begin(view.width, view.height);
  for (const UiCommand& c : commands_) {
    if (c.clipped) painter_.PushClip(c.clip);
    if (c.kind == UiCommand::Kind::Text) {
      TextBlock block = painter_.DrawText(c.text, c.rect, c.style);
      // Needs the block DrawText returns, and runs before PopClip so the caret is clipped like its
      // text.
      if (c.caret) DrawCaret(block, c.style);
    } else {
      painter_.Draw(c.rect, c.paint);
    }
    if (c.clipped) painter_.PopClip();
    ++drawn_;
  }
  painter_.End();
}

void UiRenderer::DrawCaret(const TextBlock& block, const TextStyle& style) {
  Paint caret;
  caret.color = style.color;
  float width = std::max(2.f, std::round(static_cast<float>(style.pixelSize) / 14.f));
  float height = std::max(4.f, block.lineHeight * 0.8f);
  painter_.Draw(PixelRect{std::round(block.caret.x + 1), block.caret.y + 0.1f * block.lineHeight, width, height},
                caret);
}

}  // namespace engine::render
