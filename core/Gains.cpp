#include "core/Gains.h"

#include <limits>

namespace Gains {

void AddCapped(int& value, int amount) {
  long long sum = static_cast<long long>(value) + amount;
  if (sum > std::numeric_limits<int>::max()) sum = std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) sum = std::numeric_limits<int>::min();
  value = static_cast<int>(sum);
}

}  // namespace Gains
