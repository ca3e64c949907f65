// Physics in scene data: the settings and component fields a scene file gives, and the values
// that are refused with the loader's one message.
#include "PhysicsTestKit.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/SceneLoader.h"

#include <nlohmann/json.hpp>

using namespace PhysicsTest;

// Registered so that a scene can ask for these test components by type. The scene below writes
// their names without a namespace, as it also does for the ball's Rigidbody and SphereCollider.
// Probe offers no fields.
TT_COMPONENT(PhysicsTest::Probe) {}
TT_COMPONENT(PhysicsTest::Walker) {
    // Lets the scene set the speed: the hero gets its 4 units per second along x from the text,
    // not from test code.
    type.Field("velocity", &Walker::velocity);
}

namespace {

// Fixture that takes scene text through the loader's stages in order, stopping at the first
// failure.
class PhysicsSceneData : public World {
protected:
    // Checks a scene given as text; on success creates it with its settings.
    bool Load(const std::string& text, std::string* error = nullptr) {
        SceneLoader loader(engine);
        // Checking comes before anything is applied or created, so a refused text leaves the world
        // without colliders; the bad value test relies on that.
        if (!loader.PrepareText("test.json", text)) {
            if (error)
                *error = loader.error();
            // Copied out here because the loader ends with this call.
            return false;
        }
        // Settings go to the loader first, then to each engine module, and objects come last, so
        // gravity and ignored layer pairs are in place before the first collider is created.
        loader.ApplySettings();
        for (EngineModule* m : engine.modules())
            m->OnSceneSettings(loader.settings());
        loader.Create();
        return true;
    }
};

// A bare "settings" member without outer braces, to be pasted in by SceneText. Ignoring Building
// with Ragdoll keeps the hero's solid capsule from meeting the area, so only its child trigger
// volume does.
const char* kSettings =
    R"("settings": {"layers": ["Default", "Ground", "Building", "Ragdoll", "RagdollTrigger"],
    "gravity": [0, -5, 0], "queriesHitTriggers": false,
    "ignoreCollisions": [["RagdollTrigger", "Ragdoll"], ["RagdollTrigger", "RagdollTrigger"], ["Building", "Ragdoll"]]})";

// Both arguments are pasted in unescaped: settings must be a whole member, objects the inside of
// the array. Empty objects give an empty array.
std::string SceneText(const std::string& settings, const std::string& objects) {
    return R"({"scene": "T", )" + settings + R"(, "objects": [)" + objects + "]}";
}

} // namespace

TEST_F(PhysicsSceneData, SettingsAndFieldsComeFromTheSceneFile) {
    // The ground's top is at y = 0 (-0.5 plus half its height of 1). The hero's capsule spans y =
    // 0 to 1.8 and so rests on it. The ball stands well off the hero's path along z = 0.
    const std::string objects = R"(
      {"id": "ground", "name": "Ground", "tag": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "Platform::BoxCollider", "size": [40, 1, 40]}]},
      {"id": "area", "name": "Area", "layer": "Building",
       "components": [{"type": "Platform::SphereCollider", "isTrigger": true, "radius": 3}, {"type": "Probe"}]},
      {"id": "hero", "name": "Hero", "layer": "Ragdoll", "position": [-6, 0, 0],
       "components": [
         {"type": "Platform::Rigidbody", "mass": 2, "useGravity": false, "freezePositionY": true,
          "freezeRotation": true, "drag": 0.5},
         {"type": "Platform::CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8, "direction": 1},
         {"type": "Walker", "velocity": [4, 0, 0]}, {"type": "Probe"}],
       "children": [{"name": "HeroTrigger", "layer": "RagdollTrigger", "components": [
         {"type": "Platform::SphereCollider", "isTrigger": true, "center": [0, 0.9, 0], "radius": 0.6}]}]},
      {"id": "ball", "name": "Ball", "position": [10, 5, 10],
       "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.5}]})";
    std::string error;
    ASSERT_TRUE(Load(SceneText(kSettings, objects), &error)) << error;

    EXPECT_FLOAT_EQ(Physics::gravity().y, -5.0f);
    EXPECT_FALSE(Physics::queriesHitTriggers());
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::NameToLayer("RagdollTrigger"),
                                                 Layers::NameToLayer("Ragdoll")));
    // A pair the settings do not list still meets.
    EXPECT_FALSE(
        Physics::GetIgnoreLayerCollision(Layers::NameToLayer("Ground"), Layers::NameToLayer("Ragdoll")));
    GameObject* hero = engine.scene().Find("Hero");
    ASSERT_NE(hero, nullptr);
    auto* rb = hero->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass(), 2.0f);
    EXPECT_FLOAT_EQ(rb->drag(), 0.5f);
    EXPECT_TRUE(rb->freezePositionY());
    // The hero and the ball; HeroTrigger has no Rigidbody of its own.
    EXPECT_EQ(world.BodyCount(), 2);
    // Ground, area, ball, and two for the hero: its capsule and its child's trigger volume.
    EXPECT_EQ(world.ColliderCount(), 5);

    // At 0.08 units a move, 150 moves take the hero from x = -6 to +6; the extra step allows for
    // one that passes before the walker first moves. The trigger spheres touch while |x| is below
    // about 3.49 (radii 3 + 0.6, centres 0.9 apart in height), so it has both entered and left.
    // The ball needs about 67 steps to fall 4.5 units at gravity 5.
    Steps(151);
    auto* heroProbe = hero->GetComponent<Probe>();
    // The hero's probe hears this through the child's trigger volume, since a child collider also
    // reports to its body's object.
    EXPECT_EQ(heroProbe->Count("enter:Area"), 1);
    EXPECT_EQ(heroProbe->Count("exit:Area"), 1);
    EXPECT_EQ(heroProbe->CountPrefix("enter:"), 1);
    // Sliding along the ground is one lasting contact, not one per step.
    EXPECT_EQ(heroProbe->Count("hit:Ground"), 1);
    // The expected position is worked out from the moves actually made, so a step without a move
    // does not upset it.
    const int moves = hero->GetComponent<Walker>()->moves;
    EXPECT_GE(moves, 150);
    EXPECT_NEAR(hero->transform().position().x, -6.0f + 4.0f * kDt * static_cast<float>(moves), 1e-3f);
    // The ball fell under the scene's gravity onto the ground.
    EXPECT_NEAR(engine.scene().Find("Ball")->transform().position().y, 0.5f, 0.05f);
    // Queries skip trigger volumes, as the settings say.
    Collider* found[4];
    // The query sphere lies wholly inside the area's radius of 3 and the mask selects its layer,
    // so only the trigger setting can make this 0.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, found, 4, Layers::GetMask({"Building"})), 0);
}

