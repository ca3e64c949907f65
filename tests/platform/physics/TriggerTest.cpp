// Trigger volumes and solid contacts: which calls arrive, how often, to whom, and what happens
// when colliders are disabled or destroyed in the middle of an overlap.
#include "PhysicsTestKit.h"

using namespace PhysicsTest;

namespace {

class PhysicsTriggers : public World {};

} // namespace

TEST_F(PhysicsTriggers, EnterStayAndExitArriveOnceEachOnBothSides) {
    GameObject* area = Object("Area", {0, 0, 0});
    Sphere(area, 1.0f, true);
    auto* areaProbe = area->AddComponent<Probe>();
    GameObject* mover = Object("Mover", {-3, 0, 0});
    Body(mover);
    Sphere(mover, 0.5f);
    mover->AddComponent<Walker>()->velocity = {5, 0, 0};
    auto* moverProbe = mover->AddComponent<Probe>();

    Steps(60); // from x = -3 to x = 3

    for (auto [probe, other] : {std::pair{areaProbe, "Mover"}, std::pair{moverProbe, "Area"}}) {
        SCOPED_TRACE(other);
        const std::string o = other;
        ASSERT_EQ(probe->Count("enter:" + o), 1);
        ASSERT_EQ(probe->Count("exit:" + o), 1);
        int enterStep = 0, exitStep = 0;
        for (const auto& e : probe->log) {
            if (e.what == "enter:" + o)
                enterStep = e.step;
            if (e.what == "exit:" + o)
                exitStep = e.step;
        }
        // Stays come every step in between, none before the enter or after the exit.
        EXPECT_EQ(probe->Count("stay:" + o), exitStep - enterStep - 1);
        for (const auto& e : probe->log)
            if (e.what == "stay:" + o) {
                EXPECT_GT(e.step, enterStep);
                EXPECT_LT(e.step, exitStep);
            }
        // Overlapping while |x| < 1.5: 3 units at 0.1 units per step.
        EXPECT_NEAR(exitStep - enterStep, 30, 1);
    }
    EXPECT_EQ(world.TrackedPairCount(), 0);
}

TEST_F(PhysicsTriggers, HandlerAddedMidOverlapToAnObjectWithoutOneGetsTheRestOfTheCalls) {
    // The mover has no trigger handler while it enters, so its side's calls go nowhere at first.
    GameObject* area = Object("Area", {0, 0, 0});
    Sphere(area, 1.0f, true);
    GameObject* mover = Object("Mover", {-3, 0, 0});
    Body(mover);
    Sphere(mover, 0.5f);
    mover->AddComponent<Walker>()->velocity = {5, 0, 0};
    Steps(20); // overlapping from about step 15
    auto* late = mover->AddComponent<Probe>();
    Steps(40);
    EXPECT_EQ(late->Count("enter:Area"), 0);
    ASSERT_EQ(late->Count("exit:Area"), 1);
    // A stay on every step from the one after it was added until the exit.
    EXPECT_EQ(late->Count("stay:Area"), late->log.back().step - 21);
    EXPECT_EQ(late->log.front().step, 21);
}

TEST_F(PhysicsTriggers, TwoTriggerVolumesMeetingReportToBoth) {
    GameObject* pickup = Object("Pickup", {2, 0, 0}, "Ammo");
    Box(pickup, {1, 1, 1}, true);
    auto* pickupProbe = pickup->AddComponent<Probe>();
    GameObject* mover = Object("Mover", {0, 0, 0});
    Body(mover);
    Sphere(mover, 0.5f, true); // a body whose only collider is a trigger volume
    mover->AddComponent<Walker>()->velocity = {5, 0, 0};
    auto* moverProbe = mover->AddComponent<Probe>();

    Steps(40); // x from 0 to 4, through the box between 1.5 and 2.5

    EXPECT_EQ(pickupProbe->Count("enter:Mover"), 1);
    EXPECT_EQ(moverProbe->Count("enter:Pickup"), 1);
    EXPECT_EQ(pickupProbe->Count("exit:Mover"), 1);
    EXPECT_EQ(moverProbe->Count("exit:Pickup"), 1);
}

