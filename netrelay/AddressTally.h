#pragma once
// What the clients of one network address hold on a relay node, so that no
// address takes more than its share however many connections it opens (every
// redirect is a new connection, and many honest players share an address
// behind NAT, so the shares are generous). Thread-safe: the workers of a node
// share one.

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace netrelay {

struct AddressUse {
  int connections = 0;
  int rooms = 0;        // rooms its clients created that still exist
  int64_t memory = 0;   // estimated bytes its clients' creations hold in rooms
  bool Empty() const { return connections == 0 && rooms == 0 && memory == 0; }
};

class AddressTally {
 public:
  // Counts one more of a kind for the address when it holds fewer than max; false when it holds max.
  bool TakeConnection(uint32_t address, int max);
  bool TakeRoom(uint32_t address, int max);
  void ReleaseConnection(uint32_t address);
  void ReleaseRoom(uint32_t address);
  // Memory is asked first and counted when it is kept.
  bool MemoryFits(uint32_t address, int64_t bytes, int64_t max);
  void AddMemory(uint32_t address, int64_t bytes);
  AddressUse Of(uint32_t address);

 private:
  template <class T>
  bool Take(uint32_t address, T AddressUse::*field, T max);
  template <class T>
  void Add(uint32_t address, T AddressUse::*field, T delta);

  std::mutex mutex_;
  std::unordered_map<uint32_t, AddressUse> use_;
};

}  // namespace netrelay
