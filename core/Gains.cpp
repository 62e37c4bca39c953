/*
 * The sum is formed in long long, where two int values cannot overflow, and then clamped: Sum of
 * the largest int and 1 stays the largest int.
 */
#include "core/Gains.h"

#include <limits>

namespace Gains {

int Capped(long long value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

int Sum(int value, int amount) { return Capped(static_cast<long long>(value) + amount); }

void AddCapped(int& value, int amount) { value = Sum(value, amount); }

}  // namespace Gains
