// Sliders, toggles, input fields, document-bound events, event triggers, the
// joystick and the input simulator.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Reflection.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "tests/engine_ui/UiFixture.h"

using namespace engine;

namespace {

// Writes down its calls in order, with their arguments, so a test can compare one list. The
// methods cover the argument shapes a binding can pass: none, an integer, a flag and the pointer
// event.
class Handler : public Component {
 public:
  std::vector<std::string> calls;
  void Hit() { calls.push_back("Hit"); }
  void SetCount(int n) { calls.push_back("SetCount " + std::to_string(n)); }
  void SetFlag(bool on) { calls.push_back(on ? "SetFlag on" : "SetFlag off"); }
  void Look(PointerEventData& d) { calls.push_back("Look " + std::to_string(d.pointerId)); }
};

}  // namespace

// These registrations make the methods reachable by name from a document. They stand at global
// scope, so the unnamed namespace is closed before them and reopened after.
ENGINE_COMPONENT(Handler) { METHOD(Hit); }
UI_METHOD(Handler, SetCount);
UI_METHOD(Handler, SetFlag);
UI_METHOD(Handler, Look);

namespace {

TEST_F(UiTest, SliderValuesAreClampedAndOnlyChangesNotify) {
  Ui(CanvasNode("C", Widget("S", 960, 540, 400, 40, R"({"type":"Image"},{"type":"Slider","maxValue":10,"value":4})",
                            R"({"name":"Fill","components":[{"type":"RectTransform"}]})")));
  auto* s = Get<Slider>("C/S");
  // With a fill rectangle set, the slider writes its normalized value into the rectangle's
  // anchorMax.x, which the checks below read.
  s->fillRect = Get<RectTransform>("C/S/Fill");
  std::vector<float> seen;
  s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  // The slider starts at 4 with a range of 0 to 10. NAN has to become the minimum, not slip
  // through the comparisons of a clamp.
  struct Case {
    float in, out;
  } cases[] = {{-5, 0}, {15, 10}, {3.25f, 3.25f}, {NAN, 0}, {10, 10}, {10, 10}};
  for (const Case& c : cases) {
    s->SetValue(c.in);
    EXPECT_EQ(s->value(), c.out) << c.in;
  }
  EXPECT_EQ(seen, (std::vector<float>{0, 10, 3.25f, 0, 10}));  // the repeated 10 is no change
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 1);

  s->SetValue(6);
  // Forgets the notification for 6, so that the list holds just what the range change causes.
  seen.clear();
  s->SetMaxValue(2);  // the value follows the range down, and says so
  EXPECT_EQ(s->value(), 2);
  // The silent setter adds no entry to the list but still moves the fill: 1 of 2 gives 0.5.
  s->SetValueWithoutNotify(1);
  EXPECT_EQ(seen, (std::vector<float>{2}));
  EXPECT_FLOAT_EQ(s->normalizedValue(), 0.5f);
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 0.5f);

  s->SetMaxValue(10);
  s->wholeNumbers = true;
  // Whole numbers round to the nearest: 3.6 becomes 4, not 3.
  s->SetValue(3.6f);
  EXPECT_EQ(s->value(), 4);
  // A press a quarter of the way along sets the value there.
  s->wholeNumbers = false;
  // The slider is 400 wide around 960, so it begins at 760. A press 100 along is 0.25 of the way,
  // and 0.25 * 10 = 2.5; with whole numbers still on, that value couldn't be kept.
  TapAt({760 + 100, 540});
  EXPECT_FLOAT_EQ(s->value(), 2.5f);
}

