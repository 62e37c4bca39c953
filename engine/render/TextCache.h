#pragma once
// Text drawn with SDL2_ttf in DejaVu Sans (regular and bold): one texture per
// (line, pixel size, weight), kept while it is used and dropped some frames
// after its last use. Wrapping is done here too, by words, so that measuring and
// drawing break lines in the same places.

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/render/GL.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::render {

struct TextTexture {
  GLuint texture = 0;
  int width = 0, height = 0;  // pixels
};

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

class TextCache {
 public:
  static constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  static constexpr int kMinPixels = 4, kMaxPixels = 300;
  static constexpr size_t kMaxTextBytes = 4000;

  TextCache();
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Starts SDL2_ttf and checks the fonts; false (and error set) without them.
  bool Init(std::string* error = nullptr);
  // One line, white on transparent; null for an empty line. Needs a current
  // OpenGL context.
  const TextTexture* Get(const std::string& line, int pixelSize, bool bold);
  // The width of one line in pixels (no OpenGL needed).
  float LineWidth(const std::string& line, int pixelSize, bool bold);
  // The lines of a text: split at '\n', and between words wherever a line would
  // be wider than maxWidth pixels (when maxWidth > 0); a word wider than that
  // is cut between characters.
  std::vector<std::string> WrapLines(const std::string& text, int pixelSize, bool bold, float maxWidth);
  // The height of one line (ascent + descent + gap) at this size.
  int LineHeight(int pixelSize, bool bold);
  // Ends a frame: textures unused for a while are released.
  void EndFrame();
  size_t size() const { return entries_.size(); }

 private:
  using Key = std::tuple<std::string, int, bool>;
  struct Entry {
    TextTexture tex;
    long lastUsed = 0;
  };
  TTF_Font* Font(int pixelSize, bool bold);

  std::map<Key, Entry> entries_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  long frame_ = 0;
  bool ready_ = false;
};

// Cuts text at maxBytes without splitting a UTF-8 sequence.
std::string TruncateUtf8(const std::string& text, size_t maxBytes);

}  // namespace engine::render
