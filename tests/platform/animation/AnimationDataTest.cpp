// Clip and controller data: key sampling, and one clear message for bad data, also when a scene
// names a bad controller.
#include "AnimTestSupport.h"

#include "platform/core/SceneLoader.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform;

TEST(AnimationData, TrackSampling) {
    AnimationLibrary::Clear();
    std::string error;
    // Tracks A, B and C share their keys and differ only in interpolation. The keys cover 0.5 to
    // 1.5 of a clip of length 2, which leaves room to sample before the first and after the last.
    // D gives its turn as three Euler angles in degrees and E as a four-number quaternion; both
    // describe 90 degrees about Y.
    ASSERT_TRUE(AnimationLibrary::AddClipText("SampleClip", R"({"length": 2, "tracks": [
        {"bone": "A", "property": "position", "keys": [[0.5, 0, 0, 0], [1.5, 10, 0, 0]]},
        {"bone": "B", "property": "position", "interpolation": "smooth", "keys": [[0.5, 0, 0, 0], [1.5, 10, 0, 0]]},
        {"bone": "C", "property": "position", "interpolation": "step", "keys": [[0.5, 0, 0, 0], [1.5, 10, 0, 0]]},
        {"bone": "D", "property": "rotation", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]},
        {"bone": "E", "property": "rotation", "keys": [[0, 0, 0, 0, 1], [1, 0, 0.70710678, 0, 0.70710678]]}]})",
                                              &error))
        << error;
    const auto clip = AnimationLibrary::Clip("SampleClip");
    ASSERT_TRUE(clip);
    struct Row {
        int track;
        float t;
        float x;
    };
    // Time 0.75 is a quarter of the way between the keys. Linear gives 10 * 0.25 = 2.5. Smooth
    // gives u * u * (3 - 2u) = 0.0625 * 2.5 = 0.15625, so 1.5625. Both meet at 5 halfway. Step
    // still gives 0 at 1.49 and jumps to 10 exactly at the second key's time.
    const Row rows[] = {
        {0, 0.0f, 0.0f},     {0, 0.75f, 2.5f}, {0, 1.0f, 5.0f}, {0, 2.0f, 10.0f}, // linear, held at both ends
        {1, 0.75f, 1.5625f}, {1, 1.0f, 5.0f},                                     // eased
        {2, 1.49f, 0.0f},    {2, 1.5f, 10.0f},                                    // held until the next key
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "track " << row.track << " t " << row.t);
        EXPECT_NEAR(clip->tracks[static_cast<std::size_t>(row.track)].Sample(row.t)[0], row.x, 1e-4f);
    }
    // Halfway between no turn and 90 degrees is 45, whichever way the keys were written. A sampled
    // rotation holds its four numbers in the order x, y, z, w.
    for (int track : {3, 4}) {
        const PoseValue q = clip->tracks[static_cast<std::size_t>(track)].Sample(0.5f);
        EXPECT_EQ((Quat{q[0], q[1], q[2], q[3]}), Quat::Euler(0, 45, 0)) << "track " << track;
    }
}

// One piece of bad data and the message it must give. The controller flag chooses which loader
// gets the text, and with it the folder named in the file label.
struct BadRow {
    const char* what;
    bool controller;
    const char* text;
    const char* message; // the whole message after the file label
};

