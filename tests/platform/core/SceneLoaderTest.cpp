// Scene data: a good scene with templates, references and overrides, and a table of bad
// scenes, each refused with its one message before anything is created.
#include "CoreTestTypes.h"

#include "platform/core/Assets.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/SceneLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Platform;
using CoreTest::Log;
using CoreTest::Recorder;

namespace {

// The asset root and the layer table are reached through static calls and so shared by the whole
// test program. The fixture points the root at a folder of its own and puts both back afterwards,
// or later tests would see this one's files and layers.
class SceneData : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so tests run in parallel processes do not
        // delete each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("tt-scenes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that broke off before TearDown may have left this folder behind, and its old
        // scenes would be found by the loader.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        keepRoot = Assets::Root();
        Assets::SetRoot(dir);
        // The root's Recorder refers to the Recorder on the child with id "lid", a reference
        // within the template that every copy has to resolve to its own child. The type is written
        // once with its namespace and once without; both forms are accepted.
        Write("templates/Crate.json",
              R"({"name": "Crate", "root": {"id": "root", "name": "Crate", "tag": "Box",
            "components": [{"type": "CoreTest::Recorder", "label": "crate", "other": "@lid:Recorder"}],
            "children": [{"id": "lid", "name": "Lid", "components": [{"type": "Recorder", "label": "lid"}]}]}})");
        // Loop and Loop2 contain each other, so a loader that expanded them without noticing the
        // cycle would not come to an end.
        Write("templates/Loop.json", R"({"name": "Loop", "root": {"children": [{"template": "Loop2"}]}})");
        Write("templates/Loop2.json", R"({"name": "Loop2", "root": {"children": [{"template": "Loop"}]}})");
    }
    void TearDown() override {
        // The root goes back first, so that it does not name a folder that has been deleted.
        Assets::SetRoot(keepRoot);
        std::filesystem::remove_all(dir);
        Layers::Reset();
    }
    // The temporary stream closes at the end of the statement, so the text is fully on disk before
    // a loader opens the file.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }

    std::filesystem::path dir, keepRoot;
};

} // namespace

TEST_F(SceneData, LoadsObjectsTemplatesReferencesAndOverrides) {
    // Object "a" refers to "b", which comes later in the list, so references can be resolved only
    // once all objects are known. In "set", a key such as "Recorder.label" reaches the template's
    // root, and "Lid:Recorder.counter" reaches its child Lid.
    Write("scenes/Good.json", R"({
      "scene": "Good",
      "settings": {"fixedDeltaTime": 0.025, "layers": ["Default", "Ground", "Floor"]},
      "objects": [
        {"id": "a", "name": "A", "layer": "Floor", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Recorder", "label": "a", "counter": 3, "other": "@b/Lid:Recorder",
                         "target": "template:Crate", "values": [4, 5]}]},
        {"id": "b", "template": "Crate", "position": [0, 0, 9],
         "set": {"Recorder.label": "b", "Lid:Recorder.counter": 7}},
        {"id": "c", "template": "Crate", "active": false}
      ]})");
    Engine engine;
    // The log is shared between tests, so entries from earlier ones would spoil the exact
    // comparison below.
    Log().clear();
    ASSERT_TRUE(engine.LoadSceneNow("Good")) << engine.lastLoadError();
    EXPECT_EQ(engine.sceneName(), "Good");
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.025f);
    GameObject* a = engine.scene().Find("A");
    ASSERT_NE(a, nullptr);
    // A layer's number is its place in the settings list: Default 0, Ground 1, Floor 2.
    EXPECT_EQ(a->layer(), 2);
    EXPECT_TRUE(a->transform().position() == Vec3(1, 2, 3));
    auto* ar = a->GetComponent<Recorder>();
    EXPECT_EQ(ar->counter, 3);
    EXPECT_EQ(ar->values, (std::vector<int>{4, 5}));
    ASSERT_TRUE(ar->other);
    // The 7 comes from the override on "b" and the label "lid" from the template, so the override
    // changed one field and left the others alone.
    EXPECT_EQ(ar->other->counter, 7);
    EXPECT_EQ(ar->other->label, "lid");
    ASSERT_TRUE(ar->target);
    EXPECT_TRUE(ar->target->dormant()) << "template: names the dormant prototype";
    // Each copy of a template resolves its own internal references.
    auto* crateB = ar->other->gameObject().transform().parent()->gameObject().GetComponent<Recorder>();
    EXPECT_EQ(crateB->label, "b");
    // "a" and the crate "b" must reach the same lid. Had the template's reference been resolved
    // once for all copies, "b" could point into "c" or the prototype.
    EXPECT_EQ(crateB->other.Get(), ar->other.Get());
    EXPECT_EQ(crateB->gameObject().tag, "Box");
    // Wake-up in creation order, once fields are in; the hidden copy sleeps.
    EXPECT_EQ(Log(), (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable", "lid:Awake",
                                               "lid:OnEnable"}));
    // A copy made from the prototype at run time has its own lid.
    GameObject* copy = Instantiate(*ar->target);
    auto* cr = copy->GetComponent<Recorder>();
    // A reference copied unchanged would still lead to the prototype's lid, whose parent is not
    // this copy.
    EXPECT_EQ(cr->other->gameObject().transform().parent(), &copy->transform());
}

