#include "platform/physics/ContactSolver.h"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace Platform::PhysicsDetail {

bool ContactSolver::Inert(const btPersistentManifold& m) {
    const btCollisionObject* a = m.getBody0();
    const btCollisionObject* b = m.getBody1();
    // One side fixed geometry (no velocity at all), the other a body the solver would move.
    const btCollisionObject* other = a->isStaticObject() ? b : (b->isStaticObject() ? a : nullptr);
    if (!other || other->isStaticOrKinematicObject())
        return false;
    const btRigidBody* body = btRigidBody::upcast(other);
    if (!body || body->getInvMass() == 0)
        return false;
    // No turning: impulses at a lever arm change nothing, and nothing spins at the contact.
    if (!body->getAngularFactor().isZero() || !body->getAngularVelocity().isZero())
        return false;
    const btVector3& free = body->getLinearFactor();
    const btVector3& v = body->getLinearVelocity();
    const btVector3& force = body->getTotalForce();
    for (int i = 0; i < m.getNumContacts(); ++i) {
        const btVector3& n = m.getContactPoint(i).m_normalWorldOnB;
        // The normal lies along frozen axes only, and nothing moves or pushes the body along it,
        // so the normal impulse (and the friction it bounds) comes out as zero.
        if (n.x() * free.x() != 0 || n.y() * free.y() != 0 || n.z() * free.z() != 0)
            return false;
        if (v.dot(n) != 0 || force.dot(n) != 0)
            return false;
    }
    return true;
}

btScalar ContactSolver::solveGroup(btCollisionObject** bodies, int numBodies,
                                   btPersistentManifold** manifolds, int numManifolds,
                                   btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                   btDispatcher* dispatcher) {
    kept_.clear();
    for (int i = 0; i < numManifolds; ++i) {
        btPersistentManifold* m = manifolds[i];
        if (!Inert(*m)) {
            kept_.push_back(m);
            continue;
        }
        for (int p = 0; p < m->getNumContacts(); ++p) {
            btManifoldPoint& pt = m->getContactPoint(p);
            pt.m_appliedImpulse = 0;
            pt.m_appliedImpulseLateral1 = 0;
            pt.m_appliedImpulseLateral2 = 0;
        }
    }
    return btSequentialImpulseConstraintSolver::solveGroup(
        bodies, numBodies, kept_.empty() ? nullptr : kept_.data(), static_cast<int>(kept_.size()),
        constraints, numConstraints, info, debugDrawer, dispatcher);
}

} // namespace Platform::PhysicsDetail
