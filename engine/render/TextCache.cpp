/*
 * Turns lines of text into OpenGL textures and measures and wraps text with the same fonts. Init
 * must succeed first; until then lookups give null and widths are 0. Get, LineWidth, LineHeight
 * and, through LineWidth, WrapLines all reach their font through Font, which opens a size and
 * weight on first use. Get stamps an entry with the current frame number, and EndFrame advances
 * that number and frees textures left unused too long. Sizes are clamped and text is cut to
 * kMaxTextBytes on the way in, so measuring and drawing see the same input.
 */
#include "engine/render/TextCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "engine/Log.h"
#include "engine/Text.h"

namespace engine::render {
namespace {
// Counted in EndFrame calls: an entry last used at frame 10 survives up to frame 130 and is
// dropped when the count reaches 131.
constexpr long kKeepFrames = 120;
// Successful Init calls across caches, so that SDL2_ttf is shut down when the last user goes.
int g_ttfUsers = 0;
}  // namespace

// For the bytes 61 C3 A9 and a limit of 2, text[2] is a continuation byte, so cut moves back to 1,
// where C3 starts a character, and the result is the single byte 61.
std::string TruncateUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t cut = maxBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of a character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

TextCache::TextCache() = default;

// The OpenGL context must still be current here if textures remain. Fonts are closed before
// TTF_Quit, since they belong to the library it shuts down.
TextCache::~TextCache() {
  for (auto& [key, e] : entries_) glDeleteTextures(1, &e.tex.texture);
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  if (ready_ && --g_ttfUsers == 0) TTF_Quit();
}

bool TextCache::Init(std::string* error) {
  for (const char* path : {kRegularFont, kBoldFont}) {
    if (!std::filesystem::exists(path)) {
      if (error) *error = Cat("font missing: ", path, " (package fonts-dejavu-core)");
      return false;
    }
  }
  if (g_ttfUsers == 0 && TTF_Init() != 0) {
    if (error) *error = Cat("SDL2_ttf start failed: ", TTF_GetError());
    return false;
  }
  // Counted after the start has succeeded, so a failed Init leaves ready_ false and the destructor
  // does not take away a count that was not added.
  ++g_ttfUsers;
  ready_ = true;
  return true;
}

// The cache owns the returned font and closes it in the destructor. A failed open is not stored,
// so the next call tries again and logs again.
TTF_Font* TextCache::Font(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, kMinPixels, kMaxPixels);
  auto key = std::make_pair(pixelSize, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(bold ? kBoldFont : kRegularFont, pixelSize);
  if (!font) {
    Log::Error(Cat("Font cannot open at size ", pixelSize, ": ", TTF_GetError()));
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  fonts_.emplace(key, font);
  return font;
}

// The returned pointer lasts until EndFrame drops the entry or the cache is destroyed; adding
// other lines does not move it, because std::map keeps its nodes in place. The key holds the
// clamped size and the cut text, so sizes 1 and 4 share one entry.
const TextTexture* TextCache::Get(const std::string& rawLine, int pixelSize, bool bold) {
  if (!ready_ || rawLine.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, kMinPixels, kMaxPixels);
  std::string line = TruncateUtf8(rawLine, kMaxTextBytes);
  Key key{line, pixelSize, bold};
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    it->second.lastUsed = frame_;
    return &it->second.tex;
  }
  TTF_Font* font = Font(pixelSize, bold);
  if (!font) return nullptr;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, line.c_str(), white);
  if (!surface) return nullptr;  // e.g. only characters the font lacks
  SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? surface
                          : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  Entry e;
  // An oversized or failed surface leaves the texture name at 0, which becomes a null result below
  // once the surfaces are freed.
  if (argb && argb->w > 0 && argb->h > 0 && argb->w <= 8192 && argb->h <= 8192) {
    glGenTextures(1, &e.tex.texture);
    glBindTexture(GL_TEXTURE_2D, e.tex.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // SDL may pad its rows; the row length is given in pixels, hence the pitch in bytes divided by
    // 4.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, argb->pitch / 4);
    // ARGB8888 lies in memory as B, G, R, A on little-endian machines.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, argb->w, argb->h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 argb->pixels);
    // This is context-wide state: left set, it would skew later uploads that expect tightly packed
    // rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    e.tex.width = argb->w;
    e.tex.height = argb->h;
  }
  if (argb && argb != surface) SDL_FreeSurface(argb);
  SDL_FreeSurface(surface);
  if (!e.tex.texture) return nullptr;
  e.lastUsed = frame_;
  auto [pos, inserted] = entries_.emplace(std::move(key), e);
  return &pos->second.tex;
}

float TextCache::LineWidth(const std::string& line, int pixelSize, bool bold) {
  TTF_Font* font = ready_ ? Font(pixelSize, bold) : nullptr;
  if (!font || line.empty()) return 0;
  int w = 0, h = 0;
  TTF_SizeUTF8(font, TruncateUtf8(line, kMaxTextBytes).c_str(), &w, &h);
  return static_cast<float>(w);
}

// The result has at least one line: an empty text gives one empty line, and "a\n" gives "a" and an
// empty line. The byte limit covers the whole text, not each line. Without a usable font the
// widths are 0, so paragraphs stay unbroken.
std::vector<std::string> TextCache::WrapLines(const std::string& rawText, int pixelSize, bool bold, float maxWidth) {
  std::vector<std::string> lines;
  std::string text = TruncateUtf8(rawText, kMaxTextBytes);
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    if (maxWidth <= 0 || LineWidth(paragraph, pixelSize, bold) <= maxWidth) {
      lines.push_back(paragraph);
    } else {
      // Greedy by words; spaces at a break are dropped.
      std::string current;
      size_t i = 0;
      while (i < paragraph.size()) {
        size_t space = paragraph.find(' ', i);
        std::string word = paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
        i = space == std::string::npos ? paragraph.size() : space + 1;
        // If seven characters fit, "aaa bbb cc" grows to "aaa bbb", finds the next candidate too
        // wide, stores that line and begins the next with "cc".
        std::string candidate = current.empty() ? word : current + " " + word;
        if (LineWidth(candidate, pixelSize, bold) <= maxWidth) {
          current = candidate;
          continue;
        }
        if (!current.empty()) lines.push_back(current);
        current.clear();
        // A word alone too wide: cut it between characters.
        while (!word.empty() && LineWidth(word, pixelSize, bold) > maxWidth) {
          size_t cut = 0, next = 0;
          while (next < word.size()) {
            size_t step = next + 1;
            while (step < word.size() && (static_cast<unsigned char>(word[step]) & 0xC0) == 0x80) ++step;
            if (LineWidth(word.substr(0, step), pixelSize, bold) > maxWidth) break;
            // Both move to the end of the last whole character that fitted, so the cut falls on a
            // UTF-8 boundary.
            next = cut = step;
          }
          if (cut == 0) {  // not even one character fits: one a line
            cut = 1;
            while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) ++cut;
          }
          lines.push_back(word.substr(0, cut));
          word.erase(0, cut);
        }
        // What is left of the word opens the next line, and following words may still join it.
        current = word;
      }
      lines.push_back(current);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Falls back to the pixel size itself when there is no font, so layouts still get a usable height.
int TextCache::LineHeight(int pixelSize, bool bold) {
  TTF_Font* font = ready_ ? Font(pixelSize, bold) : nullptr;
  return font ? TTF_FontLineSkip(font) : pixelSize;
}

void TextCache::EndFrame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      glDeleteTextures(1, &it->second.tex.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::render
