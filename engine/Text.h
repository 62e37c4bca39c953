#pragma once
// Number and flag texts in the form players and log readers see: floats in their
// shortest exact form ("1000", "-50", "0.8"), booleans as "True" / "False".

#include <string>
#include <string_view>

namespace engine {

std::string ToText(float value);
std::string ToText(double value);
std::string ToText(int value);
std::string ToText(long long value);
std::string ToText(bool value);
inline std::string ToText(std::string_view value) { return std::string(value); }
inline std::string ToText(const char* value) { return value; }
inline std::string ToText(const std::string& value) { return value; }

// Concatenates the texts of its arguments: Cat("Player took ", 5.5f, " damage").
template <class... Args>
std::string Cat(const Args&... args) {
  std::string out;
  (out += ... += ToText(args));
  return out;
}

bool IsNullOrWhiteSpace(std::string_view text);

}  // namespace engine
