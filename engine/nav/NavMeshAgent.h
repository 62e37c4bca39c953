#pragma once
// Moves its object over the world's active navigation mesh toward a
// destination: around obstacles, at its speed, on the mesh's height, turning
// toward where it goes. The movement runs once a frame after every component's
// Update (NavMeshSystem), in scaled time, so it holds still while the game is
// paused.
//
// SetDestination is cheap to call every frame: a destination that moved only a
// little is followed by sliding the end of the current path; the path is
// planned anew when the destination has drifted more than replanDistance
// since the last plan, or could not be followed that way.

#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshAgent : public Component {
 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  float speed = 3.5f;          // metres per second along the path
  float angularSpeed = 120.f;  // degrees per second of turning; 0 or less: the agent does not turn
  float acceleration = 8.f;    // metres per second squared; 0 or less: full speed at once
  float stoppingDistance = 0;  // the agent halts this far (along the path) from its destination
  float radius = 0.5f;         // for the level's design; the mesh keeps the surface's agentRadius from walls
  float height = 2.f;
  float baseOffset = 0;        // the object's height above the mesh
  bool updateRotation = true;
  // A stopped agent keeps its path and stands; clearing the flag resumes it.
  bool isStopped = false;

  // Sets (or moves) the destination. An off-mesh destination is taken to the
  // nearest point of the mesh. False when the destination is not finite, the
  // world has no mesh or the agent is not on it (the destination is kept and
  // followed once the agent is on a mesh).
  bool SetDestination(const Vector3& target);
  // Forgets the destination and the path.
  void ResetPath();
  // Moves the agent to the mesh point nearest to position; false when no mesh
  // point lies within snapDistance.
  bool Warp(const Vector3& position);

  Vector3 destination() const;  // the point the path leads to (on the mesh)
  bool hasPath() const;         // true while the agent has a destination it can walk toward
  NavMeshPathStatus pathStatus() const;
  // Distance along the path to the destination: 0 with no destination,
  // infinity while the path is not known.
  float remainingDistance() const;
  Vector3 velocity() const;        // this frame's movement per second
  Vector3 steeringTarget() const;  // the next corner of the path
  bool isOnNavMesh() const;

  // How far from the mesh an agent may start (or be put) and still be snapped onto it.
  static constexpr float snapDistance = 2.f;
  // How far a destination may drift before the path is planned anew.
  static constexpr float replanDistance = 1.f;

  // One movement step; called by NavMeshSystem.
  void Step(float dt);

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct State;
  bool EnsureOnMesh();
  bool Attach(const Vector3& position, bool warnIfFar);
  void Detach();
  bool Plan();
  void RefreshCorners() const;
  std::unique_ptr<State> state_;
};

}  // namespace engine