// The second switch-off of A changes nothing and stays unreported, and the silent switch-on leaves
// no entry either. It does leave A on and B off, the state the group part starts from.
TEST_F(UiTest, ToggleValueChangesFireFromCodeAndFromClicks) {
  Ui(CanvasNode("C", Widget("A", 500, 540, 100, 100, R"({"type":"Image"},{"type":"Toggle","isOn":true})") + "," +
                         Widget("B", 900, 540, 100, 100, R"({"type":"Image"},{"type":"Toggle"})")));
  auto* a = Get<Toggle>("C/A");
  auto* b = Get<Toggle>("C/B");
  std::vector<std::string> seen;
  a->onValueChanged.AddListener([&](bool on) { seen.push_back(on ? "A on" : "A off"); });
  b->onValueChanged.AddListener([&](bool on) { seen.push_back(on ? "B on" : "B off"); });
  a->SetIsOn(false);
  a->SetIsOn(false);
  a->SetIsOnWithoutNotify(true);
  Tap("C/B");
  Tap("C/B");
  EXPECT_EQ(seen, (std::vector<std::string>{"A off", "B on", "B off"}));

  // In a group one toggle stays on: turning B on turns A off; the one that is on cannot be switched off.
  auto* group = Find("C")->AddComponent<ToggleGroup>();
  a->group = group;
  b->group = group;
  group->Register(a);
  group->Register(b);
  seen.clear();
  b->SetIsOn(true);
  // B is already on, so this click would switch it off; the group refuses, and no event is raised.
  Tap("C/B");
  EXPECT_EQ(seen, (std::vector<std::string>{"A off", "B on"}));  // the one going off reports first
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
}

// Walks one field through its states: unfocused, focused by a tap, edited, submitted, focused
// again and left. The label and the hint are separate texts that the field keeps in step with its
// content, and neither takes raycasts, so a tap reaches the field.
TEST_F(UiTest, InputFieldTypingLimitSubmitAndEndEdit) {
  Ui(CanvasNode("C", Widget("Field", 960, 540, 400, 80, R"({"type":"Image"},{"type":"InputField","characterLimit":8,
                              "textComponent":"C/Field/Label","placeholder":"C/Field/Hint"})",
                            R"({"name":"Label","components":[{"type":"Text","raycastTarget":false}]},
                               {"name":"Hint","components":[{"type":"Text","text":"Enter Name","raycastTarget":false}]})") +
                         "," + Widget("Elsewhere", 100, 100, 50, 50, kButton)));
  auto* field = Get<InputField>("C/Field");
  std::vector<std::string> seen;
  field->onSubmit.AddListener([&](const std::string& t) { seen.push_back("submit " + t); });
  field->onEndEdit.AddListener([&](const std::string& t) { seen.push_back("end " + t); });
  auto& sim = InputSimulator::Get();

  // Typing goes to the focused field, so this text is dropped and must not turn up after the later
  // tap.
  sim.TypeText("ignored");  // not focused yet
  Frame();
  EXPECT_EQ(field->text(), "");
  Tap("C/Field");
  EXPECT_TRUE(field->isFocused());
  // The limit of 8 keeps everything up to and including the second accented letter, which takes 9
  // bytes plus one for the first accent, 10 in all. A limit counted in bytes would have stopped
  // after the w.
  sim.TypeText("h\xC3\xA9llo w\xC3\xB6rld");  // 11 characters, 13 bytes
  Frame();
  EXPECT_EQ(field->text(), "h\xC3\xA9llo w\xC3\xB6");  // cut at 8 characters, not bytes
  EXPECT_EQ(Get<Text>("C/Field/Label")->text, field->text());
  EXPECT_FALSE(Get<Text>("C/Field/Hint")->enabled());
  // The last character is two bytes long and has to go as a whole; removing one byte would leave
  // broken UTF-8.
  sim.TapKey(KeyCode::Backspace);
  Frame(2);
  EXPECT_EQ(field->text(), "h\xC3\xA9llo w");
  sim.TapKey(KeyCode::Return);
  Frame(2);
  EXPECT_FALSE(field->isFocused());
  // Return raises the submit first and the end of the edit second, both with the final text.
  EXPECT_EQ(seen, (std::vector<std::string>{"submit h\xC3\xA9llo w", "end h\xC3\xA9llo w"}));

  // A press elsewhere ends the edit without a submit.
  seen.clear();
  // The earlier text survives being focused again, so the end event carries it unchanged.
  Tap("C/Field");
  Tap("C/Elsewhere");
  EXPECT_EQ(seen, (std::vector<std::string>{"end h\xC3\xA9llo w"}));

  // Setting the text from code obeys the same limit, although the field has no focus now.
  field->SetText("0123456789");
  EXPECT_EQ(field->text(), "01234567");
  field->SetText("");
  EXPECT_TRUE(Get<Text>("C/Field/Hint")->enabled());
}