TEST_F(PhysicsTriggers, ChildColliderReportsToItsObjectAndToTheBodysObject) {
    GameObject* area = Object("Area", {0, 0, 0}, "Building");
    Sphere(area, 2.0f, true);
    GameObject* c = Character("Hero", {-4, 0, 0});
    auto* rootProbe = c->AddComponent<Probe>();
    auto* childProbe = c->transform().GetChild(0)->gameObject().AddComponent<Probe>();
    world.IgnoreLayerCollision(Layers::NameToLayer("Ragdoll"), Layers::NameToLayer("Building"), true);
    c->GetComponent<Walker>()->velocity = {5, 0, 0};

    Steps(20);

    EXPECT_EQ(rootProbe->Count("enter:Area"), 1);
    EXPECT_EQ(childProbe->Count("enter:Area"), 1);
    EXPECT_EQ(childProbe->CountPrefix("enter:"), 1);
}

TEST_F(PhysicsTriggers, CharacterWalkingThroughAShootingAreaEntersAndLeavesExactlyOnce) {
    // The layers as the game sets them up: a character's trigger volume meets areas and pickups,
    // its solid capsule meets the ground and other characters, and neither meets the other nor
    // another character's trigger volume.
    const int ragdoll = Layers::NameToLayer("Ragdoll"), trigger = Layers::NameToLayer("RagdollTrigger");
    const int building = Layers::NameToLayer("Building"), ammo = Layers::NameToLayer("Ammo");
    for (auto [a, b] : {std::pair{trigger, ragdoll}, std::pair{trigger, trigger},
                        std::pair{building, ragdoll}, std::pair{ammo, ragdoll}})
        world.IgnoreLayerCollision(a, b, true);

    GameObject* ground = Object("Ground", {0, -0.5f, 0}, "Ground");
    Box(ground, {40, 1, 40});
    GameObject* area = Object("Building", {0, 0, 0}, "Building");
    Sphere(area, 3.0f, true);
    auto* areaProbe = area->AddComponent<Probe>();
    // Two characters side by side, close enough for their trigger volumes to overlap.
    GameObject* hero = Character("Hero", {-6, 0, 0});
    GameObject* mate = Character("Mate", {-6, 0, 1.0f});
    auto* heroProbe = hero->AddComponent<Probe>();
    Steps(1); // the walkers' first physics step comes after their first frame
    hero->GetComponent<Walker>()->velocity = {4, 0, 0};
    mate->GetComponent<Walker>()->velocity = {4, 0, 0};
    hero->GetComponent<Walker>()->moves = 0;

    Steps(150); // -6 to +6

    EXPECT_EQ(heroProbe->CountPrefix("enter:"), 1);
    EXPECT_EQ(heroProbe->Count("enter:Building"), 1);
    EXPECT_EQ(heroProbe->CountPrefix("exit:"), 1);
    EXPECT_EQ(heroProbe->Count("exit:Building"), 1);
    EXPECT_EQ(areaProbe->Count("enter:HeroTrigger"), 1);
    EXPECT_EQ(areaProbe->Count("enter:MateTrigger"), 1);
    EXPECT_EQ(areaProbe->CountPrefix("enter:"), 2);
    EXPECT_EQ(areaProbe->CountPrefix("exit:"), 2);
    EXPECT_NEAR(hero->transform().position().x,
                -6.0f + 0.08f * static_cast<float>(hero->GetComponent<Walker>()->moves), 1e-3f);
}

TEST_F(PhysicsTriggers, LayersAndIgnoredPairsDecideWhichPairsMeet) {
    struct Case {
        const char* areaLayer;
        const char* moverLayer;
        bool ignore;
        bool meets;
    } cases[] = {
        {"Default", "Default", false, true},
        {"Default", "Default", true, false}, // a layer may ignore itself
        {"Building", "Ragdoll", false, true},
        {"Building", "Ragdoll", true, false},
        {"Ammo", "RagdollTrigger", false, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        PhysicsWorld local; // a fresh world per row, the newest is current
        engine.RemoveModule(world);
        engine.AddModule(local);
        const int la = Layers::NameToLayer(c.areaLayer), lb = Layers::NameToLayer(c.moverLayer);
        local.IgnoreLayerCollision(la, lb, c.ignore);
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(la, lb), c.ignore);
        GameObject* area = Object("Area", {0, 0, 0}, c.areaLayer);
        Sphere(area, 1.0f, true);
        auto* probe = area->AddComponent<Probe>();
        GameObject* mover = Object("Mover", {0, 0, 0}, c.moverLayer);
        Body(mover);
        Sphere(mover, 0.5f);
        Steps(2);
        EXPECT_EQ(probe->Count("enter:Mover"), c.meets ? 1 : 0);
        Destroy(area);
        Destroy(mover);
        Steps(1);
        engine.RemoveModule(local);
        engine.AddModule(world);
    }
}

