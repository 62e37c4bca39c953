/*
 * Draws numbers from the current World's generator, or from a fixed-seed fallback when no world is
 * current; InitState reseeds whichever of the two is in use at that moment.
 */
#include "engine/Random.h"

#include <random>

#include "engine/World.h"

namespace engine {

namespace {
std::mt19937& Rng() {
  static std::mt19937 fallback{1u};
  return World::Current() ? World::Current()->rng() : fallback;
}
}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // This distribution includes both ends, hence the - 1: Range(0, 3) yields 0, 1 or 2.
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(Rng());
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, max);
  return d(Rng());
}

float Random::value() { return Range(0.f, 1.f); }

void Random::InitState(unsigned seed) { Rng().seed(seed); }

}  // namespace engine
