/*
 * Computes world placement from the chain of parents on each call and stores local values only, so
 * moving a parent moves its descendants without any update pass. World setters convert back into
 * the parent's space. The hierarchy is linked both ways, parent_ and the parent's children_, and
 * the two must change together. Relinking also tells GameObject that the structure changed and
 * lets the current World wake or disable the moved object.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

// Scale applies first, then rotation, then translation, and the parent's matrix goes on the left.
glm::mat4 Transform::localToWorld() const {
  glm::mat4 local = glm::translate(glm::mat4(1), localPosition) * glm::mat4_cast(localRotation) *
                    glm::scale(glm::mat4(1), localScale);
  return parent_ ? parent_->localToWorld() * local : local;
}

Vector3 Transform::position() const {
  return parent_ ? Vector3(parent_->localToWorld() * glm::vec4(localPosition, 1)) : localPosition;
}

// Needs a parent matrix that can be inverted. With an unrotated parent at (10, 0, 0) of scale 2,
// world (14, 0, 0) is stored as local (2, 0, 0).
void Transform::SetPosition(const Vector3& world) {
  localPosition = parent_ ? Vector3(glm::inverse(parent_->localToWorld()) * glm::vec4(world, 1)) : world;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
  // Normalizing keeps rounding errors from building up in the stored quaternion.
  localRotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
  SetPosition(p);
  SetRotation(r);
}

// A product per axis that leaves rotation out, so it is exact only while rotated parents scale
// uniformly.
Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale : localScale; }

Vector3 Transform::eulerAngles() const { return math::EulerAngles(rotation()); }
void Transform::SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }

Vector3 Transform::forward() const { return rotation() * math::Forward(); }
Vector3 Transform::right() const { return rotation() * math::Right(); }
Vector3 Transform::up() const { return rotation() * math::Up(); }

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return Vector3(localToWorld() * glm::vec4(local, 1));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  return Vector3(glm::inverse(localToWorld()) * glm::vec4(world, 1));
}

Vector3 Transform::TransformDirection(const Vector3& local) const { return rotation() * local; }

void Transform::LookAt(const Vector3& worldTarget) {
  Vector3 d = worldTarget - position();
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (math::SqrMagnitude(d) > 0) SetRotation(math::LookRotation(d));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // World placement and the active state are read before the links change, because afterwards they
  // would be computed through the new parent.
  Vector3 p = position();
  Quaternion r = rotation();
  Vector3 s = lossyScale();
  bool wasActive = gameObject()->activeInHierarchy();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  GameObject::HierarchyChanged();
  if (worldPositionStays) {
    SetPosition(p);
    SetRotation(r);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
    // World scale 6 under a parent of scale 2 becomes local 3. An axis where the parent's scale is
    // 0 takes the world value instead of dividing by zero.
    localScale = Vector3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
  }
  // Comes last because it may run component callbacks, which then see the final placement.
  if (auto* world = World::Current()) world->OnReparented(gameObject(), wasActive);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty() && at) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto* c : at->children_) {
      // The first match in sibling order wins, with no backtracking into a later child of the same
      // name. Inactive children are found too, and an empty path gives this transform itself.
      if (c->gameObject()->name == part && !c->gameObject()->IsDestroyRequested()) {
        next = c;
        break;
      }
    }
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // Clamped after the removal: among three children the list now holds two, so index 5 becomes 2,
  // the last place. SetAsLastSibling relies on this.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
  GameObject::StructureChanged();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == other) return true;
  }
  return false;
}

}  // namespace engine