TEST_F(SceneData, ReloadDestroysTheOldSceneAndKeepsPersistentObjects) {
    Write("scenes/One.json",
          R"({"objects": [{"name": "Thing", "components": [{"type": "Recorder", "label": "t"}]}]})");
    Engine engine;
    ASSERT_TRUE(engine.LoadSceneNow("One"));
    GameObject* keeper = engine.scene().CreateObject("Keeper");
    keeper->DontDestroyOnLoad();
    // The new scene has a "Thing" as well, so a search by name cannot tell whether the old one
    // went. This reference turns false when the object it was made from is destroyed.
    Ref<GameObject> thing(engine.scene().Find("Thing"));
    // Without this, the search below would find the "t:Awake" of the first load and the order
    // would come out wrong.
    Log().clear();
    engine.ReloadScene();
    engine.Tick(0.01f);
    EXPECT_FALSE(thing);
    EXPECT_NE(engine.scene().Find("Thing"), nullptr);
    EXPECT_NE(engine.scene().Find("Keeper"), nullptr);
    // Old objects go (disable, destroy) before new ones are created.
    const auto& log = Log();
    const auto destroyed = std::find(log.begin(), log.end(), "t:OnDestroy");
    const auto awoken = std::find(log.begin(), log.end(), "t:Awake");
    // Both entries must exist before their places are compared; an end iterator would count as a
    // place after the last entry.
    ASSERT_NE(destroyed, log.end());
    ASSERT_NE(awoken, log.end());
    EXPECT_LT(destroyed - log.begin(), awoken - log.begin());
}

