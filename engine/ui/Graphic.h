#pragma once
// What a canvas draws: images (a flat colour, a named sprite, a fill amount),
// raw images and text labels. Headless runs keep them as data; the window's
// renderer reads the draw list of the interface system.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/ui/LayoutHash.h"

namespace engine {

class Canvas;
class RectTransform;
struct Rect;

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  // Takes pointers (hit-tested) when set.
  bool raycastTarget = true;
  // Multiplied into the colour by a selectable's state (pressed, disabled); not saved.
  Color tint{1, 1, 1, 1};

  void Awake() override;

  RectTransform* rectTransform() const;
  Canvas* canvas() const;
  // colour x tint, with the alpha of the canvas groups above multiplied in.
  Color DrawColor() const;
  // Drawn at all: active, enabled, not fully transparent.
  bool IsVisible() const;
  // The natural size for layouts (canvas units); 0 where there is none. A text
  // wraps at maxWidth when it wraps and maxWidth > 0.
  virtual Vector2 PreferredSize(float maxWidth = 0) const { return {0, 0}; }
  // Adds what PreferredSize depends on (a type that overrides it adds its fields).
  virtual void AddLayoutInputs(LayoutHash&) const {}
  // Whether a screen point hits this graphic, given its screen rectangle (the
  // rectangle itself by default; a round or masked graphic may say less).
  virtual bool RaycastHit(Vector2 screenPoint, const Rect& screenRect) const;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic {
 public:
  // A sprite by name ("UI/Circle"...); empty draws a plain rectangle.
  std::string sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  void Awake() override;
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);  // clamped to 0..1

 private:
  template <class U>
  friend void Reflect(TypeBuilder<U>&);
  float fillAmount_ = 1;
};

class RawImage : public Graphic {
 public:
  std::string texture;
  Vector4 uvRect{0, 0, 1, 1};  // x, y, width, height
};

// Nine alignments: rows upper / middle / lower, columns left / centre / right.
enum class TextAnchor {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// By name ("MiddleCenter") or number.
template <>
struct FieldIO<TextAnchor> {
  static void Read(const Json& j, TextAnchor& a, LoadContext& ctx);
};

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 32;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // wrap at the rectangle's width; otherwise one line per '\n'
  float lineSpacing = 1;

  Vector2 PreferredSize(float maxWidth = 0) const override;
  void AddLayoutInputs(LayoutHash& hash) const override;
};

// How wide and tall a text is in canvas units. Headless runs use a fixed
// estimate so layouts are exact; the window may install its font's metrics.
class TextMetrics {
 public:
  using Measure = std::function<Vector2(const std::string& text, int fontSize, FontStyle style, float lineSpacing,
                                        float maxWidth)>;
  static Vector2 Size(const std::string& text, int fontSize, FontStyle style, float lineSpacing, float maxWidth);
  static void Install(Measure measure);  // an empty function restores the estimate
  static unsigned installs();            // grows with every Install: sizes may have changed
  // The estimate: 0.5 x fontSize per character, 1.2 x fontSize per line, words
  // wrapped at maxWidth when it is above 0.
  static Vector2 Estimate(const std::string& text, int fontSize, FontStyle style, float lineSpacing, float maxWidth);
};

// Code points of a UTF-8 text; invalid bytes count as one each.
size_t Utf8Length(const std::string& text);

}  // namespace engine
