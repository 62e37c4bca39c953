/*
 * Maps a JSON number or string to an enumerator by its index in a table of names, so entry i must
 * name the enumerator whose value is i.
 */
#pragma once
// Enumerations written in documents by name ("MiddleCenter") or by number.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "engine/Reflection.h"

namespace engine {

template <class E, size_t N>
void ReadNamedEnum(const Json& j, E& e, const char* const (&names)[N]) {
  if (j.is_number_integer()) {
    int v = j.get<int>();
    // With three names, 2 is accepted and 3 throws, leaving e unchanged.
    if (v < 0 || v >= static_cast<int>(N)) throw std::out_of_range("value " + std::to_string(v) + " out of range");
    e = static_cast<E>(v);
    return;
  }
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    for (size_t i = 0; i < N; ++i) {
      if (s == names[i]) {
        e = static_cast<E>(i);
        return;
      }
    }
    throw std::invalid_argument("unknown name '" + s + "'");
  }
  throw std::invalid_argument("expected a name or a number");
}

}  // namespace engine
