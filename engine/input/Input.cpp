/*
 * Collects key, pointer, wheel and text events as they arrive and turns them into a state that
 * holds still for a frame. The Feed functions queue into the pending fields of the current world's
 * InputSystem; BeginFrame applies the queues in order, derives pressed and released flags,
 * touches, deltas and smoothed axes, and empties the queues. The reading functions look at the
 * applied state, so an event fed in mid-frame shows up after the next BeginFrame. ReleaseAll lifts
 * what is held by queueing releases, which take the same path.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/Log.h"

namespace engine {

namespace {

struct KeyName {
  KeyCode key;
  const char* name;
};

// Canonical names first (KeyCodeName gives these), then the window's spellings.
const KeyName kNames[] = {
    {KeyCode::Space, "Space"},         {KeyCode::Return, "Return"},         {KeyCode::Escape, "Escape"},
    {KeyCode::Tab, "Tab"},             {KeyCode::Backspace, "Backspace"},   {KeyCode::Delete, "Delete"},
    {KeyCode::Home, "Home"},           {KeyCode::End, "End"},               {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightShift, "RightShift"}, {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightControl, "RightControl"}, {KeyCode::LeftAlt, "LeftAlt"}, {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::UpArrow, "UpArrow"},     {KeyCode::DownArrow, "DownArrow"},   {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::RightArrow, "RightArrow"}, {KeyCode::Mouse0, "Mouse0"},       {KeyCode::Mouse1, "Mouse1"},
    {KeyCode::Mouse2, "Mouse2"},
    // Window spellings.
    {KeyCode::Return, "Enter"},        {KeyCode::Escape, "Esc"},            {KeyCode::LeftShift, "left shift"},
    {KeyCode::RightShift, "right shift"}, {KeyCode::LeftControl, "left ctrl"},
    {KeyCode::RightControl, "right ctrl"}, {KeyCode::LeftAlt, "left alt"}, {KeyCode::RightAlt, "right alt"},
    {KeyCode::UpArrow, "up"},          {KeyCode::DownArrow, "down"},        {KeyCode::LeftArrow, "left"},
    {KeyCode::RightArrow, "right"},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int Index(KeyCode key) { return static_cast<int>(key); }
// Guards the per-key arrays: None and Count are not keys, and a code outside this range must not
// be used as an index.
bool Valid(KeyCode key) { return key > KeyCode::None && key < KeyCode::Count; }

// The key axes: (negative key, positive key) pairs.
float RawKeyAxis(const InputSystem& s, KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) {
  // Two keys on the same side count once, and opposite sides cancel: A with D gives 0, A with
  // LeftArrow gives -1.
  float v = 0;
  if (s.held[Index(pos1)] || s.held[Index(pos2)]) v += 1;
  if (s.held[Index(neg1)] || s.held[Index(neg2)]) v -= 1;
  return v;
}

float Smooth(float current, float target, float rate, float dt) {
  if (rate <= 0) return target;
  if (target != 0 && current != 0 && (target > 0) != (current > 0)) current = 0;  // reversal snaps
  float step = rate * dt;
  if (std::fabs(target - current) <= step) return target;
  return current + (target > current ? step : -step);
}

constexpr float kMouseAxisPerPixel = 0.1f;

}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
  if (name.empty()) return KeyCode::None;
  if (name.size() == 1) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    // Counts on the letter codes following each other in KeyCode, as the digit and F-key branches
    // do for theirs: 'c' is A + 2.
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(Index(KeyCode::A) + (c - 'a'));
    if (c >= '0' && c <= '9') return static_cast<KeyCode>(Index(KeyCode::Alpha0) + (c - '0'));
    if (c == ' ') return KeyCode::Space;
    return KeyCode::None;
  }
  std::string lower = Lower(name);
  if (lower.size() == 6 && lower.rfind("alpha", 0) == 0 && lower[5] >= '0' && lower[5] <= '9')
    return static_cast<KeyCode>(Index(KeyCode::Alpha0) + (lower[5] - '0'));
  // "F10" gives n = 10 and so F1 + 9. A number outside 1..12, as in "f13", falls through to the
  // table, finds nothing there and ends as None.
  if ((lower.size() == 2 || lower.size() == 3) && lower[0] == 'f') {
    int n = std::atoi(lower.c_str() + 1);
    if (n >= 1 && n <= 12) return static_cast<KeyCode>(Index(KeyCode::F1) + n - 1);
  }
  for (const KeyName& k : kNames) {
    if (Lower(k.name) == lower) return k.key;
  }
  return KeyCode::None;
}

// The names are string literals, so the pointer stays valid for the whole run. Letters, digits and
// F-keys come from arrays in KeyCode order; the rest take their first match in kNames.
const char* KeyCodeName(KeyCode key) {
  static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                  "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const char* digits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                 "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
  static const char* fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  if (key >= KeyCode::A && key <= KeyCode::Z) return letters[Index(key) - Index(KeyCode::A)];
  if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9) return digits[Index(key) - Index(KeyCode::Alpha0)];
  if (key >= KeyCode::F1 && key <= KeyCode::F12) return fkeys[Index(key) - Index(KeyCode::F1)];
  for (const KeyName& k : kNames) {
    if (k.key == key) return k.name;
  }
  return "None";
}

InputSystem& InputState() {
  World* world = World::Current();
  if (!world) {
    // Reading input without a world: a blank state that nothing latches.
    static InputSystem blank;
    return blank;
  }
  return world->System<InputSystem>();
}

// The result points into the pointers vector: adding or erasing a pointer can invalidate it, so
// don't keep it across such a change.
InputSystem::PointerState* InputSystem::FindPointer(int id) {
  for (auto& p : pointers) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

// Tells whether the key will be held once the queue is applied, without changing anything. The
// last queued event for the key wins; with none queued, the current state stands.
bool InputSystem::PendingHeld(KeyCode key) const {
  bool h = held[Index(key)];
  for (const PendingKey& k : pendingKeys) {
    if (k.key == key) h = k.down;
  }
  return h;
}

void InputSystem::BeginFrame() {
  // Keys.
  std::fill(std::begin(downThisFrame), std::end(downThisFrame), false);
  std::fill(std::begin(upThisFrame), std::end(upThisFrame), false);
  // A press and release queued in the same frame set both flags and leave the key not held, so a
  // quick tap is not lost. A press of a key already held changes nothing, so GetKeyDown is true
  // for one frame per press.
  for (const PendingKey& k : pendingKeys) {
    int i = Index(k.key);
    if (k.down && !held[i]) {
      held[i] = true;
      downThisFrame[i] = true;
    } else if (!k.down && held[i]) {
      held[i] = false;
      upThisFrame[i] = true;
    }
  }
  pendingKeys.clear();

  // Pointers: forget those that ended last frame, then apply this frame's events.
  std::erase_if(pointers, [](const PointerState& p) { return p.ended || (!p.down && p.id >= 0); });
  // The frame's movement is measured from here, so a pointer that gets no event this frame reports
  // a delta of zero.
  for (auto& p : pointers) {
    p.began = false;
    p.frameStart = p.position;
  }
  // The applied events stay readable through PointerEventsThisFrame until the next BeginFrame; the
  // swap hands last frame's list over to be cleared and filled again.
  pointerEvents.swap(pendingPointers);
  pendingPointers.clear();
  for (const PointerInput& e : pointerEvents) {
    PointerState* p = FindPointer(e.pointerId);
    // An event for an unknown id creates its pointer, whatever the phase. A touch that only moved
    // and never went down is dropped again next frame.
    if (!p) {
      pointers.push_back({});
      p = &pointers.back();
      p->id = e.pointerId;
      p->position = p->frameStart = e.position;
    }
    p->position = e.position;
    if (e.phase == PointerPhase::Down) {
      // Movement before the press does not count in the delta. A press at (10, 10) followed by a
      // move to (14, 10) in one frame gives (4, 0).
      if (!p->down) p->frameStart = e.position;
      p->down = true;
      p->began = true;
      p->ended = false;
    } else if (e.phase == PointerPhase::Up) {
      p->down = false;
      // An ended touch stays in the list for this frame so that readers see the end, and is erased
      // in the next BeginFrame. The mouse, id -1, keeps its entry and its position between clicks.
      if (p->id >= 0) p->ended = true;
    }
    if (e.pointerId == -1) mousePosition = e.position;
  }
  touchList.clear();
  for (const auto& p : pointers) {
    if (p.id < 0) continue;
    touchList.push_back({p.id, p.position, p.position - p.frameStart, p.began, p.ended});
  }

  mouseDelta = pendingMouseDelta;
  pendingMouseDelta = {0, 0};
  scroll = pendingScroll;
  pendingScroll = {0, 0};
  text.swap(pendingText);
  pendingText.clear();

  // With a dt of 0 and smoothing on, the axes can't advance towards their target.
  float dt = World::Current() ? World::Current()->unscaledDeltaTime() : 0.f;
  // Must come after the queued keys are applied, since the target is read from held.
  horizontal = Smooth(horizontal, RawKeyAxis(*this, KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow),
                      smoothing, dt);
  vertical = Smooth(vertical, RawKeyAxis(*this, KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow),
                    smoothing, dt);
}

// ---------------------------------------------------------------- reading

bool Input::GetKey(KeyCode key) { return Valid(key) && InputState().held[Index(key)]; }
bool Input::GetKeyDown(KeyCode key) { return Valid(key) && InputState().downThisFrame[Index(key)]; }
bool Input::GetKeyUp(KeyCode key) { return Valid(key) && InputState().upThisFrame[Index(key)]; }

// A button outside 0..2 gives None, which FeedKey then ignores as not valid.
KeyCode Input::MouseKey(int button) {
  if (button < 0 || button > 2) return KeyCode::None;
  return static_cast<KeyCode>(Index(KeyCode::Mouse0) + button);
}

float Input::GetAxis(std::string_view name) {
  InputSystem& s = InputState();
  if (name == "Horizontal") return s.horizontal;
  if (name == "Vertical") return s.vertical;
  // Only the two key axes are smoothed; mouse and wheel names, and unknown ones, are answered by
  // the raw version.
  return GetAxisRaw(name);
}

float Input::GetAxisRaw(std::string_view name) {
  InputSystem& s = InputState();
  if (name == "Horizontal") return RawKeyAxis(s, KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow);
  if (name == "Vertical") return RawKeyAxis(s, KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow);
  if (name == "Mouse X") return s.mouseDelta.x * kMouseAxisPerPixel;
  if (name == "Mouse Y") return s.mouseDelta.y * kMouseAxisPerPixel;
  if (name == "Mouse ScrollWheel") return s.scroll.y * kMouseAxisPerPixel;
  std::string n(name);
  // Each unknown name is logged once per input state, as a game usually asks for its axes every
  // frame.
  if (std::find(s.reportedAxes.begin(), s.reportedAxes.end(), n) == s.reportedAxes.end()) {
    s.reportedAxes.push_back(n);
    Log::Error("Input axis '" + n + "' is not set up");
  }
  return 0;
}

void Input::SetAxisSmoothing(float unitsPerSecond) { InputState().smoothing = std::max(0.f, unitsPerSecond); }

Vector2 Input::mousePosition() { return InputState().mousePosition; }
Vector2 Input::mouseDelta() { return InputState().mouseDelta; }
Vector2 Input::mouseScrollDelta() { return InputState().scroll; }
int Input::touchCount() { return static_cast<int>(InputState().touchList.size()); }
Touch Input::GetTouch(int index) {
  const auto& list = InputState().touchList;
  if (index < 0 || index >= static_cast<int>(list.size())) {
    Log::Error("Input.GetTouch: index " + std::to_string(index) + " out of range");
    return {};
  }
  return list[static_cast<size_t>(index)];
}
// The reference is to a list that BeginFrame refills, so copy it to keep touches beyond the frame.
const std::vector<Touch>& Input::touches() { return InputState().touchList; }
const std::vector<PointerInput>& Input::PointerEventsThisFrame() { return InputState().pointerEvents; }
const std::string& Input::inputString() { return InputState().text; }
int Input::screenWidth() { return InputState().screenWidth; }
int Input::screenHeight() { return InputState().screenHeight; }

// ---------------------------------------------------------------- feeding

namespace {
// The character an editing key leaves in the typed text, or 0.
char EditCharacter(KeyCode key) {
  // Editing keys go into the same string as typed characters, so their order is kept: typing "a",
  // Backspace, "b" reads as 'a', '\b', 'b'.
  switch (key) {
    case KeyCode::Backspace: return '\b';
    case KeyCode::Return: return '\r';
    default: return 0;
  }
}
}  // namespace

void Input::FeedKey(KeyCode key, bool down) {
  if (!Valid(key)) return;
  InputState().pendingKeys.push_back({key, down});
  if (down) FeedKeyRepeat(key);  // a press edits text as a repeat does
}

// Adds to the text only and queues no key event, so a key held down repeats its edit without a new
// GetKeyDown.
void Input::FeedKeyRepeat(KeyCode key) {
  if (char c = EditCharacter(key)) InputState().pendingText += c;
}

bool Input::FeedKey(std::string_view name, bool down) {
  KeyCode key = KeyCodeFromName(name);
  if (key == KeyCode::None) {
    Log::Warning("Unknown key name '" + std::string(name) + "'");
    return false;
  }
  FeedKey(key, down);
  return true;
}

// For the mouse, id -1, every button is fed as a key, but only button 0 with a free cursor also
// becomes a pointer press. Other ids skip that and ignore the button.
void Input::FeedPointerDown(int pointerId, Vector2 position, int button) {
  InputSystem& s = InputState();
  if (pointerId == -1) {
    FeedKey(MouseKey(button), true);
    if (button != 0 || s.cursorLocked) return;
  }
  s.pendingPointers.push_back({PointerPhase::Down, pointerId, position});
}

void Input::FeedPointerMove(int pointerId, Vector2 position) {
  InputState().pendingPointers.push_back({PointerPhase::Move, pointerId, position});
}

void Input::FeedPointerUp(int pointerId, Vector2 position, int button) {
  InputSystem& s = InputState();
  if (pointerId == -1) {
    FeedKey(MouseKey(button), false);
    if (button != 0) return;
    // With the cursor locked, the release of a press that made no pointer is dropped. It goes
    // through when the mouse pointer is down, or when any mouse event is still queued, because the
    // press may be among those; otherwise the pointer would stay down after the button is up.
    if (s.cursorLocked) {
      // A press made before the capture still ends as a pointer.
      InputSystem::PointerState* mouse = s.FindPointer(-1);
      bool pending = std::any_of(s.pendingPointers.begin(), s.pendingPointers.end(),
                                 [](const PointerInput& e) { return e.pointerId == -1; });
      if (!(mouse && mouse->down) && !pending) return;
    }
  }
  s.pendingPointers.push_back({PointerPhase::Up, pointerId, position});
}

// Deltas add up until BeginFrame takes them: feeds of (3, 0) and (2, 1) in one frame read as (5,
// 1).
void Input::FeedMouseDelta(Vector2 pixels) { InputState().pendingMouseDelta += pixels; }
void Input::FeedScroll(Vector2 delta) { InputState().pendingScroll += delta; }
void Input::FeedText(std::string_view utf8) { InputState().pendingText.append(utf8); }

void Input::SetScreenSize(int width, int height) {
  InputSystem& s = InputState();
  // A minimised window may report 0; at least 1 lets callers divide by the size.
  s.screenWidth = std::max(1, width);
  s.screenHeight = std::max(1, height);
}

void Input::SetCursorLocked(bool locked) { InputState().cursorLocked = locked; }
bool Input::cursorLocked() { return InputState().cursorLocked; }

// Queues releases instead of clearing the state, so the next BeginFrame still reports GetKeyUp and
// ended touches. PendingHeld takes the queue into account: a key whose press is still waiting is
// released too, and one whose release is waiting gets no second one.
void Input::ReleaseAll() {
  InputSystem& s = InputState();
  for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
    auto key = static_cast<KeyCode>(i);
    if (s.PendingHeld(key)) s.pendingKeys.push_back({key, false});
  }
  // Pointers that are down, or go down in the pending events, are lifted where they are.
  std::vector<std::pair<int, Vector2>> down;
  for (const auto& p : s.pointers) {
    if (p.down) down.push_back({p.id, p.position});
  }
  // Replays the queue over the pointers that are down now, to find which will still be down and
  // where. One down at (5, 5) with a queued move to (8, 5) is lifted at (8, 5); one with a queued
  // Up is left out, and a move of a pointer that is not down is ignored.
  for (const auto& e : s.pendingPointers) {
    auto it = std::find_if(down.begin(), down.end(), [&](auto& d) { return d.first == e.pointerId; });
    if (e.phase == PointerPhase::Up) {
      if (it != down.end()) down.erase(it);
    } else if (it != down.end()) {
      it->second = e.position;
    } else if (e.phase == PointerPhase::Down) {
      down.push_back({e.pointerId, e.position});
    }
  }
  // Added after the walk, since pushing into pendingPointers while looping over it would
  // invalidate the loop.
  for (auto& [id, pos] : down) s.pendingPointers.push_back({PointerPhase::Up, id, pos});
}

}  // namespace engine