TEST_F(PhysicsTriggers, IgnoredLayersLetSolidsPassThrough) {
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        world.IgnoreLayerCollision(Layers::NameToLayer("Ground"), Layers::NameToLayer("Other"), ignore);
        GameObject* ground = Object("Ground", {0, -0.5f, 0}, "Ground");
        Box(ground, {10, 1, 10});
        GameObject* ball = Object("Ball", {0, 1, 0}, "Other");
        Body(ball, true);
        Sphere(ball, 0.5f);
        Steps(60);
        if (ignore)
            EXPECT_LT(ball->transform().position().y, -2.0f);
        else
            EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
        Destroy(ground);
        Destroy(ball);
        Steps(1);
    }
}

TEST_F(PhysicsTriggers, SolidContactReportsTheOtherSideToBoth) {
    GameObject* ground = Object("Ground", {0, -0.5f, 0}, "Ground");
    ground->tag = "Ground";
    Box(ground, {10, 1, 10});
    auto* groundProbe = ground->AddComponent<Probe>();
    GameObject* ball = Object("Ball", {0, 2, 0});
    Rigidbody* rb = Body(ball, true);
    Sphere(ball, 0.5f);
    auto* ballProbe = ball->AddComponent<Probe>();

    Steps(100);

    ASSERT_EQ(ballProbe->hits.size(), 1u); // resting on the ground is one contact, not one a step
    const Collision& hit = ballProbe->hits[0];
    EXPECT_EQ(hit.gameObject, ground);
    EXPECT_TRUE(hit.gameObject->CompareTag("Ground"));
    EXPECT_EQ(hit.transform, &ground->transform());
    EXPECT_EQ(hit.collider, ground->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_GT(hit.normal.y, 0.9f); // from the ground towards the ball
    ASSERT_EQ(groundProbe->hits.size(), 1u);
    EXPECT_EQ(groundProbe->hits[0].rigidbody, rb);
    EXPECT_LT(groundProbe->hits[0].normal.y, -0.9f);
    EXPECT_EQ(ballProbe->CountPrefix("enter:"), 0); // solid pairs raise no trigger calls
}

TEST_F(PhysicsTriggers, DisablingAColliderMidOverlapEndsItWithOneExit) {
    GameObject* area = Object("Area", {0, 0, 0});
    SphereCollider* areaCollider = Sphere(area, 1.0f, true);
    auto* areaProbe = area->AddComponent<Probe>();
    GameObject* mover = Object("Mover", {0, 0, 0});
    Body(mover);
    Sphere(mover, 0.5f);
    auto* moverProbe = mover->AddComponent<Probe>();
    Steps(3);
    ASSERT_EQ(moverProbe->Count("enter:Area"), 1);

    areaCollider->SetEnabled(false);
    Steps(3);
    EXPECT_EQ(moverProbe->Count("exit:Area"), 1);
    EXPECT_EQ(areaProbe->Count("exit:Mover"), 1); // its object is still shown and its probe enabled
    EXPECT_EQ(moverProbe->Count("stay:Area"), 2); // none after the exit
    EXPECT_EQ(world.TrackedPairCount(), 0);

    areaCollider->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(moverProbe->Count("enter:Area"), 2);

    // Disabled and enabled again between two steps: the overlap simply goes on.
    areaCollider->SetEnabled(false);
    areaCollider->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(moverProbe->Count("enter:Area"), 2);
    EXPECT_EQ(moverProbe->Count("exit:Area"), 1);

    // Hiding the object: its own components get nothing, the other side gets the exit.
    area->SetActive(false);
    Steps(1);
    EXPECT_EQ(moverProbe->Count("exit:Area"), 2);
    EXPECT_EQ(areaProbe->Count("exit:Mover"), 1);
}

TEST_F(PhysicsTriggers, DestroyingAnObjectMidOverlapDropsItsPairsWithoutCalls) {
    GameObject* area = Object("Area", {0, 0, 0});
    Sphere(area, 1.0f, true);
    auto* areaProbe = area->AddComponent<Probe>();
    // A character: its body's trigger volume on a child object goes with the object.
    GameObject* hero = Character("Hero", {0, 0, 0});
    Steps(2);
    ASSERT_EQ(areaProbe->Count("enter:HeroTrigger"), 1);
    ASSERT_EQ(areaProbe->Count("enter:Hero"), 1);

    Destroy(hero);
    Steps(3);
    EXPECT_EQ(areaProbe->CountPrefix("exit:"), 0);
    // Two pairs (capsule and trigger volume): stays at step 2 and at the step that ran before
    // the destruction took effect, nothing after.
    EXPECT_EQ(areaProbe->CountPrefix("stay:"), 4);
    EXPECT_EQ(world.TrackedPairCount(), 0);
    EXPECT_EQ(world.BodyCount(), 0);
    EXPECT_EQ(world.ColliderCount(), 1);
}

TEST_F(PhysicsTriggers, HandlersMayDisableAndDestroyWhileCallsAreUnderWay) {
    // Three pickups enter the same step; the first handler call destroys the pickup, hides the
    // next one and disables the third's collider. Nothing is called on what was destroyed, and
    // nothing is left behind.
    GameObject* mover = Object("Mover", {0, 0, 0});
    Body(mover);
    Sphere(mover, 0.5f, true);
    auto* probe = mover->AddComponent<Probe>();
    std::vector<GameObject*> pickups;
    for (int i = 0; i < 3; ++i) {
        GameObject* p = Object("Pickup" + std::to_string(i), {0.2f * static_cast<float>(i), 0, 0}, "Ammo");
        Sphere(p, 0.3f, true);
        p->AddComponent<Probe>();
        pickups.push_back(p);
    }
    probe->onEnter = [&](Collider& c) {
        if (&c.gameObject() == pickups[0]) {
            Destroy(pickups[0]);
            pickups[1]->SetActive(false);
            pickups[2]->GetComponent<SphereCollider>()->SetEnabled(false);
        }
    };
    Steps(1);
    EXPECT_EQ(probe->CountPrefix("enter:"), 3); // the calls of that step had been decided
    Steps(2);
    EXPECT_EQ(probe->Count("exit:Pickup0"), 0); // destroyed: dropped
    EXPECT_EQ(probe->Count("exit:Pickup1"), 1);
    EXPECT_EQ(probe->Count("exit:Pickup2"), 1);
    EXPECT_EQ(probe->CountPrefix("stay:"), 0);
    EXPECT_EQ(world.TrackedPairCount(), 0);
}

TEST_F(PhysicsTriggers, SameScenesGiveTheSameResults) {
    auto run = [this](std::vector<float>& out) {
        PhysicsWorld local;
        engine.RemoveModule(world);
        engine.AddModule(local);
        GameObject* ground = Object("Ground", {0, -0.5f, 0}, "Ground");
        Box(ground, {20, 1, 20});
        std::vector<GameObject*> balls;
        for (int i = 0; i < 6; ++i) {
            GameObject* b = Object("Ball", {0.3f * static_cast<float>(i), 1.0f + static_cast<float>(i), 0});
            Body(b, true);
            Sphere(b, 0.5f);
            balls.push_back(b);
        }
        Steps(80);
        for (GameObject* b : balls) {
            const Vec3 p = b->transform().position();
            out.insert(out.end(), {p.x, p.y, p.z});
            Destroy(b);
        }
        Destroy(ground);
        Steps(1);
        engine.RemoveModule(local);
        engine.AddModule(world);
    };
    std::vector<float> first, second;
    run(first);
    run(second);
    EXPECT_EQ(first, second);
}

TEST_F(PhysicsTriggers, IgnoringALayerPairMidOverlapEndsItAndMeetingAgainBeginsIt) {
    GameObject* area = Object("Area", {0, 0, 0}, "Building");
    Sphere(area, 1.0f, true);
    GameObject* mover = Object("Mover", {0, 0, 0}, "Other");
    Body(mover);
    Sphere(mover, 0.5f);
    auto* probe = mover->AddComponent<Probe>();
    Steps(2);
    const int building = Layers::NameToLayer("Building"), other = Layers::NameToLayer("Other");
    world.IgnoreLayerCollision(building, other, true);
    Steps(2);
    EXPECT_EQ(probe->Count("enter:Area"), 1);
    EXPECT_EQ(probe->Count("exit:Area"), 1);
    EXPECT_EQ(probe->Count("stay:Area"), 1);
    world.IgnoreLayerCollision(building, other, false);
    Steps(1);
    EXPECT_EQ(probe->Count("enter:Area"), 2);
}

TEST_F(PhysicsTriggers, AColliderTurnedIntoATriggerMidContactEndsOnePairAndBeginsTheOther) {
    GameObject* block = Object("Block", {2, 0, 0});
    BoxCollider* box = Box(block, {1, 3, 3}); // its face at x = 1.5
    auto* blockProbe = block->AddComponent<Probe>();
    GameObject* ball = Object("Ball", {0, 0, 0});
    Body(ball);
    Sphere(ball, 0.5f);
    auto* walker = ball->AddComponent<Walker>();
    walker->velocity = {2, 0, 0}; // pressed against the block from step 25 on
    auto* ballProbe = ball->AddComponent<Probe>();
    Steps(40);
    ASSERT_EQ(ballProbe->Count("hit:Block"), 1);

    // Now a trigger: the solid pair ends without a call, a trigger pair begins while they
    // still overlap, and the ball goes on into the block.
    box->SetIsTrigger(true);
    walker->velocity = {0.5f, 0, 0};
    Steps(10);
    // Solid again: the trigger pair exits and a new contact begins.
    box->SetIsTrigger(false);
    Steps(1);
    for (auto [probe, other] : {std::pair{ballProbe, "Block"}, std::pair{blockProbe, "Ball"}}) {
        SCOPED_TRACE(other);
        const std::string o = other;
        EXPECT_EQ(probe->Count("enter:" + o), 1);
        EXPECT_EQ(probe->Count("exit:" + o), 1);
        EXPECT_EQ(probe->Count("hit:" + o), 2);
        // enter, its stays, then in the step it turned solid: exit, then the new contact.
        std::vector<std::string> tail;
        for (const auto& e : probe->log)
            if (e.step > 40)
                tail.push_back(e.what);
        ASSERT_GE(tail.size(), 3u);
        EXPECT_EQ(tail.front(), "enter:" + o);
        EXPECT_EQ(tail[tail.size() - 2], "exit:" + o);
        EXPECT_EQ(tail.back(), "hit:" + o);
        EXPECT_EQ(probe->Count("stay:" + o), static_cast<int>(tail.size()) - 3);
    }
}

namespace {
// Notes the order in which balls hear of their areas, across all balls.
class OrderNote : public Component {
public:
    static inline std::vector<std::string> heard;
    void OnTriggerEnter(Collider&) override { heard.push_back("enter:" + gameObject().name); }
    void OnTriggerExit(Collider&) override { heard.push_back("exit:" + gameObject().name); }
};
} // namespace

// More contacts than the world keeps in order of their colliders, then few again: the calls
// come in creation order throughout.
TEST_F(PhysicsTriggers, CrowdsOfContactsReportInCreationOrderAsTheyGrowAndShrink) {
    constexpr int kPairs = 1200;
    std::vector<Collider*> balls;
    auto name = [](int i) { return "Ball" + std::to_string(10000 + i); }; // sorts as created
    for (int i = 0; i < kPairs; ++i) {
        const Vec3 at{3.0f * static_cast<float>(i % 40), 0, 3.0f * static_cast<float>(i / 40)};
        Sphere(Object("Area", at), 0.5f, true);
        GameObject* ball = Object(name(i), at);
        Body(ball);
        balls.push_back(Sphere(ball, 0.3f));
        ball->AddComponent<OrderNote>();
    }
    auto expectInOrder = [&](const char* what, int from, int to) {
        std::vector<std::string> want;
        for (int i = from; i < to; ++i)
            want.push_back(std::string(what) + name(i));
        EXPECT_EQ(OrderNote::heard, want);
        OrderNote::heard.clear();
    };
    OrderNote::heard.clear();
    Steps(1);
    expectInOrder("enter:", 0, kPairs);
    for (int i = 0; i < kPairs - 100; ++i)
        balls[static_cast<std::size_t>(i)]->SetEnabled(false);
    Steps(1);
    expectInOrder("exit:", 0, kPairs - 100);
    Steps(2);
    EXPECT_TRUE(OrderNote::heard.empty());
    for (int i = 0; i < 50; ++i)
        balls[static_cast<std::size_t>(i)]->SetEnabled(true);
    Steps(1);
    expectInOrder("enter:", 0, 50);
    EXPECT_EQ(world.TrackedPairCount(), 150);
    OrderNote::heard.clear();
}
