#pragma once
// Gains the player is granted (coins, boosters, keys, pass points) and the
// counters the game keeps add up within the int range: a value near the top
// stops at the largest value instead of wrapping round to a negative one.
// Every subsystem that pays the player or counts up adds through here.

namespace Gains {

// The value, held to the int range.
int Capped(long long value);
// value + amount, held to the int range.
int Sum(int value, int amount);
void AddCapped(int& value, int amount);

}  // namespace Gains
