/*
 * Numbers each object and clears its shared Lifetime on destruction, which empties every Ref.
 */
#include "engine/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<int> nextId{1};
}

Object::Object() : life_(std::make_shared<Lifetime>()), id_(nextId++) { life_->object = this; }

Object::~Object() { life_->object = nullptr; }

}  // namespace engine
