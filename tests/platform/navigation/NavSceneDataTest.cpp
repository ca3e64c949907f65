// Navigation settings and components read from scene data: good data builds a mesh, bad data
// is refused with one exact message.
#include "platform/navigation/NavTestScene.h"

#include <string>

namespace NavTest {
namespace {

using nlohmann::json;

// A scene of one walkable ground object and one area volume; `patch` replaces parts of it.
json SceneText(const json& navigation, const json& source, const json& volume) {
    // The top of the box lies at y 0, and it covers x and z from -10 to 10.
    json ground = {{"type", "Platform::NavMeshSource"},
                   {"shape", "box"},
                   {"size", {20, 1, 20}},
                   {"center", {0, -0.5, 0}},
                   {"role", "walkable"}};
    // A case passes {} for a part it leaves alone, which is a null value and not an object, so the
    // defaults stand. The update replaces whole top-level keys: a new "size" takes the place of
    // all three numbers.
    if (source.is_object())
        ground.update(source);
    json marks = {{"type", "Platform::NavMeshAreaVolume"},
                  {"shape", "cylinder"},
                  {"radius", 3},
                  {"height", 2},
                  {"area", "Outside"}};
    if (volume.is_object())
        marks.update(volume);
    // The order of the objects matters to the expected messages: the ground is /objects/0 and the
    // mark /objects/1, each with its one component at /components/0.
    return {{"scene", "NavData"},
            {"settings", {{"navigation", navigation}}},
            {"objects",
             {{{"id", "ground"}, {"name", "Ground"}, {"components", {ground}}},
              {{"id", "mark"}, {"name", "Mark"}, {"position", {4, 0, 4}}, {"components", {marks}}}}}};
}

// "Outside" must stay in this list, because the default volume names it. Without it each case
// about a source or a volume would carry a second mistake.
json GoodNavigation() {
    return {{"agentRadius", 0.4}, {"agentHeight", 2},  {"agentClimb", 0.4},
            {"cellSize", 0.2},    {"cellHeight", 0.1}, {"areas", {"Outside"}}};
}

TEST(NavSceneData, GoodDataBuildsTheMeshWithItsAreas) {
    NavScene scene;
    Platform::SceneLoader loader(scene.engine);
    // Nothing is built yet at this point. The text is read and checked, and the loader's own
    // message is shown if it is refused.
    ASSERT_TRUE(loader.PrepareText("nav.json", SceneText(GoodNavigation(), {}, {}).dump())) << loader.error();
    loader.ApplySettings();
    // The world needs the settings, with agent sizes and area names, before the objects are made
    // and OnSceneLoaded builds the mesh from them. Calling OnSceneLoaded before Create would leave
    // it no ground to build on.
    scene.world.OnSceneSettings(loader.settings());
    loader.Create();
    scene.world.OnSceneLoaded();
    ASSERT_TRUE(scene.world.HasMesh());
    EXPECT_FLOAT_EQ(scene.world.settings().agentRadius, 0.4f);
    EXPECT_EQ(Platform::NavMesh::AreaFromName("Outside"), 2);
    Platform::NavMeshHit hit;
    // The mark has radius 3 around (4, 4), so this point is its centre, while (-4, -4) is about
    // 11.3 away and keeps the plain walkable area.
    ASSERT_TRUE(Platform::NavMesh::SamplePosition({4, 0, 4}, 0.2f, -1, hit));
    EXPECT_EQ(hit.area, 2);
    ASSERT_TRUE(Platform::NavMesh::SamplePosition({-4, 0, -4}, 0.2f, -1, hit));
    EXPECT_EQ(hit.area, 0);
}

TEST(NavSceneData, BadDataIsRefusedWithOneMessage) {
    // The settings are checked before the components. The cases with bad settings mostly list no
    // areas, so the default volume's "Outside" is unknown there too, yet only the mistake in the
    // settings is reported.
    const struct {
        const char* name;
        // These go to SceneText as they are: navigation is the whole settings part, while source
        // and volume only patch the defaults. The first case can therefore pass a bare 3 as its
        // settings.
        json navigation, source, volume;
        // The message gives the file, the JSON pointer to the offending value, what was expected
        // and what was found. A long value is cut: of the fifteen names, one over the limit of 14,
        // the text shows the first fourteen and then dots.
        std::string message;
    } cases[] = {
        {"settings not an object", 3, {}, {}, "nav.json /settings/navigation: expected an object, got 3"},
        {"negative radius",
         {{"agentRadius", -1}},
         {},
         {},
         "nav.json /settings/navigation/agentRadius: expected a number in 0.05..10, got -1"},
        {"height as text",
         {{"agentHeight", "2"}},
         {},
         {},
         "nav.json /settings/navigation/agentHeight: expected a number in 0.1..20, got \"2\""},
        {"negative climb",
         {{"agentClimb", -0.1}},
         {},
         {},
         "nav.json /settings/navigation/agentClimb: expected a number in 0..10, got -0.1"},
        {"zero cell size",
         {{"cellSize", 0}},
         {},
         {},
         "nav.json /settings/navigation/cellSize: expected a number in 0.02..5, got 0"},
        {"tall cells",
         {{"cellHeight", 3}},
         {},
         {},
         "nav.json /settings/navigation/cellHeight: expected a number in 0.01..2, got 3"},
        {"unknown key",
         {{"radius", 1}},
         {},
         {},
         "nav.json /settings/navigation/radius: unknown key \"radius\" of the navigation settings (expected "
         "agentRadius, agentHeight, agentClimb, cellSize, cellHeight or areas)"},
        {"areas not a list",
         {{"areas", "Outside"}},
         {},
         {},
         "nav.json /settings/navigation/areas: expected an array of at most 14 area names, got \"Outside\""},
        {"too many areas",
         {{"areas", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"}}},
         {},
         {},
         "nav.json /settings/navigation/areas: expected an array of at most 14 area names, got "
         "[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\",\"k\",\"l\",\"m\",\"n\",..."},
        {"area not a name",
         {{"areas", {"Outside", 1}}},
         {},
         {},
         "nav.json /settings/navigation/areas/1: expected an area name, got 1"},
        {"duplicate area",
         {{"areas", {"Outside", "Outside"}}},
         {},
         {},
         "nav.json /settings/navigation/areas/1: duplicate area name \"Outside\" (\"Walkable\" and \"Not "
         "Walkable\" are built in)"},
        {"built-in area listed",
         {{"areas", {"Walkable"}}},
         {},
         {},
         "nav.json /settings/navigation/areas/0: duplicate area name \"Walkable\" (\"Walkable\" and \"Not "
         "Walkable\" are built in)"},
        {"unknown shape",
         GoodNavigation(),
         {{"shape", "sphere"}},
         {},
         "nav.json /objects/0/components/0/shape: expected \"box\" or \"cylinder\", got \"sphere\""},
        {"flat box",
         GoodNavigation(),
         {{"size", {20, 0, 20}}},
         {},
         "nav.json /objects/0/components/0/size: expected an array of 3 numbers in 0.01..10000, got "
         "[20,0,20]"},
        {"short size",
         GoodNavigation(),
         {{"size", {20, 1}}},
         {},
         "nav.json /objects/0/components/0/size: expected an array of 3 numbers in 0.01..10000, got [20,1]"},
        {"unknown role",
         GoodNavigation(),
         {{"role", "floor"}},
         {},
         "nav.json /objects/0/components/0/role: expected \"walkable\" or \"obstacle\", got \"floor\""},
        {"zero radius",
         GoodNavigation(),
         {},
         {{"radius", 0}},
         "nav.json /objects/1/components/0/radius: expected a number in 0.01..10000, got 0"},
        {"negative height",
         GoodNavigation(),
         {},
         {{"height", -2}},
         "nav.json /objects/1/components/0/height: expected a number in 0.01..10000, got -2"},
        {"area not in the settings",
         GoodNavigation(),
         {},
         {{"area", "Mud"}},
         "nav.json /objects/1/components/0/area: expected an area name of the scene's navigation settings "
         "(\"Walkable\", \"Not Walkable\", \"Outside\"), got \"Mud\""},
        {"area of a scene without navigation settings",
         json::object(),
         {},
         {},
         "nav.json /objects/1/components/0/area: expected an area name of the scene's navigation settings "
         "(\"Walkable\", \"Not Walkable\"), got \"Outside\""},
        {"area not a string",
         GoodNavigation(),
         {},
         {{"area", 2}},
         "nav.json /objects/1/components/0/area: expected a navigation area name, got 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene and loader for each case keep the settings or the error of one from reaching
        // the next.
        NavScene scene;
        Platform::SceneLoader loader(scene.engine);
        // The scene goes through text, as a file would, so the loader's parsing is part of the
        // test and values are quoted in the message as JSON writes them.
        EXPECT_FALSE(loader.PrepareText("nav.json", SceneText(c.navigation, c.source, c.volume).dump()));
        // The whole text is compared, so a second complaint added after the first would fail the
        // case too.
        EXPECT_EQ(loader.error(), c.message);
    }
}

TEST(NavSceneData, AVolumeWithAnUnknownAreaIsLeftOutOfTheBuild) {
    // Made in code, so no load-time check saw it: the build ignores the volume (and says so).
    NavScene scene;
    scene.Ground(-10, -10, 10, 10);
    // The volume covers the whole ground, so if it were applied under some other index, the sample
    // at the origin would show it.
    scene.AreaBox(-10, -10, 10, 10, "Nowhere");
    // One unusable volume must not cost the scene its mesh. The ground is still built and keeps
    // area 0.
    ASSERT_TRUE(scene.Build());
    Platform::NavMeshHit hit;
    ASSERT_TRUE(Platform::NavMesh::SamplePosition({0, 0, 0}, 0.2f, -1, hit));
    EXPECT_EQ(hit.area, 0);
}

} // namespace
} // namespace NavTest
