/*
 * Holds the drawable widgets' shared colour and hit logic, the image fill amount, and the
 * measuring of text. A graphic's final colour combines its own colour, its tint and the canvas
 * groups above it, and visibility follows from that alpha. Text sizes go through TextMetrics,
 * which uses the installed measure if there is one and otherwise an estimate from character
 * counts.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/NamedEnum.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void FieldIO<TextAnchor>::Read(const Json& j, TextAnchor& a, LoadContext&) {
  static const char* const names[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                      "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
  ReadNamedEnum(j, a, names);
}

// tint is not listed, so a document sets color only, while DrawColor multiplies the two.
ENGINE_COMPONENT(engine::Graphic) {
  FIELD(color);
  FIELD(raycastTarget);
}

ENGINE_COMPONENT(engine::Image) {
  BASE(engine::Graphic);
  FIELD(sprite);
  // "type" names the component in a document, so the image's type is written "imageType".
  r.Field("imageType", &Image::type);
  FIELD(fillMethod);
  FIELD(fillOrigin);
  FIELD(fillClockwise);
  FIELD(preserveAspect);
  r.Field("fillAmount", &Image::fillAmount_);
}

ENGINE_COMPONENT(engine::RawImage) {
  BASE(engine::Graphic);
  FIELD(texture);
  FIELD(uvRect);
}

ENGINE_COMPONENT(engine::Text) {
  BASE(engine::Graphic);
  FIELD(text);
  FIELD(fontSize);
  FIELD(fontStyle);
  FIELD(alignment);
  FIELD(wrap);
  FIELD(lineSpacing);
}

void Graphic::Awake() { EnsureRectTransform(gameObject()); }

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
  RectTransform* r = rectTransform();
  return r ? r->canvas() : nullptr;
}

Color Graphic::DrawColor() const {
  Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
  c.a *= GroupAlpha(gameObject());
  return c;
}

// DrawColor's alpha is a product, so a zero in color, tint or a counted canvas group is enough to
// hide the graphic.
bool Graphic::IsVisible() const {
  return isActiveAndEnabled() && DrawColor().a > 0;
}

bool Graphic::RaycastHit(Vector2 screenPoint, const Rect& screenRect) const {
  return screenRect.Contains(screenPoint);
}

void Image::Awake() {
  Graphic::Awake();
  // Reflection writes fillAmount_ directly, past the setter, so the loaded value is brought into
  // range here.
  SetFillAmount(fillAmount_);
}

void Image::SetFillAmount(float amount) {
  // std::clamp would let NaN through, since every comparison with it is false.
  if (std::isnan(amount)) amount = 0;
  fillAmount_ = std::clamp(amount, 0.f, 1.f);
}

Vector2 Text::PreferredSize(float maxWidth) const {
  // A width of 0 means no wrapping, so only the line breaks in the text split it.
  return TextMetrics::Size(text, fontSize, fontStyle, lineSpacing, wrap ? maxWidth : 0);
}

// Covers the inputs PreferredSize takes from the text itself; a new one must be added here too.
// Alignment is left out because it doesn't alter the measured size.
void Text::AddLayoutInputs(LayoutHash& hash) const {
  hash.Add(text);
  hash.Add(fontSize);
  hash.Add(fontStyle);
  hash.Add(wrap);
  hash.Add(lineSpacing);
}

// ---------------------------------------------------------------- text metrics

namespace {
TextMetrics::Measure& InstalledMeasure() {
  // A function-local static is built on first use, so Install works even during the start-up of
  // other globals.
  static TextMetrics::Measure m;
  return m;
}
}  // namespace

namespace {
unsigned gMetricsInstalls = 0;
}

void TextMetrics::Install(Measure measure) {
  InstalledMeasure() = std::move(measure);
  // The count changes with each install, which lets a holder of measured sizes notice that they
  // came from an earlier measure.
  ++gMetricsInstalls;
}

unsigned TextMetrics::installs() { return gMetricsInstalls; }

Vector2 TextMetrics::Size(const std::string& text, int fontSize, FontStyle style, float lineSpacing, float maxWidth) {
  if (auto& m = InstalledMeasure()) return m(text, fontSize, style, lineSpacing, maxWidth);
  return Estimate(text, fontSize, style, lineSpacing, maxWidth);
}

Vector2 TextMetrics::Estimate(const std::string& text, int fontSize, FontStyle, float lineSpacing, float maxWidth) {
  if (text.empty()) return {0, 0};
  const float advance = 0.5f * static_cast<float>(fontSize);
  const float lineHeight = 1.2f * static_cast<float>(fontSize) * (lineSpacing > 0 ? lineSpacing : 1);
  float widest = 0;
  int lines = 0;
  size_t start = 0;
  // The <= lets a text ending in a line break count its last, empty line: "a\n" has two lines.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    float width = static_cast<float>(Utf8Length(line)) * advance;
    if (maxWidth > 0 && width > maxWidth) {
      // Greedy word wrap; a word longer than the width breaks where it must.
      float current = 0;
      int wrapped = 1;
      size_t i = 0;
      while (i < line.size()) {
        size_t sp = line.find(' ', i);
        if (sp == std::string::npos) sp = line.size();
        float word = static_cast<float>(Utf8Length(line.substr(i, sp - i))) * advance;
        float gap = current > 0 ? advance : 0;
        if (current > 0 && current + gap + word > maxWidth) {
          widest = std::max(widest, current);
          ++wrapped;
          current = 0;
          gap = 0;
        }
        // Cuts off full lines of whole characters: at 10 per character and a width of 35, a word
        // of 70 loses 30 twice and leaves 10 to start the next line.
        while (word > maxWidth) {
          float take = std::floor(maxWidth / advance) * advance;
          // When not even one character fits, one is taken anyway; otherwise word would never
          // shrink and the loop would not end.
          if (take <= 0) take = advance;
          widest = std::max(widest, take);
          word -= take;
          ++wrapped;
        }
        current += gap + word;
        i = sp + 1;
      }
      widest = std::max(widest, current);
      lines += wrapped;
    } else {
      widest = std::max(widest, width);
      ++lines;
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return {widest, static_cast<float>(lines) * lineHeight};
}

size_t Utf8Length(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    // Utf8Next moves i to the next character; the loop has no step of its own.
    Utf8Next(text, i);
    ++n;
  }
  return n;
}

}  // namespace engine
