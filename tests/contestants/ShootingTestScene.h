#pragma once
// Crowds that throw: the crowd test scene with a physics world, bullet and splash templates,
// a bullet thrower in every character's hand and a building to shoot at. The throwing animation
// is played by the character templates of the real scenes; here a release is asked for
// explicitly (ReleaseArmedThrows) or after every frame (autoRelease), which is what the clip's
// release point does a few frames after each prepared throw.
#include "ammo/BulletThrower.h"
#include "ammo/PaintBullet.h"
#include "contestants/CrowdTestScene.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"

#include <vector>

namespace ShootingTest {

using namespace CrowdTest;
using Gameplay::Shooting::PaintBullet;

class ShootingScene : public CrowdScene {
public:
    ShootingScene() {
        engine.AddModule(world);
        Scene& scene = engine.scene();
        bulletTemplate = scene.CreatePrototype("Bullet");
        auto* body = bulletTemplate->AddComponent<MeshRenderer>();
        auto* rb = bulletTemplate->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetFreezeRotation(true);
        auto* trigger = bulletTemplate->AddComponent<SphereCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetRadius(0.2f);
        auto* bullet = bulletTemplate->AddComponent<PaintBullet>();
        bullet->meshRenderer = body;
        bullet->rb = rb;
        splashTemplate = scene.CreatePrototype("BulletExp");
        splashTemplate->AddComponent<ParticleSystem>();
        prefabs->bullet = bulletTemplate;
        prefabs->bulletExp = splashTemplate;
    }
    ~ShootingScene() {
        engine.scene().DestroyEverything();
        engine.RemoveModule(world);
    }

    // Gives every character of the contestant (first frame not run yet) a thrower and a hand.
    static void ArmCrowd(Contestant& c) {
        std::vector<Ragdoll*> crowd{c.leaderRagdoll.Get()};
        for (const auto& f : c.startFollowerRagdolls)
            crowd.push_back(f.Get());
        for (Ragdoll* r : crowd)
            Arm(*r);
    }
    static BulletThrower& Arm(Ragdoll& r) {
        GameObject& o = r.gameObject();
        GameObject* hand = o.scene().CreateObject("BulletHolder", &o.transform());
        hand->transform().SetLocalPosition({0.25f, 1.2f, 0.3f});
        auto* thrower = o.AddComponent<BulletThrower>();
        thrower->ragdoll = &r;
        thrower->bulletHolder = hand;
        r.bulletThrower = thrower;
        if (!r.ragdollAnimationController)
            r.ragdollAnimationController =
                o.AddComponent<Gameplay::RagdollBase::Controllers::RagdollAnimationController>();
        return *thrower;
    }

    // `units` paint units for the character, counted for its contestant.
    void Give(Ragdoll& r, int units) {
        for (int k = 0; k < units; ++k)
            r.RecieveAmmo(*Pickup(r.contestant->contestantIndex, r.transform().position()));
    }

    // What the throwing clip does at its release point, for every armed throw of the contestant.
    static int ReleaseArmedThrows(const Contestant& c) {
        int released = 0;
        for (const auto& r : c.Ragdolls())
            if (r && r->bulletThrower && r->bulletThrower->goingToShoot && !r->bulletThrower->aborted) {
                r->bulletThrower->Shoot();
                ++released;
            }
        return released;
    }

    // Steps at 60 frames a second; with autoRelease, armed throws are released after each frame.
    void Frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.Tick(kFrame);
            if (autoRelease)
                for (Contestant* c : releasing)
                    ReleaseArmedThrows(*c);
        }
    }

    // Flying bullets (thrown, so without a parent, and not yet destroyed).
    std::vector<PaintBullet*> FlyingBullets() { return FlyingBulletsIn(engine.scene()); }
    static std::vector<PaintBullet*> FlyingBulletsIn(const Scene& scene) {
        std::vector<PaintBullet*> out;
        for (Transform* t : scene.roots())
            if (auto* b = t->gameObject().GetComponent<PaintBullet>();
                b && b->CanHit() && !t->gameObject().IsPendingDestroy())
                out.push_back(b);
        return out;
    }

    static double Now() { return Platform::Time::timeAsDouble(); }

    PhysicsWorld world;
    GameObject* bulletTemplate = nullptr;
    GameObject* splashTemplate = nullptr;
    bool autoRelease = false;
    std::vector<Contestant*> releasing;
};

// Reserved paint left in the contestant's crowd (throws prepared and not released).
inline int ReservedPaint(const Contestant& c) {
    int reserved = 0;
    for (const auto& r : c.Ragdolls())
        reserved += r->Ammo() - r->GetAvailableAmmoCount();
    return reserved;
}

} // namespace ShootingTest
