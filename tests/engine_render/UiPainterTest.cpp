// The interface's flat drawing: rounded shapes, fills, clipping and text, drawn
// into a real window and read back.
#include <gtest/gtest.h>

#include "engine/render/GL.h"
#include "engine/render/UiPainter.h"
#include "tests/engine_render/WindowFixture.h"

namespace {

using engine::render::FillKind;
using engine::render::Paint;
using engine::render::PixelRect;
using engine::render::TextAlign;
using render_tests::AtCanvas;
using render_tests::Rgb;

// Every picture goes through Begin, some drawing and then Finish. The base SetUp runs first
// because the painter's Init needs the window's GL context.
class UiPainterTest : public render_tests::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::string error;
    ASSERT_TRUE(painter.Init(&error)) << error;
  }
  // Starts from opaque black on the window's own framebuffer, so whatever is lit later was drawn
  // by the painter. The size matches the 640x360 window the base fixture opens.
  void Begin() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    painter.Begin(640, 360);
  }
  // Ends the painter's pass before the window is read back.
  engine::render::Image Finish() {
    painter.End();
    return Keep();
  }
  // Red alone is enough, since these tests paint in white or pure red over black.
  static bool Lit(Rgb c) { return c.r > 128; }
  engine::render::UiPainter painter;
};

TEST_F(UiPainterTest, RoundedCornersLeaveTheCornerEmpty) {
  Begin();
  Paint p;
  p.color = {1, 0, 0, 1};
  p.cornerRadius = 40;
  // The rectangle spans x 100..300 and y 100..220. Its lower left corner arc is centred on (140,
  // 140), and the probe at (103, 103) is about 52 away, beyond the radius of 40. The probe at
  // (102, 160) lies on the straight part of the edge, between y 140 and 180.
  painter.Draw(PixelRect{100, 100, 200, 120}, p);
  p.cornerRadius = 0;
  painter.Draw(PixelRect{400, 100, 100, 100}, p);
  auto image = Finish();
  EXPECT_TRUE(Lit(AtCanvas(image, {200, 160}))) << "centre";
  EXPECT_TRUE(Lit(AtCanvas(image, {102, 160}))) << "middle of the left edge";
  EXPECT_FALSE(Lit(AtCanvas(image, {103, 103}))) << "the rounded-off corner";
  EXPECT_TRUE(Lit(AtCanvas(image, {402, 102}))) << "a square corner";
  EXPECT_FALSE(Lit(AtCanvas(image, {350, 160}))) << "between the two";
}