TEST_F(PhysicsSceneData, BadValuesAreRefusedWithOneMessage) {
    const std::string layers = R"("layers": ["Default", "Ragdoll"])";
    const std::string okSettings = R"("settings": {)" + layers + "}";
    // Adds one setting after valid layers and leaves the objects empty, so the added setting is
    // the only possible fault.
    auto withSettings = [&](const std::string& extra) {
        return SceneText(R"("settings": {)" + layers + ", " + extra + "}", "");
    };
    // One object with one component, hence the /objects/0/components/0 path in the messages.
    auto withComponent = [&](const std::string& component) {
        return SceneText(okSettings, R"({"name": "O", "components": [)" + component + "]}");
    };
    // Each message gives the file, the path to the offending value, what was expected and the
    // value as compact JSON. Paths count from zero: ignoreCollisions/1/1 is the second name of the
    // second pair.
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {withSettings(R"("gravity": "down")"),
         "test.json /settings/gravity: expected an array of 3 numbers, got \"down\""},
        {withSettings(R"("gravity": [0, -9.81])"),
         "test.json /settings/gravity: expected an array of 3 numbers, got [0,-9.81]"},
        {withSettings(R"("queriesHitTriggers": 1)"),
         "test.json /settings/queriesHitTriggers: expected a boolean, got 1"},
        {withSettings(R"("ignoreCollisions": {"Ragdoll": "Default"})"),
         "test.json /settings/ignoreCollisions: expected an array of layer name pairs, got "
         "{\"Ragdoll\":\"Default\"}"},
        {withSettings(R"("ignoreCollisions": [["Ragdoll"]])"),
         "test.json /settings/ignoreCollisions/0: expected a pair of layer names, got [\"Ragdoll\"]"},
        {withSettings(R"("ignoreCollisions": [["Ragdoll", "Default"], ["Ragdoll", "Pickups"]])"),
         "test.json /settings/ignoreCollisions/1/1: expected a layer name of the scene's settings, got "
         "\"Pickups\""},
        {withSettings(R"("ignoreCollisions": [[3, "Default"]])"),
         "test.json /settings/ignoreCollisions/0/0: expected a layer name of the scene's settings, got 3"},
        {withComponent(R"({"type": "Platform::SphereCollider", "radius": 0})"),
         "test.json /objects/0/components/0/radius: expected a number in 0.001..10000, got 0"},
        {withComponent(R"({"type": "Platform::BoxCollider", "size": [1, -2, 1]})"),
         "test.json /objects/0/components/0/size: expected an array of 3 numbers in 0.001..10000, got "
         "[1,-2,1]"},
        {withComponent(R"({"type": "Platform::CapsuleCollider", "height": 0})"),
         "test.json /objects/0/components/0/height: expected a number in 0.001..10000, got 0"},
        {withComponent(R"({"type": "Platform::CapsuleCollider", "direction": 3})"),
         "test.json /objects/0/components/0/direction: expected an integer in 0..2, got 3"},
        {withComponent(R"({"type": "Platform::Rigidbody", "mass": 0})"),
         "test.json /objects/0/components/0/mass: expected a number in 0.0001..1e+06, got 0"},
        {withComponent(R"({"type": "Platform::Rigidbody", "drag": -1})"),
         "test.json /objects/0/components/0/drag: expected a number in 0 or more, got -1"},
        {withComponent(R"({"type": "Platform::Rigidbody", "useGravity": "yes"})"),
         "test.json /objects/0/components/0/useGravity: expected a boolean, got \"yes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(Load(c.text, &error));
        EXPECT_EQ(error, c.message);
        // Checked after every row, as the rows share one world.
        EXPECT_EQ(world.ColliderCount(), 0);
    }
}