TEST(AnimationData, BadDataGivesOneClearMessage) {
    // Each message starts with the path to the faulty value, with array positions counted from 0.
    // For the keys out of order, /tracks/0/keys/1/0 is the first track, its second key, and that
    // key's first number, the time: 0.2 after 0.5. A missing member is named by the path it would
    // have had.
    const BadRow rows[] = {
        {"malformed", false, "{", "/: malformed JSON"},
        {"unknown key", false, R"({"length": 1, "lenght": 2})",
         "/lenght: unknown key \"lenght\" (expected one of description, length, loop, interpolation, tracks, "
         "events)"},
        {"no length", false, "{}", "/length: expected the clip length in seconds (missing)"},
        {"zero length", false, R"({"length": 0})",
         "/length: expected a length in seconds greater than 0, got 0"},
        {"bad property", false,
         R"({"length": 1, "tracks": [{"bone": "A", "property": "colour", "keys": []}]})",
         "/tracks/0/property: expected \"position\", \"rotation\" or \"scale\", got \"colour\""},
        {"keys out of order", false,
         R"({"length": 1, "tracks": [{"bone": "A", "property": "scale", "keys": [[0.5, 1, 1, 1], [0.2, 1, 1, 1]]}]})",
         "/tracks/0/keys/1/0: expected key times in increasing order"},
        {"key after the end", false,
         R"({"length": 1, "tracks": [{"bone": "A", "property": "scale", "keys": [[1.5, 1, 1, 1]]}]})",
         "/tracks/0/keys/0/0: expected a key time within the clip length, got 1.5"},
        {"short key", false,
         R"({"length": 1, "tracks": [{"bone": "A", "property": "position", "keys": [[0, 1]]}]})",
         "/tracks/0/keys/0: expected a key [time, x, y, z], got [0,1]"},
        {"zero quaternion", false,
         R"({"length": 1, "tracks": [{"bone": "A", "property": "rotation", "keys": [[0, 0, 0, 0, 0]]}]})",
         "/tracks/0/keys/0: expected a non-zero quaternion"},
        {"event after the end", false, R"({"length": 1, "events": [{"time": 2, "operation": "Shoot"}]})",
         "/events/0/time: expected an event time within the clip length, got 2"},
        {"event without operation", false, R"({"length": 1, "events": [{"time": 0.5}]})",
         "/events/0/operation: expected an operation name (missing)"},
        {"no layers", true, R"({"parameters": []})", "/layers: expected an array of layers (missing)"},
        {"missing clip", true, R"({"layers": [{"states": [{"name": "S", "clip": "NoSuchClip"}]}]})",
         "/layers/0/states/0/clip: clip \"NoSuchClip\" cannot be used: "
         "assets/animation/clips/NoSuchClip.json: "
         "file not found"},
        {"bad clip inside", true, R"({"layers": [{"states": [{"name": "S", "clip": "BadInside"}]}]})",
         "/layers/0/states/0/clip: clip \"BadInside\" cannot be used: assets/animation/clips/BadInside.json "
         "/length: expected a length in seconds greater than 0, got -1"},
        {"unknown default state", true, R"({"layers": [{"defaultState": "T", "states": [{"name": "S"}]}]})",
         "/layers/0/defaultState: no state named \"T\" in this layer"},
        {"unknown target", true,
         R"({"parameters": [{"name": "Go", "type": "trigger"}], "layers": [{"states": [{"name": "S"}],
             "transitions": [{"from": "S", "to": "T", "conditions": [{"trigger": "Go"}]}]}]})",
         "/layers/0/transitions/0/to: no state named \"T\" in this layer"},
        {"unknown parameter", true,
         R"({"layers": [{"states": [{"name": "S"}], "transitions": [{"from": "any", "to": "S",
             "conditions": [{"trigger": "Shoot"}]}]}]})",
         "/layers/0/transitions/0/conditions/0/trigger: no parameter named \"Shoot\""},
        {"trigger tested as a bool", true,
         R"({"parameters": [{"name": "Go", "type": "trigger"}], "layers": [{"states": [{"name": "S"}],
             "transitions": [{"from": "S", "to": "S", "conditions": [{"bool": "Go", "equals": true}]}]}]})",
         "/layers/0/transitions/0/conditions/0/bool: parameter \"Go\" is not a bool"},
        {"transition that can never be taken apart", true,
         R"({"layers": [{"states": [{"name": "S"}], "transitions": [{"from": "S", "to": "S"}]}]})",
         "/layers/0/transitions/0: a transition needs conditions or an exit time"},
        {"bad parameter type", true, R"({"parameters": [{"name": "x", "type": "float"}], "layers": []})",
         "/parameters/0/type: expected \"bool\" or \"trigger\""},
        {"duplicate parameter", true,
         R"({"parameters": [{"name": "x", "type": "bool"}, {"name": "x", "type": "trigger"}], "layers": []})",
         "/parameters/1/name: duplicate parameter \"x\""},
    };
    for (const BadRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Failures are kept by name and each row reuses the name BadData, so clearing makes a row
        // start without the result of the one before.
        AnimationLibrary::Clear();
        // Registers a clip that fails, for the row whose controller uses it. The lookup from the
        // controller must then repeat this clip's own message, "got -1" included. Clear removes
        // it, so it is added again for each row.
        ASSERT_FALSE(AnimationLibrary::AddClipText("BadInside", R"({"length": -1})"));
        std::string error;
        const bool ok = row.controller ? AnimationLibrary::AddControllerText("BadData", row.text, &error)
                                       : AnimationLibrary::AddClipText("BadData", row.text, &error);
        EXPECT_FALSE(ok);
        const std::string label = row.controller ? "assets/animation/controllers/BadData.json "
                                                 : "assets/animation/clips/BadData.json ";
        // Only the expected part is compared; text after it is not looked at. The label ends in a
        // space, which separates the file from the path. An error shorter than expected simply
        // compares unequal.
        EXPECT_EQ(error.substr(0, label.size() + std::string(row.message).size()), label + row.message);
        // The failure is kept: asking again gives the same message without reading anything.
        std::string again;
        // Clips and controllers come back as different types, so each is compared with nullptr
        // first to give both branches a bool.
        const bool found = row.controller ? AnimationLibrary::Controller("BadData", &again) != nullptr
                                          : AnimationLibrary::Clip("BadData", &again) != nullptr;
        EXPECT_FALSE(found);
        // The second answer must be the same text, or a later user of the same bad asset would be
        // told something different from the first.
        EXPECT_EQ(again, error);
    }
}

