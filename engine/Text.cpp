/*
 * Turns numbers and flags into display text, independent of the locale for floats, and tests text
 * for being blank.
 */
#include "engine/Text.h"

#include <charconv>
#include <cmath>

namespace engine {

namespace {
template <class F>
std::string FloatText(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same F, so 0.8f
  // gives "0.8" and not the digits of a widened double.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "0";
  std::string text(buf, end);
  return text == "-0" ? "-0" : text;
}
}  // namespace

std::string ToText(float value) { return FloatText(value); }
std::string ToText(double value) { return FloatText(value); }
std::string ToText(int value) { return std::to_string(value); }
std::string ToText(long long value) { return std::to_string(value); }
std::string ToText(bool value) { return value ? "True" : "False"; }

bool IsNullOrWhiteSpace(std::string_view text) {
  // Empty text skips the loop and counts as blank.
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

}  // namespace engine
