#pragma once
// Small crowds built in code on top of the map test scene (colour table, template registry):
// contestants with their followers motor and ammo distributor, characters with a collect point,
// a backpack and a crown, and paint pickups. Steps the engine at 60 frames a second.
#include "ammo/PaintAmmo.h"
#include "contestants/AmmoDistributor.h"
#include "contestants/Contestant.h"
#include "contestants/Opponent.h"
#include "contestants/Player.h"
#include "control/FollowersMotor.h"
#include "control/OpponentMotor.h"
#include "control/PlayerMotor.h"
#include "map/MapTestScene.h"
#include "platform/physics/Collider.h"
#include "presentation/AmmoBubble.h"
#include "ragdolls/Bag.h"
#include "ragdolls/FollowerRagdoll.h"
#include "ragdolls/OpponentRagdoll.h"
#include "ragdolls/PlayerRagdoll.h"
#include "ragdolls/RagdollAnimationController.h"

#include <vector>

namespace CrowdTest {

using namespace MapTest;
using Gameplay::ContestantBase::AmmoDistributor;
using Gameplay::ContestantBase::Contestant;
using Gameplay::ContestantBase::Opponent;
using Gameplay::ContestantBase::Player;
using Gameplay::Motors::FollowersMotor;
using Gameplay::RagdollBase::Bag;
using Gameplay::RagdollBase::OpponentRagdoll;
using Gameplay::RagdollBase::PlayerRagdoll;
using Gameplay::RagdollBase::Ragdoll;
using Gameplay::Shooting::PaintAmmo;

class CrowdScene : public MapScene {
public:
    CrowdScene() : MapScene(3) {}

    // A character with a collect point, a backpack and a hidden crown at `position`.
    template <class R> R* Character(const char* name, Vec3 position, Transform* parent = nullptr) {
        GameObject* o = engine.scene().CreateObject(name, parent);
        o->transform().SetPosition(position);
        auto* body = o->AddComponent<MeshRenderer>();
        GameObject* collect = engine.scene().CreateObject("CollectPoint", &o->transform());
        collect->transform().SetLocalPosition({0, 1, -0.2f});
        GameObject* bagMesh = engine.scene().CreateObject("BagMesh", &o->transform());
        GameObject* crown = engine.scene().CreateObject("Crown", &o->transform());
        crown->SetActive(false);
        auto* bag = o->AddComponent<Bag>();
        bag->meshRenderer = bagMesh->AddComponent<MeshRenderer>();
        bag->bagTransform = bagMesh;
        auto* r = o->AddComponent<R>();
        r->meshRenderer = body;
        r->ammoCollectPoint = collect;
        r->bag = bag;
        r->crown = crown;
        return r;
    }

    // A contestant of class C with a leader of class L and `followers` start followers standing
    // in a row behind it; the first frame has not run yet.
    template <class C, class L> C* AddContestant(int index, int followers, Vec3 at = {}) {
        GameObject* o = engine.scene().CreateObject("Contestant");
        GameObject* crowd = engine.scene().CreateObject("Crowd", &o->transform());
        auto* c = o->AddComponent<C>();
        c->contestantIndex = index;
        c->ragdollsParent = crowd;
        c->followersMotor = o->AddComponent<FollowersMotor>();
        c->ammoDistributor = o->AddComponent<AmmoDistributor>();
        c->leaderRagdoll = Character<L>("Leader", at, &crowd->transform());
        for (int k = 0; k < followers; ++k)
            c->startFollowerRagdolls.emplace_back(Character<FollowerRagdoll>(
                "Follower", at + Vec3{0, 0, -1.0f - static_cast<float>(k)}, &crowd->transform()));
        return c;
    }

    // A pickup of contestant `index` lying at `position`, with its trigger volume.
    PaintAmmo* Pickup(int index, Vec3 position = {}) {
        GameObject* o = engine.scene().CreateObject("PaintAmmo");
        o->transform().SetPosition(position);
        auto* ammo = o->AddComponent<PaintAmmo>();
        ammo->meshRenderer = o->AddComponent<MeshRenderer>();
        auto* trigger = o->AddComponent<SphereCollider>();
        trigger->SetIsTrigger(true);
        ammo->ammoCollider = trigger;
        ammo->Prepare(index, ColorsOf(index).ammoColor);
        return ammo;
    }

    // The sum of the crowd's paint counts, to hold against TotalAmmo.
    static int CrowdAmmo(const Contestant& c) {
        int sum = 0;
        for (const auto& r : c.Ragdolls())
            sum += r->Ammo();
        return sum;
    }
};

} // namespace CrowdTest
