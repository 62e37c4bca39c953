#pragma once
// Keyboard, mouse and touch input. The window (or a script, or a test) feeds
// raw events at any time with the Feed... calls; the engine latches them at the
// start of the next frame, so during a frame GetKeyDown / GetKey / GetKeyUp,
// the axes and the pointers describe that frame and nothing else.
//
// Coordinates are screen pixels with the origin at the bottom-left corner and y
// up. Pointer -1 is the mouse's left button; touches use their finger index
// from 0. The state lives in the current world, so every world starts clean.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/World.h"

namespace engine {

enum class KeyCode {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Tab, Backspace, Delete, Home, End,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Mouse0, Mouse1, Mouse2,
  Count
};

// "Space", "space", "A", "a", "Mouse0", "left shift", "LeftShift", "up", "UpArrow",
// "return", "enter", "escape", "1", "Alpha1"...; KeyCode::None when unknown.
KeyCode KeyCodeFromName(std::string_view name);
const char* KeyCodeName(KeyCode key);

enum class PointerPhase { Down, Move, Up };

// One raw pointer event of this frame, in the order it was fed.
struct PointerInput {
  PointerPhase phase = PointerPhase::Down;
  int pointerId = -1;
  Vector2 position{0, 0};
};

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};
  Vector2 deltaPosition{0, 0};  // movement during this frame
  bool began = false;           // went down in this frame
  bool ended = false;           // went up in this frame (then no longer listed next frame)
};

class Input {
 public:
  // --- reading (this frame) ---
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetMouseButton(int button) { return GetKey(MouseKey(button)); }
  static bool GetMouseButtonDown(int button) { return GetKeyDown(MouseKey(button)); }
  static bool GetMouseButtonUp(int button) { return GetKeyUp(MouseKey(button)); }

  // "Horizontal" (A/D, left/right), "Vertical" (S/W, down/up): smoothed toward the
  // keys' raw value; "Mouse X", "Mouse Y": this frame's mouse movement times 0.1
  // per pixel. Unknown names log an error once and read 0.
  static float GetAxis(std::string_view name);
  // The same without smoothing: -1, 0 or 1 for the key axes.
  static float GetAxisRaw(std::string_view name);
  // Key axes move toward their target by this many units per second (0 = no
  // smoothing); a reversed direction first snaps to 0. Default 3.
  static void SetAxisSmoothing(float unitsPerSecond);

  static Vector2 mousePosition();
  static Vector2 mouseDelta();        // pixels moved this frame (relative motion)
  static Vector2 mouseScrollDelta();  // wheel this frame
  static int touchCount();
  static Touch GetTouch(int index);   // index into the touches of this frame
  static const std::vector<Touch>& touches();
  static const std::vector<PointerInput>& PointerEventsThisFrame();
  // Text typed this frame (UTF-8), for the focused input field, with every
  // press and every repeat of an editing key in its place among the
  // characters: '\b' Backspace, '\r' Return.
  static const std::string& inputString();

  static int screenWidth();
  static int screenHeight();

  // --- feeding (window, script runner, tests); takes effect next frame ---
  static void FeedKey(KeyCode key, bool down);
  static bool FeedKey(std::string_view name, bool down);  // false for an unknown name
  // A held key's repeat (the keyboard's auto-repeat): it counts for editing text only.
  static void FeedKeyRepeat(KeyCode key);
  // Pointer -1 with button 0 is the mouse's left button (also the UI pointer);
  // buttons 1 and 2 of the mouse only set Mouse1 / Mouse2. Touches: ids from 0.
  static void FeedPointerDown(int pointerId, Vector2 position, int button = 0);
  static void FeedPointerMove(int pointerId, Vector2 position);
  static void FeedPointerUp(int pointerId, Vector2 position, int button = 0);
  static void FeedMouseDelta(Vector2 pixels);  // relative mouse motion (the look axes)
  static void FeedScroll(Vector2 delta);
  static void FeedText(std::string_view utf8);
  static void SetScreenSize(int width, int height);
  // Drops every held key and pointer (the window lost focus): each one reads as
  // released in the next frame.
  static void ReleaseAll();

  // The mouse captured for looking around: the window hides the cursor and
  // keeps reporting relative motion, and the mouse's buttons act only as keys
  // (Mouse0..Mouse2), never as the interface pointer. Takes effect at once.
  static void SetCursorLocked(bool locked);
  static bool cursorLocked();

  static KeyCode MouseKey(int button);
};

// The per-world state behind Input; latches fed events at the start of a frame.
class InputSystem : public EngineSystem {
 public:
  int Order() const override { return -1000; }
  void BeginFrame() override;

  struct PendingKey {
    KeyCode key;
    bool down;
  };
  struct PointerState {
    int id = -1;
    Vector2 position{0, 0};
    Vector2 frameStart{0, 0};
    bool down = false;
    bool began = false;
    bool ended = false;
  };

  // Fed, waiting for the next frame.
  std::vector<PendingKey> pendingKeys;
  std::vector<PointerInput> pendingPointers;
  Vector2 pendingMouseDelta{0, 0};
  Vector2 pendingScroll{0, 0};
  std::string pendingText;

  // This frame.
  bool held[static_cast<int>(KeyCode::Count)] = {};
  bool downThisFrame[static_cast<int>(KeyCode::Count)] = {};
  bool upThisFrame[static_cast<int>(KeyCode::Count)] = {};
  std::vector<PointerInput> pointerEvents;
  std::vector<PointerState> pointers;  // touches and the mouse pointer while tracked
  std::vector<Touch> touchList;
  Vector2 mousePosition{0, 0};
  Vector2 mouseDelta{0, 0};
  Vector2 scroll{0, 0};
  std::string text;
  float horizontal = 0, vertical = 0;
  float smoothing = 3;
  int screenWidth = 1920, screenHeight = 1080;
  bool cursorLocked = false;
  std::vector<std::string> reportedAxes;

  PointerState* FindPointer(int id);
  // Held state as the feeds so far leave it (for pointers fed but not yet latched).
  bool PendingHeld(KeyCode key) const;
};

InputSystem& InputState();

}  // namespace engine
