#pragma once
// Shared between the client and the network view: the networked creation in
// progress, whose views take their ids as they are constructed (before any
// component of the new object wakes, so every Awake already sees its view's
// id and owner).

#include <memory>
#include <string>
#include <vector>

namespace netrelay {

class Client;
struct Creation;

struct CreationScope {
  std::shared_ptr<Client> client;
  const Creation* remote = nullptr;  // a creation that came from the room
  std::vector<int> claimed;          // a local creation: the ids its views took
  int localActor = 0;
  std::string path;
  size_t next = 0;
  int missing = 0;  // views that got no id
  bool open = true;
};

CreationScope*& CurrentCreationScope();

}  // namespace netrelay
