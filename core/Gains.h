#pragma once
// Gains the player is granted (coins, boosters, keys, pass points) add up
// within the int range: a balance near the top stops at the largest value
// instead of wrapping round to a negative one. Every subsystem that pays the
// player adds through here.

namespace Gains {

void AddCapped(int& value, int amount);

}  // namespace Gains
