#pragma once
// Contacts between capsules and boxes, worked out directly instead of by Bullet's general convex
// search (internal to the physics folder).

class btCollisionDispatcher;

namespace Platform::PhysicsDetail {

// Makes the dispatcher use the direct capsule-box test for both orders of the pair (the
// functions that make the algorithms are shared by every dispatcher and never go away).
void RegisterCapsuleBoxCollision(btCollisionDispatcher& dispatcher);

} // namespace Platform::PhysicsDetail
