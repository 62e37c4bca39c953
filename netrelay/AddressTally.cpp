/*
 * Keeps one record per address in a map behind a single mutex, which each operation locks for its
 * whole run. Records that fall back to zero are erased, so the map holds only addresses with
 * something in use.
 */
#include "netrelay/AddressTally.h"

namespace netrelay {

template <class T>
bool AddressTally::Take(uint32_t address, T AddressUse::*field, T max) {
  std::lock_guard lock(mutex_);
  // Indexing creates a missing record, so a refusal with max 0 has to erase it again below.
  AddressUse& use = use_[address];
  if (use.*field >= max) {
    if (use.Empty()) use_.erase(address);
    return false;
  }
  ++(use.*field);
  return true;
}

template <class T>
void AddressTally::Add(uint32_t address, T AddressUse::*field, T delta) {
  std::lock_guard lock(mutex_);
  auto it = use_.find(address);
  if (it == use_.end()) {
    // Releasing for an unknown address must not create a record.
    if (delta <= 0) return;
    it = use_.emplace(address, AddressUse{}).first;
  }
  it->second.*field += delta;
  // A surplus release stops at zero and earns no extra allowance.
  if (it->second.*field < 0) it->second.*field = 0;
  if (it->second.Empty()) use_.erase(it);
}

bool AddressTally::TakeConnection(uint32_t address, int max) { return Take(address, &AddressUse::connections, max); }
bool AddressTally::TakeRoom(uint32_t address, int max) { return Take(address, &AddressUse::rooms, max); }
void AddressTally::ReleaseConnection(uint32_t address) { Add(address, &AddressUse::connections, -1); }
void AddressTally::ReleaseRoom(uint32_t address) { Add(address, &AddressUse::rooms, -1); }
void AddressTally::AddMemory(uint32_t address, int64_t bytes) { Add(address, &AddressUse::memory, bytes); }

bool AddressTally::MemoryFits(uint32_t address, int64_t bytes, int64_t max) {
  std::lock_guard lock(mutex_);
  auto it = use_.find(address);
  // An exact fit passes: 900 held plus 100 asked fits a max of 1000.
  return (it == use_.end() ? 0 : it->second.memory) + bytes <= max;
}

AddressUse AddressTally::Of(uint32_t address) {
  std::lock_guard lock(mutex_);
  auto it = use_.find(address);
  return it == use_.end() ? AddressUse{} : it->second;
}

}  // namespace netrelay