TEST_F(SceneData, BadScenesAreRefusedWithOneMessageAndNothingCreated) {
    struct Case {
        const char* text;
        // A message gives the file, the path to the faulty value inside the JSON, and the fault.
        // In the first case the text is 13 characters long, so the error is at column 14, where
        // the input ends. The cycle case names Loop2.json instead of the scene, because the
        // reference that closes the circle stands there.
        const char* message;
    } cases[] = {
        {R"({"objects": [)", "assets/scenes/Bad.json: malformed JSON at line 1, column 14"},
        {R"([1, 2])",
         "assets/scenes/Bad.json /: expected an object with \"scene\", \"settings\" and \"objects\""},
        {R"({"objects": {}})", "assets/scenes/Bad.json /objects: expected an array of objects, got {}"},
        {R"({"objcts": []})", "assets/scenes/Bad.json /objcts: unknown key \"objcts\" of a scene"},
        {R"({"objects": [{"components": [{"type": "Nope"}]}]})",
         "assets/scenes/Bad.json /objects/0/components/0/type: unknown component type \"Nope\""},
        {R"({"objects": [{"components": [{"type": "Recorder", "cuonter": 1}]}]})",
         "assets/scenes/Bad.json /objects/0/components/0/cuonter: unknown field \"cuonter\" of "
         "CoreTest::Recorder"},
        {R"({"objects": [{"components": [{"type": "Recorder", "counter": "six"}]}]})",
         "assets/scenes/Bad.json /objects/0/components/0/counter: expected an integer in 0..10, got \"six\""},
        {R"({"objects": [{"components": [{"type": "Recorder", "counter": 14}]}]})",
         "assets/scenes/Bad.json /objects/0/components/0/counter: expected an integer in 0..10, got 14"},
        {R"({"objects": [{"components": [{"type": "Quiet", "speed": -1}]}]})",
         "assets/scenes/Bad.json /objects/0/components/0/speed: expected a number in 0..10, got -1"},
        {R"({"objects": [{"components": [{"type": "Recorder", "values": [1, 2.5]}]}]})",
         "assets/scenes/Bad.json /objects/0/components/0/values/1: expected an integer, got 2.5"},
        {R"({"objects": [{"components": [{"type": "Recorder", "other": "@ghost:Recorder"}]}]})",
         "assets/scenes/Bad.json /objects/0/components/0/other: unresolved reference \"@ghost:Recorder\""},
        {R"({"objects": [{"id": "q", "components": [{"type": "Quiet"}, {"type": "Recorder", "other": "@q:Quiet"}]}]})",
         "assets/scenes/Bad.json /objects/0/components/1/other: reference \"@q:Quiet\" names a component of "
         "the wrong "
         "type"},
        {R"({"objects": [{"template": "Missing"}]})", "assets/scenes/Bad.json /objects/0/template: missing "
                                                      "template \"Missing\" (assets/templates/Missing.json)"},
        {R"({"objects": [{"template": "../secrets"}]})",
         "assets/scenes/Bad.json /objects/0/template: expected a template name of letters, digits, '_' or "
         "'-', got "
         "\"../secrets\""},
        {R"({"objects": [{"template": "Loop"}]})",
         "assets/templates/Loop2.json /root/children/0/template: template cycle Loop -> Loop2 -> Loop"},
        {R"({"objects": [{"id": "x"}, {"id": "y"}, {"id": "x"}]})",
         "assets/scenes/Bad.json /objects/2/id: duplicate id \"x\" (first at /objects/0)"},
        {R"({"objects": [{"position": [0, "up", 0]}]})",
         "assets/scenes/Bad.json /objects/0/position: expected an array of 3 numbers, got [0,\"up\",0]"},
        {R"({"objects": [{"layer": "Sky"}]})", "assets/scenes/Bad.json /objects/0/layer: expected a layer "
                                               "name of the scene's settings, got \"Sky\""},
        {R"({"settings": {"layers": ["Default", "Default"]}})",
         "assets/scenes/Bad.json /settings/layers/1: duplicate layer name \"Default\""},
        {R"({"settings": {"fixedDeltaTime": 0}})",
         "assets/scenes/Bad.json /settings/fixedDeltaTime: expected a number in 0.001..0.5, got 0"},
        {R"({"objects": [{"template": "Crate", "set": {"Recorder.nope": 1}}]})",
         "assets/scenes/Bad.json /objects/0/set/Recorder.nope: unknown field \"nope\" of CoreTest::Recorder"},
        {R"({"objects": [{"template": "Crate", "set": {"Hinge:Recorder.counter": 1}}]})",
         "assets/scenes/Bad.json /objects/0/set/Hinge:Recorder.counter: no child \"Hinge\" to set"},
        {R"({"objects": [{"colour": "red"}]})",
         "assets/scenes/Bad.json /objects/0/colour: unknown key \"colour\" of an object"},
    };
    for (const auto& c : cases) {
        Write("scenes/Bad.json", c.text);
        Engine engine;
        // This object stands for the running scene: a load that cleared the scene before checking
        // the new data would lose it.
        GameObject* survivor = engine.scene().CreateObject("survivor");
        Log().clear();
        EXPECT_FALSE(engine.LoadSceneNow("Bad")) << c.text;
        // Searching backwards from position 0 can match only at the start, so the error must begin
        // with the expected message but may go on after it.
        EXPECT_EQ(engine.lastLoadError().rfind(c.message, 0), 0u)
            << "scene: " << c.text << "\n got: " << engine.lastLoadError() << "\nwant: " << c.message;
        // A Recorder logs when it wakes. In the "@ghost" case the component itself is valid and
        // only its reference fails, so an empty log shows that references too are checked before
        // anything is created.
        EXPECT_TRUE(Log().empty()) << "nothing of a refused scene is created";
        EXPECT_EQ(engine.scene().Find("survivor"), survivor) << "the running scene is kept";
    }
}

TEST_F(SceneData, SceneNamesCannotLeaveTheScenesFolder) {
    Engine engine;
    // SetUp has written templates/Crate.json, so the file this name leads to does exist. The load
    // must fail on the name itself, and the next line checks that it was refused for its
    // characters.
    EXPECT_FALSE(engine.LoadSceneNow("../templates/Crate"));
    EXPECT_NE(engine.lastLoadError().find("expected letters, digits"), std::string::npos);
    // This name is well formed, so the load gets as far as looking for the file. The message gives
    // both the assets path and the real one, and its last part holds because this test writes no
    // scene into the folder SetUp made.
    EXPECT_FALSE(engine.LoadSceneNow("Absent"));
    EXPECT_EQ(engine.lastLoadError(), "assets/scenes/Absent.json: no such scene (looked for " +
                                          (Platform::Assets::Root() / "scenes/Absent.json").string() +
                                          "; that folder holds no scenes)");
}

TEST_F(SceneData, OperationsBoundByNameAreCheckedAndCalled) {
    Write("scenes/Ops.json",
          R"({"objects": [{"id": "t", "components": [{"type": "Recorder", "label": "t"}]}]})");
    Engine engine;
    ASSERT_TRUE(engine.LoadSceneNow("Ops"));
    // The object has an id but no name, and it is found by that id.
    auto* r = engine.scene().Find("t")->GetComponent<Recorder>();
    // The result is the number of components that took the call: one Recorder knows "Poke", and an
    // unknown name gives 0 without being an error.
    EXPECT_EQ(SendOperation(r->gameObject(), "Poke"), 1);
    EXPECT_EQ(SendOperation(r->gameObject(), "Missing"), 0);
    EXPECT_EQ(r->counter, 1);
}