// A binding with "arg" passes that fixed value, as SetCount gets 7; one without it gets the
// event's own value, as SetFlag gets the toggle's new state. The component type may be left out,
// and the method is then looked up on the target object.
TEST_F(UiTest, DocumentBoundCallsReachMethodsWithFixedOrEventArguments) {
  Ui(CanvasNode("C", R"({"name":"Logic","components":[{"type":"Handler"}]},)" +
                         Widget("B", 300, 300, 100, 100, R"({"type":"Image"},{"type":"Button","onClick":[
                           {"target":"C/Logic","method":"Hit"},
                           {"target":"C/Logic","type":"Handler","method":"SetCount","arg":7},
                           {"target":"C/Logic","method":"Missing"},
                           {"target":"C/Nowhere","method":"Hit"}]})") +
                         "," +
                         Widget("T", 600, 300, 100, 100, R"({"type":"Image"},{"type":"Toggle","onValueChanged":[
                           {"target":"C/Logic","method":"SetFlag"},
                           {"target":"C/T","method":"SetActive","arg":false}]})")));
  // Checked before the first tap: an unknown target is reported while the document is being
  // spawned.
  EXPECT_TRUE(log->Contains("Event target 'C/Nowhere' not found"));
  Tap("C/B");
  Tap("C/T");
  // The two faulty bindings add no calls and don't disturb the two good ones.
  EXPECT_EQ(Get<Handler>("C/Logic")->calls, (std::vector<std::string>{"Hit", "SetCount 7", "SetFlag on"}));
  EXPECT_TRUE(log->Contains("no method Missing on 'Logic'"));
  EXPECT_FALSE(Find("C/T"));  // the toggle hid itself through GameObject.SetActive
}

// The zone is the right half of the canvas and its image has zero alpha, yet it still receives the
// pointer. The PointerDown entry comes from the document and the drag entries from code, and both
// kinds must fire in one gesture.
TEST_F(UiTest, EventTriggerEntriesAddedAtRunTimeSeeEveryDragFrame) {
  Ui(CanvasNode("C", Widget("Zone", 1440, 540, 960, 1080,
                            R"({"type":"Image","color":[1,1,1,0]},{"type":"EventTrigger","triggers":[
                              {"eventID":"PointerDown","callback":[{"target":"C/Logic","method":"Look"}]}]})") +
                         R"(,{"name":"Logic","components":[{"type":"Handler"}]})"));
  auto* zone = Get<EventTrigger>("C/Zone");
  std::vector<std::string> seen;
  zone->AddEntry(EventTriggerType::BeginDrag, [&](PointerEventData&) { seen.push_back("begin"); });
  zone->AddEntry(EventTriggerType::Drag, [&](PointerEventData& d) {
    seen.push_back("drag " + std::to_string(static_cast<int>(d.delta.x)));
  });
  zone->AddEntry(EventTriggerType::EndDrag, [&](PointerEventData&) { seen.push_back("end"); });
  // -100 pixels over 5 steps makes -20 a step, which is the delta expected in each drag event.
  InputSimulator::Get().Drag("C/Zone", {-100, 0}, 5);
  ASSERT_TRUE(world->StepUntil([] { return !InputSimulator::Get().Busy(); }, 20));
  Frame();
  // 20 pixels a frame: the first step already passes the drag threshold.
  EXPECT_EQ(seen, (std::vector<std::string>{"begin", "drag -20", "drag -20", "drag -20", "drag -20", "drag -20", "end"}));
  ASSERT_EQ(Get<Handler>("C/Logic")->calls.size(), 1u);
  // Finding the prefix at position 0 checks the start of the text; the pointer id after it is left
  // open.
  EXPECT_EQ(Get<Handler>("C/Logic")->calls[0].rfind("Look ", 0), 0u);
}