TEST_F(UiPainterTest, FillsCoverTheRightShareFromTheirOrigin) {
  // A case passes when the inside point is lit and the outside point stays dark. Offsets have y
  // up, so {20, 20} is the top right quarter.
  struct Case {
    const char* what;
    FillKind fill;
    int origin;
    bool clockwise;
    float amount;
    engine::Vector2 inside, outside;  // offsets from the centre of a 100x100 quad
  };
  const Case cases[] = {
      {"horizontal from the left", FillKind::Horizontal, 0, true, 0.3f, {-40, 0}, {0, 0}},
      {"horizontal from the right", FillKind::Horizontal, 1, true, 0.3f, {40, 0}, {0, 0}},
      {"vertical from the bottom", FillKind::Vertical, 0, true, 0.5f, {0, -20}, {0, 20}},
      {"radial from the top, clockwise: the top-right quarter", FillKind::Radial, 2, true, 0.25f, {20, 20},
       {-20, 20}},
      {"radial from the top, anticlockwise: the top-left quarter", FillKind::Radial, 2, false, 0.25f, {-20, 20},
       {20, 20}},
      {"radial from the bottom, half clockwise: the left half", FillKind::Radial, 0, true, 0.5f, {-20, 0}, {20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Begin();
    Paint p;
    p.color = {1, 1, 1, 1};
    p.fill = c.fill;
    p.fillOrigin = c.origin;
    p.fillClockwise = c.clockwise;
    p.fillAmount = c.amount;
    // The quad is centred on (320, 180). A horizontal fill of 0.3 from the left covers x 270..300,
    // so the probe at 280 is lit and the one at 320 is dark.
    painter.Draw(PixelRect{270, 130, 100, 100}, p);
    auto image = Finish();
    engine::Vector2 centre{320, 180};
    EXPECT_TRUE(Lit(AtCanvas(image, centre + c.inside)));
    EXPECT_FALSE(Lit(AtCanvas(image, centre + c.outside)));
  }
  Begin();
  Paint empty;
  empty.fill = FillKind::Radial;
  empty.fillAmount = 0;
  painter.Draw(PixelRect{270, 130, 100, 100}, empty);
  EXPECT_FALSE(Lit(AtCanvas(Finish(), {320, 180}))) << "a fill of 0 draws nothing";
}

TEST_F(UiPainterTest, ClipsNestAndCutWhatLiesOutside) {
  Begin();
  Paint p;
  p.color = {1, 1, 1, 1};
  painter.PushClip({100, 100, 200, 100});
  painter.PushClip({250, 0, 400, 400});  // the two overlap in x 250..300
  painter.Draw(PixelRect{0, 0, 640, 360}, p);
  // One pop for each push. A clip left behind would hide the red square, which lies outside both
  // rectangles.
  painter.PopClip();
  painter.PopClip();
  p.color = {1, 0, 0, 1};
  painter.Draw(PixelRect{10, 10, 20, 20}, p);  // after the pops: unclipped
  auto image = Finish();
  // The clips leave x 250..300 and y 100..200. The point at x 200 misses the second clip, x 320
  // misses the first, and y 250 is above the first.
  EXPECT_TRUE(Lit(AtCanvas(image, {275, 150})));
  EXPECT_FALSE(Lit(AtCanvas(image, {200, 150})));
  EXPECT_FALSE(Lit(AtCanvas(image, {320, 150})));
  EXPECT_FALSE(Lit(AtCanvas(image, {275, 250})));
  EXPECT_TRUE(Lit(AtCanvas(image, {20, 20})));
}

TEST_F(UiPainterTest, TextIsDrawnInsideItsRectangleWithItsAlignment) {
  struct Case {
    TextAlign horizontal;
    int vertical;
    float expectLeft, expectRight, expectTop, expectBottom;  // ink bounds must lie within these
  };
  // The box covers x 120..520 and y 80..280 with y up, so in the cases the top bound is the larger
  // number. Each range is half the box wide and sits where the alignment should push the ink.
  const PixelRect box{120, 80, 400, 200};
  const Case cases[] = {
      {TextAlign::Left, 0, 120, 320, 280, 200},   // upper left
      {TextAlign::Center, 1, 220, 420, 220, 140}, // middle centre
      {TextAlign::Right, 2, 320, 520, 140, 80},   // lower right
  };
  for (const Case& c : cases) {
    Begin();
    engine::render::TextStyle style;
    style.pixelSize = 32;
    style.bold = true;
    style.color = {1, 1, 1, 1};
    style.horizontal = c.horizontal;
    style.vertical = c.vertical;
    engine::Vector2 size = painter.DrawText("Ready!", box, style).size;
    auto image = Finish();
    EXPECT_GT(size.x, 60);
    // The bounds start inverted; if no pixel is lit, maxX stays at -1 and the check for ink fails.
    float minX = 1e9f, maxX = -1, minY = 1e9f, maxY = -1;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        if (render_tests::At(image, {float(x), float(y)}).r < 128) continue;
        // Rows are read from the top, so the row is flipped to canvas height: row 0 of 360 becomes
        // 359.
        float cy = static_cast<float>(image.height - 1 - y);
        minX = std::min(minX, float(x));
        maxX = std::max(maxX, float(x));
        minY = std::min(minY, cy);
        maxY = std::max(maxY, cy);
      }
    ASSERT_GT(maxX, 0) << "no ink";
    EXPECT_GE(minX, c.expectLeft);
    EXPECT_LE(maxX, c.expectRight);
    EXPECT_LE(maxY, c.expectTop);
    EXPECT_GE(minY, c.expectBottom);
  }
}

TEST_F(UiPainterTest, WrappingBreaksBetweenWordsAndCutsOverlongWords) {
  auto& text = painter.text();
  auto lines = text.WrapLines("Collect the chips before the next wave comes", 24, false, 200);
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (auto& l : lines) {
    EXPECT_LE(text.LineWidth(l, 24, false), 200.f) << l;
    // Wrapping drops the space at a break, so putting single spaces back must restore the
    // sentence.
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, "Collect the chips before the next wave comes");
  // A width of 0 sets no limit, yet the line feed still breaks the text.
  EXPECT_EQ(text.WrapLines("one\ntwo", 24, false, 0), (std::vector<std::string>{"one", "two"}));
  // With no space to break at, the word is cut to fit, and the pieces join again without
  // separators.
  auto cut = text.WrapLines("Überschallgeschwindigkeit", 24, false, 60);
  ASSERT_GT(cut.size(), 2u);
  std::string rejoined;
  for (auto& l : cut) rejoined += l;
  EXPECT_EQ(rejoined, "Überschallgeschwindigkeit") << "cut between whole characters";
  // In UTF-8 "aé" takes three bytes, one and then two, so a limit of 2 falls inside the second
  // character and drops it whole.
  EXPECT_EQ(engine::render::TruncateUtf8("aé", 2), "a") << "never half a character";
}

}  // namespace
