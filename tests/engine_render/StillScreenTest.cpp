// A still screen is not drawn again: the window swaps only frames whose picture
// differs from the one shown, or after the window was exposed or resized. Every
// change reaches the screen in the frame that makes it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine_render/WindowFixture.h"
// Last: Xlib defines short macros (None, Bool) that the engine's names would meet.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using engine::render::Image;

// A camera over a box and a canvas with a panel and a label.
const char* kStill = R"([
  {"name": "Camera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "backgroundColor": [0.1, 0.1, 0.1, 1]}]},
  {"name": "Box", "components": [{"type": "PrimitiveRenderer", "shape": "box", "color": [0.9, 0.1, 0.1, 1]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}],
   "children": [
     {"name": "Panel", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [100, 100], "sizeDelta": [300, 200]},
        {"type": "Image", "color": [0.2, 0.4, 1, 1]}]},
     {"name": "Label", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [800, 120]},
        {"type": "Text", "text": "STILL", "fontSize": 80, "color": [1, 1, 1, 1]}]}
   ]}
])";

class StillScreen : public render_tests::InWindow<testing_support::TestWorld> {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    // Without multisampling the screen and a read-back of the same frame are
    // equal to the pixel (resolving samples on the swap and on a read differs at edges).
    OpenWindow(640, 360, 0);
  }
  // One frame of the game's window loop; true when it was swapped.
  bool Frame() {
    long before = window->presentedFrames();
    window->PumpEvents();
    world->Step(1.f / 60);
    EXPECT_TRUE(window->DrawFrame(*world));
    return window->presentedFrames() > before;
  }
  // What the screen shows: the window's pixels as the X server holds them.
  Image Shown() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Image image;
    if (!SDL_GetWindowWMInfo(window->window().sdl(), &info) || info.subsystem != SDL_SYSWM_X11) {
      ADD_FAILURE() << "not an X11 window";
      return image;
    }
    Display* display = info.info.x11.display;
    XSync(display, False);
    int w = window->window().width(), h = window->window().height();
    XImage* x = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
    if (!x) {
      ADD_FAILURE() << "XGetImage failed";
      return image;
    }
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      for (int px = 0; px < w; ++px) {
        unsigned long v = XGetPixel(x, px, y);
        uint8_t* out = &image.rgba[(static_cast<size_t>(y) * w + px) * 4];
        out[0] = static_cast<uint8_t>((v & x->red_mask) >> __builtin_ctzl(x->red_mask));
        out[1] = static_cast<uint8_t>((v & x->green_mask) >> __builtin_ctzl(x->green_mask));
        out[2] = static_cast<uint8_t>((v & x->blue_mask) >> __builtin_ctzl(x->blue_mask));
        out[3] = 255;
      }
    }
    XDestroyImage(x);
    return image;
  }
  // The picture of the world as it stands, drawn afresh.
  Image Fresh() {
    window->Render(*world);
    return window->Capture();
  }
  static bool SamePicture(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
      if (!std::equal(&a.rgba[i], &a.rgba[i + 3], &b.rgba[i])) return false;
    }
    return true;
  }
  void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(window->window().sdl());
    SDL_PushEvent(&e);
  }
};

TEST_F(StillScreen, IdleFramesAreSkippedAndEveryChangeIsShownInTheNextFrame) {
  Spawn(kStill);
  ASSERT_TRUE(Frame()) << "the first frame is drawn";
  auto* panel = world->Find("Canvas/Panel")->GetComponent<engine::RectTransform>();
  auto* label = world->Find("Canvas/Label")->GetComponent<engine::Text>();

  struct Change {
    std::string what;
    std::function<void()> make;
    bool picture;  // the picture changes (an expose only asks for it again)
    // Frames swapped before the screen is checked: the window system takes a
    // frame to give the drawable its new size.
    int frames = 1;
  };
  std::vector<Change> changes = {
      {"a tween", [&] { engine::tween::AnchorPos(panel, {400, 100}, 0.5f); }, true},
      {"a text", [&] { label->text = "MOVED"; }, true},
      {"a camera move", [&] { world->Find("Camera")->transform()->SetPosition({1, 0, -10}); }, true},
      {"an object's turn", [&] { world->Find("Box")->transform()->SetEulerAngles({0, 30, 0}); }, true},
      {"a resize", [&] { window->window().SetSize(800, 450); }, true, 2},
      {"an expose", [&] { PushWindowEvent(SDL_WINDOWEVENT_EXPOSED); }, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Let any motion end; then the screen stands still and nothing is swapped.
    for (int i = 0; i < 60 && Frame(); ++i) {
    }
    int swapped = 0;
    for (int i = 0; i < 30; ++i) swapped += Frame();
    EXPECT_EQ(swapped, 0) << "idle frames are not drawn";
    Image before = Shown();

    change.make();
    for (int i = 0; i < change.frames; ++i) EXPECT_TRUE(Frame()) << "the change is swapped in the frame that makes it";
    Image after = Shown();
    EXPECT_EQ(!SamePicture(before, after), change.picture);
    EXPECT_TRUE(SamePicture(after, Fresh())) << "the screen shows the world as it stands";

  }
}

}  // namespace