TEST(AnimationData, MissingFileIsNamed) {
    AnimationLibrary::Clear();
    std::string error;
    // Nothing was registered under this name, so the library looks for the file and names the path
    // it tried.
    EXPECT_FALSE(AnimationLibrary::Clip("NoSuchClip", &error));
    EXPECT_EQ(error, "assets/animation/clips/NoSuchClip.json: file not found");
    // A name containing a path is refused as a name, which is a different message from a missing
    // file, although a controller called Character does exist.
    EXPECT_FALSE(AnimationLibrary::Controller("../Character", &error));
    EXPECT_NE(error.find("not a valid asset name"), std::string::npos);
}

TEST(AnimationData, SceneNamingABadControllerIsRefused) {
    struct Row {
        const char* controller;
        bool accepted;
        const char* message;
    };
    // An empty name is accepted: an animator may have no controller. The refused rows expect a
    // chain of places, first the scene file and the path in it, then the controller's file with
    // its own error. The animator is components/1 because the event log comes before it.
    const Row rows[] = {
        {"Character", true, ""},
        {"", true, ""},
        {"NoSuchController", false,
         "test.json /objects/0/components/1/controller: animation controller \"NoSuchController\" cannot be "
         "used: assets/animation/controllers/NoSuchController.json: file not found"},
        {"BadController", false,
         "test.json /objects/0/components/1/controller: animation controller \"BadController\" cannot be "
         "used: "
         "assets/animation/controllers/BadController.json /layers: expected an array of layers (missing)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.controller);
        AnimationLibrary::Clear();
        // "{}" is a controller without layers. The failure kept under this name is what the
        // scene's check must find when it reaches the animator.
        ASSERT_FALSE(AnimationLibrary::AddControllerText("BadController", "{}"));
        Engine engine;
        SceneLoader loader(engine);
        // The text is cut in two around the controller name. The first piece is made a std::string
        // because two character pointers cannot be joined with +.
        const std::string text =
            std::string(R"({"scene": "T", "objects": [{"id": "c", "name": "C", "components": [
            {"type": "AnimTest::EventLog"},
            {"type": "Platform::Animator", "controller": ")") +
            row.controller + R"("}]}]})";
        // The bad name must already be refused while the scene is being prepared, before
        // ApplySettings or Create is called.
        EXPECT_EQ(loader.PrepareText("test.json", text), row.accepted) << loader.error();
        if (!row.accepted) {
            // Unlike the clip and controller rows above, the whole message has to match here.
            EXPECT_EQ(loader.error(), row.message);
        }
    }
}

TEST(AnimationData, SceneLoadedAnimatorPlaysItsController) {
    AnimationLibrary::Clear();
    Engine engine;
    SceneLoader loader(engine);
    ASSERT_TRUE(
        loader.PrepareText("test.json", R"({"scene": "T", "objects": [{"name": "Floor", "scale": [2, 2, 2],
        "components": [{"type": "AnimTest::EventLog"}, {"type": "Platform::Animator", "controller": "FloorCapture"}]}]})"))
        << loader.error();
    // Settings are applied and objects created only after the text was accepted; the floor can be
    // found in the scene once Create has run.
    loader.ApplySettings();
    loader.Create();
    GameObject* floor = engine.scene().Find("Floor");
    ASSERT_TRUE(floor);
    // Thirty frames are half a second, long enough for this controller's clip to finish. The end
    // must be reported once and the floor must be back at the size given in the scene text.
    AnimTest::Step(engine, 30, 1.0f / 60.0f);
    EXPECT_EQ(floor->GetComponent<AnimTest::EventLog>()->Count("OnAnimEnd"), 1);
    EXPECT_EQ(floor->transform().localScale(), Vec3(2, 2, 2));
}

} // namespace
