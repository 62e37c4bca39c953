#pragma once
// The game's random source, seeded per world so that tests are exact.

namespace engine {

class Random {
 public:
  // An integer from minInclusive to maxExclusive - 1 (minInclusive when the range is empty).
  static int Range(int minInclusive, int maxExclusive);
  // A float from min to max, both included.
  static float Range(float min, float max);
  static float value();  // 0..1
  static void InitState(unsigned seed);
};

}  // namespace engine
