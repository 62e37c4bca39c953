/*
 * Keeps one process-wide table from a call's name to the handlers registered under it, so one name
 * can serve several component types.
 */
#include "netrelay/Rpc.h"

#include <unordered_map>

namespace netrelay {

namespace {
// A function-local static, so it exists before another file's static initialiser registers into
// it.
std::unordered_map<std::string, std::vector<RpcMethod>>& Table() {
  static std::unordered_map<std::string, std::vector<RpcMethod>> table;
  return table;
}
}  // namespace

void RpcRegistry::Add(RpcMethod method) {
  std::string name = method.name;
  Table()[name].push_back(std::move(method));
}

const std::vector<RpcMethod>* RpcRegistry::Find(const std::string& name) {
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : &it->second;
}

}  // namespace netrelay
