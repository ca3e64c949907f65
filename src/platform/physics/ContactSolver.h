#pragma once
// Bullet's sequential impulse solver, handed only the contacts that can change a velocity
// (internal to the physics folder).
//
// A body that can neither turn nor move along a contact's normal, standing still along it
// against static geometry, gets nothing from that contact: its normal impulse is zero, and so is
// the friction bounded by it. Characters frozen in height resting on the ground are such
// contacts, one or two for every character every step. They are still found and reported
// (collision events read the manifolds); only the solver, whose setup and iterations they would
// fill, is spared them. Their points' stored impulses are set to the zero the solver would have
// written, so warm starting later finds what it would have found.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <vector>

namespace Platform::PhysicsDetail {

class ContactSolver final : public btSequentialImpulseConstraintSolver {
public:
    // Room for as many manifolds as Bullet's default collision configuration pools (4096), and
    // for the solver's own lists of a crowded match (the main scene's busiest step hands the
    // solver about 80 bodies and 64 contacts), so no list grows during play.
    ContactSolver() {
        kept_.reserve(4096);
        m_tmpSolverBodyPool.reserve(1024);
        m_tmpSolverContactConstraintPool.reserve(1024);
        m_tmpSolverContactFrictionConstraintPool.reserve(1024);
        m_orderTmpConstraintPool.reserve(1024);
        m_orderFrictionConstraintPool.reserve(1024);
    }

    // Called by Bullet once per group of islands each step.
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                        btDispatcher* dispatcher) override;

    // Whether every contact point of the manifold leaves both of its bodies as they are.
    static bool Inert(const btPersistentManifold& manifold);

private:
    std::vector<btPersistentManifold*> kept_; // reused: no allocation once grown
};

} // namespace Platform::PhysicsDetail
