#pragma once
// Small scenes for the physics tests: an engine with a physics world, objects built in code,
// and components that record the calls they receive or walk their body by move requests.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace PhysicsTest {

using namespace Platform;

// Records trigger and collision calls as "enter:Other", "stay:Other", "exit:Other",
// "hit:Other" together with the physics step they came in.
class Probe : public Component {
public:
    struct Entry {
        std::string what;
        int step;
    };
    std::vector<Entry> log;
    std::vector<Collision> hits;
    std::function<void(Collider&)> onEnter;
    static inline int step = 0;

    void OnTriggerEnter(Collider& c) override {
        log.push_back({"enter:" + c.gameObject().name, step});
        if (onEnter)
            onEnter(c);
    }
    void OnTriggerStay(Collider& c) override { log.push_back({"stay:" + c.gameObject().name, step}); }
    void OnTriggerExit(Collider& c) override { log.push_back({"exit:" + c.gameObject().name, step}); }
    void OnCollisionEnter(const Collision& c) override {
        log.push_back({"hit:" + c.gameObject->name, step});
        hits.push_back(c);
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const Entry& e : log)
            n += e.what == what;
        return n;
    }
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const Entry& e : log)
            n += e.what.rfind(prefix, 0) == 0;
        return n;
    }
};

// Asks its body every physics step to move by velocity * dt, as the game's movement
// controllers do (a zero velocity asks it to stay where it is).
class Walker : public Component {
public:
    Vec3 velocity{};
    bool active = true;
    int moves = 0; // requests made
    void FixedUpdate() override {
        if (!active)
            return;
        ++moves;
        if (auto* rb = GetComponent<Rigidbody>())
            rb->MovePosition(rb->position() + velocity * Time::fixedDeltaTime());
    }
};

class World : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;

    World() {
        Layers::Set({"Default", "Ground", "Building", "Floor", "Ammo", "Ragdoll", "RagdollTrigger", "Other"});
        Time::SetFixedDeltaTime(kDt);
        engine.AddModule(world);
        Probe::step = 0;
    }
    ~World() override { Layers::Reset(); }

    GameObject* Object(const std::string& name, Vec3 position, const char* layer = "Default",
                       Transform* parent = nullptr) {
        GameObject* o = engine.scene().CreateObject(name, parent);
        o->transform().SetPosition(position);
        o->SetLayer(Layers::NameToLayer(layer));
        return o;
    }
    static SphereCollider* Sphere(GameObject* o, float radius, bool trigger = false) {
        auto* c = o->AddComponent<SphereCollider>();
        c->SetRadius(radius);
        c->SetIsTrigger(trigger);
        return c;
    }
    static BoxCollider* Box(GameObject* o, Vec3 size, bool trigger = false) {
        auto* c = o->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetIsTrigger(trigger);
        return c;
    }
    static Rigidbody* Body(GameObject* o, bool gravity = false) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetUseGravity(gravity);
        return rb;
    }
    // A character: a dynamic body with rotation locked and a solid capsule on "Ragdoll", and a
    // trigger volume on a child object on "RagdollTrigger".
    GameObject* Character(const std::string& name, Vec3 position) {
        GameObject* o = Object(name, position, "Ragdoll");
        Rigidbody* rb = Body(o);
        rb->SetFreezePositionY(true);
        rb->SetFreezeRotation(true);
        auto* capsule = o->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.8f);
        capsule->SetCenter({0, 0.9f, 0});
        GameObject* t = Object(name + "Trigger", position, "RagdollTrigger", &o->transform());
        Sphere(t, 0.6f, true)->SetCenter({0, 0.9f, 0});
        o->AddComponent<Walker>();
        return o;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            ++Probe::step;
            engine.Tick(kDt);
        }
    }

    Engine engine;
    PhysicsWorld world;
};

} // namespace PhysicsTest
