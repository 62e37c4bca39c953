#pragma once
// Budgets of the relay server: a token bucket (a rate with a burst) on the
// server's millisecond clock, and the memory estimate of what a client leaves
// in a room (the server keeps values as typed trees, which take far more room
// than their bytes on the wire).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "netrelay/Protocol.h"
#include "netrelay/Value.h"

namespace netrelay {

class TokenBucket {
 public:
  TokenBucket() = default;
  TokenBucket(double perSecond, double burst, uint64_t nowMs)
      : rate_(perSecond), burst_(burst), tokens_(burst), lastMs_(nowMs) {}

  // Takes cost tokens when the bucket holds them (after refilling to now).
  bool Take(double cost, uint64_t nowMs) {
    Refill(nowMs);
    if (tokens_ < cost) return false;
    tokens_ -= cost;
    return true;
  }
  // Takes cost tokens whether or not the bucket holds them: what it owes
  // (down to one burst) comes back before anything else may be taken.
  void Spend(double cost, uint64_t nowMs) {
    Refill(nowMs);
    tokens_ = std::max(-burst_, tokens_ - cost);
  }
  double tokens(uint64_t nowMs) {
    Refill(nowMs);
    return tokens_;
  }

 private:
  void Refill(uint64_t nowMs) {
    if (nowMs > lastMs_) tokens_ = std::min(burst_, tokens_ + rate_ * static_cast<double>(nowMs - lastMs_) / 1000.0);
    lastMs_ = std::max(lastMs_, nowMs);
  }
  double rate_ = 0;
  double burst_ = 0;
  double tokens_ = 0;
  uint64_t lastMs_ = 0;
};

// Estimated bytes of memory a value, a property set or a cached creation holds.
size_t MemoryOf(const Value& v);
size_t MemoryOf(const Properties& props);
size_t MemoryOf(const Creation& c);
// What a room's properties hold, with the copies the server keeps of them.
size_t RoomPropertyMemory(const RoomOptions& o);

// Bytes on the wire.
size_t WireSizeOf(const Value& v);
size_t WireSizeOf(const Properties& props);
size_t WireSizeOf(const Creation& c);

}  // namespace netrelay
