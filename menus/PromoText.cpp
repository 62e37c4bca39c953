/*
 * Supplies the text rules for matching promo codes, working on decoded UTF-8 code points and not
 * on bytes. Trim finds the outer non-blank code points and cuts at their byte offsets;
 * EqualsIgnoreCase decodes both texts and compares them through SimpleUpper.
 */
#include "menus/PromoText.h"

#include <vector>

#include "engine/ui/InputField.h"

namespace {

bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

char32_t SimpleUpper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // The small letters sit 32 above their capitals, as 0xE9 to 0xC9. 0xF7 is the division sign, not
  // a letter, and stays as it is.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;  // Latin-1
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178 && c != 0x17F) {
    // Latin Extended-A: pairs, the capital first (0x100..0x137, 0x14A..0x177) or
    // second (0x139..0x148, 0x179..0x17E).
    bool capitalFirst = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    // For example, 0x101 is odd in a capital-first range and becomes 0x100, while 0x13A is even in
    // a capital-second range and becomes 0x139.
    bool isSmall = capitalFirst ? (c % 2 == 1) : (c % 2 == 0);
    return isSmall ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
  // Both small sigmas map to the one capital, so they compare as equal.
  if (c == 0x3C2) return 0x3A3;                               // final sigma
  if (c >= 0x430 && c <= 0x44F) return c - 32;                // Cyrillic
  // This block lies 80 above its capitals: 0x451 becomes 0x401.
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> out;
  std::string s(text);
  size_t i = 0;
  while (i < s.size()) out.push_back(engine::Utf8Next(s, i));
  return out;
}

}  // namespace

namespace PromoText {

std::string Trim(std::string_view text) {
  std::string s(text);
  size_t start = 0, end = s.size();
  // Find the first and the last code point that is not white space.
  size_t i = 0;
  bool seen = false;
  while (i < s.size()) {
    size_t at = i;
    char32_t c = engine::Utf8Next(s, i);
    if (IsWhiteSpace(c)) continue;
    if (!seen) start = at;
    seen = true;
    // Offset just past the latest non-blank code point. For " A B " start is 1 and end is 4, so
    // the inner blank survives and "A B" is returned.
    end = i;
  }
  return seen ? s.substr(start, end - start) : std::string();
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  std::vector<char32_t> x = Decode(a), y = Decode(b);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] != y[i] && SimpleUpper(x[i]) != SimpleUpper(y[i])) return false;
  }
  return true;
}

}  // namespace PromoText
