// A text field fed as the window feeds it (key presses, the keyboard's repeats,
// typed text): every press and every repeat counts, in the order it came, also
// when several arrive within one frame, as in any desktop text field.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/GameObject.h"
#include "engine/render/InputFeed.h"
#include "engine/ui/InputField.h"
#include "tests/support/TestWorld.h"

namespace {

// One thing the window hands over: a key going down, repeating or up, or typed text.
struct Feed {
  // Repeat is a further key-down without an Up before it, as a held key sends.
  enum Kind { Down, Repeat, Up, Type } kind;
  SDL_Keycode key = 0;
  const char* text = "";
};
Feed Down(SDL_Keycode k) { return {Feed::Down, k}; }
Feed Repeat(SDL_Keycode k) { return {Feed::Repeat, k}; }
Feed Up(SDL_Keycode k) { return {Feed::Up, k}; }
Feed Type(const char* t) { return {Feed::Type, 0, t}; }
using Feeds = std::vector<Feed>;
// Full strokes, not a held key: Press(k, 2) gives Down, Up, Down, Up, with no Repeat among them.
Feeds Press(SDL_Keycode k, int times) {
  std::vector<Feed> out;
  for (int i = 0; i < times; ++i) {
    out.push_back(Down(k));
    out.push_back(Up(k));
  }
  return out;
}
Feeds operator+(Feeds a, const Feeds& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TextFieldKeys : public testing_support::TestWorld {
 protected:
  // The limit of 20 characters is longer than any text the cases type, so it never cuts one short.
  // The listener records each submit, which lets a test check how often Enter counted as well as
  // what it sent.
  void SetUp() override {
    TestWorld::SetUp();
    Spawn(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Field", "components": [{"type": "RectTransform", "sizeDelta": [600, 100]}, {"type": "Image"},
                                       {"type": "InputField", "characterLimit": 20}]}]}])");
    field = world->Find("Canvas/Field")->GetComponent<engine::InputField>();
    field->onSubmit.AddListener([this](const std::string& t) { submitted.push_back(t); });
    world->Step(1.f / 60);
    field->ActivateInputField();
  }
  // Text and keys enter the feed by separate calls, so their relative order is kept only by the
  // order of calls to Hand. A Repeat is sent with both down and repeat set; an Up has neither.
  void Hand(const Feed& f) {
    if (f.kind == Feed::Type) {
      feed.OnTextInput(f.text);
      return;
    }
    engine::render::KeyEvent k;
    k.code = f.key;
    k.down = f.kind != Feed::Up;
    k.repeat = f.kind == Feed::Repeat;
    feed.OnKey(k);
  }

  // One feed and one field serve all the cases in turn, so each case releases every key it
  // presses.
  engine::render::EngineInputFeed feed;
  engine::InputField* field = nullptr;
  std::vector<std::string> submitted;
};

TEST_F(TextFieldKeys, EveryPressAndEveryRepeatCountsInTheOrderItCame) {
  const SDL_Keycode bs = SDLK_BACKSPACE, enter = SDLK_RETURN;
  struct Case {
    const char* name;
    // Each inner list is handed over whole before a single world step; its length is the number of
    // events in that frame.
    std::vector<std::vector<Feed>> frames;  // what arrives before each frame
    std::string text;
    std::vector<std::string> submitted;
    bool focused;
  };
  // A Down deletes one letter and so does each Repeat: "nebula" with one Down and three Repeats
  // loses four of its six letters and leaves "ne". An Up deletes nothing.
  const Case cases[] = {
      {"four quick BackSpace presses in one frame", {{Type("nova")}, Press(bs, 4)}, "", {}, true},
      {"three presses of five letters", {{Type("hello")}, Press(bs, 3)}, "he", {}, true},
      {"a held BackSpace and its repeats in one frame",
       {{Type("nova")}, {Down(bs), Repeat(bs), Repeat(bs)}, {Up(bs)}},
       "n",
       {},
       true},
      {"a held BackSpace repeating over frames",
       {{Type("nebula")}, {Down(bs)}, {Repeat(bs)}, {Repeat(bs)}, {Repeat(bs), Up(bs)}},
       "ne",
       {},
       true},
      {"text and BackSpace in one frame, in their order", {Feeds{Type("ab")} + Press(bs, 1) + Feeds{Type("c")}},
       "ac",
       {},
       true},
      {"more BackSpace than text", {{Type("ab")}, Press(bs, 5), {Type("z")}}, "z", {}, true},
      {"Enter submits and ends the edit; what follows is not typed",
       {Feeds{Type("Nova")} + Press(enter, 1) + Feeds{Type("x")}},
       "Nova",
       {"Nova"},
       false},
      {"a held Enter submits once", {{Type("Ion")}, {Down(enter), Repeat(enter)}, {Repeat(enter), Up(enter)}},
       "Ion",
       {"Ion"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Enter cases leave the field unfocused with text in it, so the text, the focus and the
    // recorded submits are all reset before the next case.
    field->SetText("");
    field->ActivateInputField();
    submitted.clear();
    for (const auto& frame : c.frames) {
      // No step runs between these events, so the field has to keep their order itself: "ab",
      // BackSpace, "c" must give "ac", while taking all text before the keys would give "ab".
      for (const Feed& f : frame) Hand(f);
      world->Step(1.f / 60);
    }
    EXPECT_EQ(field->text(), c.text);
    // Comparing the whole list also catches extra submits: the held Enter sends one Down and two
    // Repeats, yet "Ion" may appear only once.
    EXPECT_EQ(submitted, c.submitted);
    EXPECT_EQ(field->isFocused(), c.focused);
  }
}

}  // namespace