TEST_F(UiTest, SmallMovesStayUnderTheDragThreshold) {
  Ui(CanvasNode("C", Widget("Zone", 960, 540, 400, 400, R"({"type":"Image"},{"type":"EventTrigger"})")));
  int begins = 0;
  Get<EventTrigger>("C/Zone")->AddEntry(EventTriggerType::BeginDrag, [&](PointerEventData&) { ++begins; });
  // The pointer ends about 8.5 pixels from where it was pressed, reached in three steps of (2, 2),
  // so neither a step nor the whole path may start a drag.
  InputSimulator::Get().Drag("C/Zone", {6, 6}, 3);
  world->StepUntil([] { return !InputSimulator::Get().Busy(); }, 20);
  Frame();
  EXPECT_EQ(begins, 0);
}

TEST_F(UiTest, JoystickDirectionDeadZoneAndRelease) {
  Ui(CanvasNode("C", Widget("Stick", 300, 300, 320, 320, R"({"type":"Image"},{"type":"Joystick","deadZone":0.1,
                              "handle":"C/Stick/Handle"})",
                            R"({"name":"Handle","components":[{"type":"RectTransform","sizeDelta":[120,120]},{"type":"Image"}]})")));
  auto* stick = Get<Joystick>("C/Stick");
  auto& sim = InputSimulator::Get();
  // A hold of 0.05 lies inside the dead zone of 0.1 and reads as zero, while 0.5 comes through
  // unscaled. (3, 4) has length 5 and is cut to length 1, giving (0.6, 0.8).
  struct Case {
    Vector2 hold, expected;
  } cases[] = {{{1, 0}, {1, 0}}, {{0, -0.5f}, {0, -0.5f}}, {{0.05f, 0}, {0, 0}}, {{0.6f, 0.8f}, {0.6f, 0.8f}},
               {{3, 4}, {0.6f, 0.8f}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(sim.HoldJoystick(c.hold));
    Frame();
    EXPECT_NEAR(stick->Direction().x, c.expected.x, 1e-4) << c.hold.x << "," << c.hold.y;
    EXPECT_NEAR(stick->Direction().y, c.expected.y, 1e-4) << c.hold.x << "," << c.hold.y;
  }
  // The last hold is still active here. The stick is 320 wide, so its radius is 160 and the handle
  // sits 96 to the right.
  EXPECT_NEAR(Get<RectTransform>("C/Stick/Handle")->anchoredPosition.x, 0.6f * 160, 1e-3);
  // Letting go has to reset both the direction and the handle, or a character would keep walking.
  sim.ReleaseJoystick();
  Frame();
  EXPECT_EQ(stick->Direction(), Vector2(0, 0));
  EXPECT_EQ(Get<RectTransform>("C/Stick/Handle")->anchoredPosition, Vector2(0, 0));
}

// Cover comes later in the document and is larger, so it lies on top of Under and takes the
// pointer at Under's centre.
TEST_F(UiTest, SimulatorReportsMissingWidgetsAndCoveredTaps) {
  Ui(CanvasNode("C", Widget("Under", 960, 540, 100, 100, kButton) + "," + Widget("Cover", 960, 540, 300, 300, kButton)));
  auto& sim = InputSimulator::Get();
  EXPECT_FALSE(sim.Tap("C/Nope"));
  EXPECT_TRUE(log->Contains("no active object 'C/Nope'"));
  CountClicks("C/Cover");
  // The tap counts as delivered because the widget exists, even though another one receives it;
  // the log names the one that was hit.
  EXPECT_TRUE(sim.Tap("C/Under"));
  Frame();
  EXPECT_TRUE(log->Contains("lands on 'Cover'"));
  EXPECT_EQ(clicks["C/Cover"], 1);
  // Nothing is being held at this point, so there is no press to release.
  EXPECT_FALSE(sim.Release("C/Under"));
  EXPECT_FALSE(sim.TapKey("NoSuchKey"));
}

}  // namespace
