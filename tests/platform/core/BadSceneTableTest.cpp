// Bad scene files on disk (tests/data/bad_scenes/assets): each is refused by the real program with
// exactly its one-line message and a non-zero exit, and, loaded in-process with every engine module
// present, is refused with the same message before anything of it exists.
#include "ProgramRun.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Both the program (through --assets) and the in-process test read this folder in place of the
// game's own assets. Its scenes subfolder may hold nothing but bad scenes, since each entry there
// must have a row in the table.
const fs::path kAssets = fs::path(TT_SOURCE_DIR) / "tests/data/bad_scenes/assets";
const fs::path kProgram = fs::path(TT_BINARY_DIR) / "src/towertint";

// Builds the long path of the DeepChildrenWithinBound row. Each child level adds an array and an
// object, so 120 levels are 240 deep, and with the root object, the objects list and its first
// object 243. That stays under the parser's bound of 256, so the scene gets as far as its unknown
// layer.
std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// The name is what --scene and LoadSceneNow are given, and for the rows of Table() also the file's
// name without its extension. The message has no newline at its end, because lastLoadError() has
// none; the tests of the program's stderr add it.
struct BadScene {
    std::string name;
    std::string message;
};

// One row a file of the scenes folder; the message is the whole of what the program prints.
std::vector<BadScene> Table() {
    // A row is named after the scene even where the message points elsewhere: loading
    // MissingNestedTemplate fails inside assets/templates/HasMissingChild.json, and it is that
    // file and the place in it that the message names. Messages are compared whole, so wording,
    // number format (1e+20, 1.0), escaped newlines and the cut after a long value ("...") are all
    // part of what is expected. The order of the rows does not matter.
    return {
        {"AbsolutePathTemplate", "assets/scenes/AbsolutePathTemplate.json /objects/0/template: expected a "
                                 "template name of letters, digits, '_' or '-', got \"/etc/passwd\""},
        {"ActiveText", "assets/scenes/ActiveText.json /objects/0/active: expected a boolean, got \"false\""},
        {"ChildrenObject", "assets/scenes/ChildrenObject.json /objects/0/children: expected an array of "
                           "objects, got {\"name\":\"B\"}"},
        {"ColliderSizeNegative", "assets/scenes/ColliderSizeNegative.json /objects/0/components/0/size: "
                                 "expected an array of 3 numbers in 0.001..10000, got [1,-1,1]"},
        {"ColourChannelAboveOne", "assets/scenes/ColourChannelAboveOne.json /objects/0/components/0/color: "
                                  "expected an array of 3 or 4 numbers in 0..1, got [1.2,0,0]"},
        {"ComponentAsText", "assets/scenes/ComponentAsText.json /objects/0/components/0: expected a "
                            "component object, got \"Rigidbody\""},
        {"ComponentEnabledText", "assets/scenes/ComponentEnabledText.json /objects/0/components/0/enabled: "
                                 "expected a boolean, got \"no\""},
        {"ComponentWithoutType", "assets/scenes/ComponentWithoutType.json /objects/0/components/0/type: "
                                 "expected a component type name"},
        {"DeepArrayValue", "assets/scenes/DeepArrayValue.json: malformed JSON at line 1, column 293: nested "
                           "more than 256 levels deep"},
        {"DeepChildren", "assets/scenes/DeepChildren.json: malformed JSON at line 384, column 513: nested "
                         "more than 256 levels deep"},
        {"DeepChildrenWithinBound",
         "assets/scenes/DeepChildrenWithinBound.json /objects/0" + Repeat("/children/0", 120) +
             "/layer: expected a layer name of the scene's settings, got \"Nowhere\""},
        {"DeepSettingsValue", "assets/scenes/DeepSettingsValue.json: malformed JSON at line 1, column 1574: "
                              "nested more than 256 levels deep"},
        {"DuplicateIdNested", "assets/scenes/DuplicateIdNested.json /objects/0/children/1/id: duplicate id "
                              "\"a\" (first at /objects/0)"},
        {"EmptyFile", "assets/scenes/EmptyFile.json: malformed JSON at line 1, column 1: syntax error while "
                      "parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"EmptyId", "assets/scenes/EmptyId.json /objects/0/id: expected a non-empty string, got \"\""},
        {"FixedDeltaText", "assets/scenes/FixedDeltaText.json /settings/fixedDeltaTime: expected a number in "
                           "0.001..0.5, got \"0.02\""},
        {"FixedDeltaTooLong", "assets/scenes/FixedDeltaTooLong.json /settings/fixedDeltaTime: expected a "
                              "number in 0.001..0.5, got 0.75"},
        {"GravityNaNText", "assets/scenes/GravityNaNText.json /settings/gravity: expected an array of 3 "
                           "numbers, got [0,\"NaN\",0]"},
        {"GravityText",
         "assets/scenes/GravityText.json /settings/gravity: expected an array of 3 numbers, got \"down\""},
        {"GravityTwoNumbers", "assets/scenes/GravityTwoNumbers.json /settings/gravity: expected an array of "
                              "3 numbers, got [0,-9.81]"},
        {"HugeExponent", "assets/scenes/HugeExponent.json: malformed JSON: number overflow parsing '1e400'"},
        {"HugeInteger", "assets/scenes/HugeInteger.json /objects/0/components/0/fontSize: expected a number "
                        "in 1..1000, got 1e+20"},
        {"IgnoreCollisionsObject", "assets/scenes/IgnoreCollisionsObject.json /settings/ignoreCollisions: "
                                   "expected an array of layer name pairs, got {\"Default\":\"Default\"}"},
        {"IgnoreCollisionsTriple",
         "assets/scenes/IgnoreCollisionsTriple.json /settings/ignoreCollisions/0: expected a pair of layer "
         "names, got [\"Default\",\"Default\",\"Default\"]"},
        {"IgnoreCollisionsUnknownLayer",
         "assets/scenes/IgnoreCollisionsUnknownLayer.json /settings/ignoreCollisions/0/1: expected a layer "
         "name of the scene's settings, got \"Ghost\""},
        {"IntegerWrittenAsFloat", "assets/scenes/IntegerWrittenAsFloat.json "
                                  "/objects/0/components/0/direction: expected an integer in 0..2, got 1.0"},
        {"InvalidUtf8Name",
         "assets/scenes/InvalidUtf8Name.json: malformed JSON at line 1, column 24: syntax error while "
         "parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\377'"},
        {"KeyWithNewline",
         "assets/scenes/KeyWithNewline.json /objects/0/na\\nme: unknown key \"na\\nme\" of an object"},
        {"KeywordsNotStrings", "assets/scenes/KeywordsNotStrings.json /objects/0/components/0/keywords/1: "
                               "expected a string, got 3"},
        {"LayerNameEmpty",
         "assets/scenes/LayerNameEmpty.json /settings/layers/1: expected a layer name, got \"\""},
        {"LayerNameNumber",
         "assets/scenes/LayerNameNumber.json /settings/layers/1: expected a layer name, got 5"},
        {"LayersEmpty",
         "assets/scenes/LayersEmpty.json /settings/layers: expected an array of 1 to 32 layer names, got []"},
        {"LayersTooMany",
         "assets/scenes/LayersTooMany.json /settings/layers: expected an array of 1 to 32 layer names, got "
         "[\"L0\",\"L1\",\"L2\",\"L3\",\"L4\",\"L5\",\"L6\",\"L7\",\"L8\",\"L9\",\"L10\",..."},
        {"MassNaNText", "assets/scenes/MassNaNText.json /objects/0/components/0/mass: expected a number in "
                        "0.0001..1e+06, got \"NaN\""},
        {"MassTooSmall", "assets/scenes/MassTooSmall.json /objects/0/components/0/mass: expected a number in "
                         "0.0001..1e+06, got 0"},
        {"MissingNestedTemplate", "assets/templates/HasMissingChild.json /root/children/0/template: missing "
                                  "template \"Nowhere\" (assets/templates/Nowhere.json)"},
        {"NaNLiteral",
         "assets/scenes/NaNLiteral.json: malformed JSON at line 1, column 41: syntax error while "
         "parsing value - invalid literal; last read: '\"position\": [N'"},
        {"InfinityLiteral",
         "assets/scenes/InfinityLiteral.json: malformed JSON at line 1, column 73: syntax error "
         "while parsing value - invalid literal; last read: '\"mass\": I'"},
        {"NavigationAreaNumber", "assets/scenes/NavigationAreaNumber.json /settings/navigation/areas/1: "
                                 "expected an area name, got 3"},
        {"NavigationBuiltInArea",
         "assets/scenes/NavigationBuiltInArea.json /settings/navigation/areas/0: duplicate area name "
         "\"Walkable\" (\"Walkable\" and \"Not Walkable\" are built in)"},
        {"NavigationNotObject",
         "assets/scenes/NavigationNotObject.json /settings/navigation: expected an object, got true"},
        {"NavigationRadiusTooBig", "assets/scenes/NavigationRadiusTooBig.json "
                                   "/settings/navigation/agentRadius: expected a number in 0.05..10, got 50"},
        {"NavigationUnknownKey", "assets/scenes/NavigationUnknownKey.json /settings/navigation/agentRadus: "
                                 "unknown key \"agentRadus\" of the navigation settings (expected "
                                 "agentRadius, agentHeight, agentClimb, cellSize, cellHeight or areas)"},
        {"NotAnObject",
         "assets/scenes/NotAnObject.json /: expected an object with \"scene\", \"settings\" and \"objects\""},
        {"ObjectLayerIndex", "assets/scenes/ObjectLayerIndex.json /objects/0/layer: expected a layer name of "
                             "the scene's settings, got 0"},
        {"ObjectsNull", "assets/scenes/ObjectsNull.json /objects: expected an array of objects, got null"},
        {"OnlyWhitespace",
         "assets/scenes/OnlyWhitespace.json: malformed JSON at line 4, column 1: syntax error while parsing "
         "value - unexpected end of input; expected '[', '{', or a literal"},
        {"OperationWithoutName",
         "assets/scenes/OperationWithoutName.json /objects/0/components/0/onClick/0: expected {\"target\": "
         "\"@id:Type\", \"operation\": \"Name\"}, got {\"target\":\"@go:Button\"}"},
        {"PathLikeTemplate", "assets/scenes/PathLikeTemplate.json /objects/0/template: expected a template "
                             "name of letters, digits, '_' or '-', got \"sub/Box\""},
        {"PositionBeyondFloat", "assets/scenes/PositionBeyondFloat.json /objects/0/position: expected an "
                                "array of 3 numbers, got [1e+39,0,0]"},
        {"QueriesHitTriggersNumber", "assets/scenes/QueriesHitTriggersNumber.json "
                                     "/settings/queriesHitTriggers: expected a boolean, got 1"},
        {"ReferenceToMissingChild",
         "assets/scenes/ReferenceToMissingChild.json /objects/1/components/0/textComponent: unresolved "
         "reference \"@card/Lable:Text\""},
        {"ReferenceToScenePrototypeOutside",
         "assets/scenes/ReferenceToScenePrototypeOutside.json /objects/0/components/0/textComponent: "
         "unresolved reference \"template:../Crate:Text\""},
        {"ReferenceToWrongType",
         "assets/scenes/ReferenceToWrongType.json /objects/1/components/0/textComponent: reference "
         "\"@label:Image\" names a component of the wrong type"},
        {"ReferenceWithoutAt", "assets/scenes/ReferenceWithoutAt.json /objects/1/components/0/textComponent: "
                               "unresolved reference \"label:Text\""},
        {"RotationTwoAngles", "assets/scenes/RotationTwoAngles.json /objects/0/rotation: expected an array "
                              "of 3 Euler angles in degrees, got [0,90]"},
        {"ScaleNaNText", "assets/scenes/ScaleNaNText.json /objects/0/scale: expected an array of 3 numbers, "
                         "got [\"NaN\",1,1]"},
        {"SceneNameNumber", "assets/scenes/SceneNameNumber.json /scene: expected a string, got 7"},
        {"SetArray", "assets/scenes/SetArray.json /objects/0/set: expected an object of \"Type.field\" keys, "
                     "got [[\"Rigidbody.mass\",2]]"},
        {"SetEnabledNumber", "assets/scenes/SetEnabledNumber.json /objects/0/set/Lid:BoxCollider.enabled: "
                             "expected a boolean, got 0"},
        {"SetKeyEmptyField", "assets/scenes/SetKeyEmptyField.json /objects/0/set/Rigidbody.: expected a key "
                             "\"Type.field\" or \"Child/Path:Type.field\""},
        {"SetKeyWithoutDot", "assets/scenes/SetKeyWithoutDot.json /objects/0/set/Rigidbody: expected a key "
                             "\"Type.field\" or \"Child/Path:Type.field\""},
        {"SetMissingComponent",
         "assets/scenes/SetMissingComponent.json /objects/0/set/Text.text: no component \"Text\" to set"},
        {"SetValueOutOfRange", "assets/scenes/SetValueOutOfRange.json /objects/0/set/Rigidbody.mass: "
                               "expected a number in 0.0001..1e+06, got -5"},
        {"SettingsArray", "assets/scenes/SettingsArray.json /settings: expected an object, got []"},
        {"TemplateArray",
         "assets/templates/ArrayTemplate.json /: expected an object with \"name\" and \"root\""},
        {"TemplateCycleSelf",
         "assets/templates/SelfLoop.json /root/children/0/template: template cycle SelfLoop -> SelfLoop"},
        {"TemplateCycleThree", "assets/templates/CycleC.json /root/children/0/template: template cycle "
                               "CycleA -> CycleB -> CycleC -> CycleA"},
        {"TemplateDuplicateId",
         "assets/templates/TwinIds.json /root/children/0/id: duplicate id \"twin\" (first at /root)"},
        {"TemplateLayerUnknown", "assets/templates/OnRoofLayer.json /root/layer: expected a layer name of "
                                 "the scene's settings, got \"Roof\""},
        {"TemplateMalformed", "assets/templates/BrokenJson.json: malformed JSON at line 1, column 45: syntax "
                              "error while parsing object key - unexpected '}'; expected string literal"},
        {"TemplateNameMismatch",
         "assets/templates/WrongName.json /name: expected \"WrongName\", got \"RightName\""},
        {"TemplateNumber",
         "assets/scenes/TemplateNumber.json /objects/0/template: expected a template name, got 12"},
        {"TemplateTopLevelComponents",
         "assets/templates/StrayComponents.json /components: unknown key \"components\" of a template"},
        {"SettingsUnknownKey",
         "assets/scenes/SettingsUnknownKey.json /settings/gravty: unknown key \"gravty\" of the scene "
         "settings "
         "(expected fixedDeltaTime, gravity, ignoreCollisions, layers, navigation or queriesHitTriggers)"},
        {"TrailingComma", "assets/scenes/TrailingComma.json: malformed JSON at line 3, column 1: syntax "
                          "error while parsing value - unexpected ']'; expected '[', '{', or a literal"},
        {"TwoDocuments", "assets/scenes/TwoDocuments.json: malformed JSON at line 2, column 1: syntax error "
                         "while parsing value - unexpected '{'; expected end of input"},
        {"UnknownComponentCase", "assets/scenes/UnknownComponentCase.json /objects/0/components/0/type: "
                                 "unknown component type \"Platform::RigidBody\""},
        {"UnknownFieldOfCollider",
         "assets/scenes/UnknownFieldOfCollider.json /objects/0/components/0/extent: unknown field \"extent\" "
         "of Platform::BoxCollider"},
        {"UnknownOperation",
         "assets/scenes/UnknownOperation.json /objects/0/components/0/onClick/0/operation: unknown operation "
         "\"Explode\" on \"@go:Button\""},
        {"UnresolvedTextReference",
         "assets/scenes/UnresolvedTextReference.json /objects/0/components/0/textComponent: unresolved "
         "reference \"@nobody:Text\""},
    };
}

// Binary mode keeps the bytes as they were written, such as the lone 0xFF byte in the
// InvalidUtf8Name message. A file that cannot be opened reads as an empty string, which then fails
// the comparison with the expected message.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One started program. The pid stays -1 until Start sets it, and status is the raw value from
// waitpid, to be read only through the W... macros. The stderr file is complete only once the
// program has been waited for.
struct ProgramRun {
    pid_t pid = -1;
    fs::path errFile;
    int status = 0;
};

// Starts `towertint --headless --frames 1 --assets <dir> --scene <name>`, stderr into a file.
ProgramRun Start(const BadScene& row, const fs::path& folder, const std::string& errName) {
    ProgramRun run;
    // The file is named by errName and not by the scene, because the last test runs scene names
    // that hold slashes, are empty or contain a newline.
    run.errFile = folder / (errName + ".stderr");
    // The settings path lies in the scratch folder too, so the runs are pointed at a file of the
    // test's own. The pid is passed on unchecked: callers must see that it is above 0 before they
    // wait, as waitpid takes -1 and 0 to mean other children than this one.
    run.pid =
        TestSupport::StartProgram({"--headless", "--frames", "1", "--assets", kAssets.string(), "--scene",
                                   row.name, "--settings", (folder / "settings.json").string()},
                                  run.errFile);
    return run;
}

// dir_ comes from the base class and receives the stderr files and the settings path; the scenes
// themselves are read from kAssets in the source tree.
class BadSceneFiles : public TestSupport::ScratchAssetsTest {
protected:
    BadSceneFiles() : ScratchAssetsTest("tt-bad-scenes-") {}
};

} // namespace

// Checks the table against the folder in both directions, so neither a new file without a row nor
// a row whose file has gone can pass unnoticed. Adding a bad scene therefore means adding both.
TEST_F(BadSceneFiles, TableHasARowForEveryFileAndEnoughRows) {
    std::set<std::string> files;
    // stem() drops the extension, turning ActiveText.json into the row name ActiveText. The
    // iterator does not go into subfolders, so a folder here would count as one more name.
    for (const auto& entry : fs::directory_iterator(kAssets / "scenes"))
        files.insert(entry.path().stem().string());
    std::set<std::string> rows;
    // insert reports false for a name already present. Without this check a doubled row would
    // vanish in the set and the comparison below would still hold.
    for (const BadScene& row : Table())
        EXPECT_TRUE(rows.insert(row.name).second) << "two rows for " << row.name;
    EXPECT_EQ(files, rows);
    // Two empty sets are equal as well, so a lower bound keeps an emptied folder and table from
    // passing.
    EXPECT_GE(rows.size(), 30u);
}

// Runs the built program once a row, in batches: start up to eight, wait for all of them, then
// check each exit status and stderr. The rows do not depend on each other, because each run writes
// to a stderr file named after its row.
TEST_F(BadSceneFiles, ProgramExitsNonZeroWithTheOneLineMessage) {
    // The test does not build the program, so its absence ends the test here with a hint instead
    // of failing row by row.
    ASSERT_TRUE(fs::exists(kProgram)) << "build the towertint target first: " << kProgram;
    std::vector<BadScene> table = Table();
    // A few programs at a time.
    constexpr std::size_t kAtOnce = 8;
    // Steps through the table by whole batches, and std::min shortens the last one: 20 rows would
    // run as 0 to 7, 8 to 15 and 16 to 19.
    for (std::size_t first = 0; first < table.size(); first += kAtOnce) {
        // Made anew for each batch and filled in table order, so runs[k] belongs to table[first +
        // k]. The check loop relies on that.
        std::vector<ProgramRun> runs;
        for (std::size_t i = first; i < std::min(table.size(), first + kAtOnce); ++i)
            runs.push_back(Start(table[i], dir_, table[i].name));
        // The whole batch is waited for before anything is checked. A failed ASSERT in the check
        // loop leaves the test at once, and by then no program of this batch is still running or
        // left uncollected.
        for (ProgramRun& run : runs) {
            // A pid of -1 would make waitpid collect whichever child ends first, and the statuses
            // would be matched to the wrong rows.
            ASSERT_GT(run.pid, 0);
            // The 0 means no options: the call blocks until this program ends, with no time limit
            // of its own.
            ASSERT_EQ(waitpid(run.pid, &run.status, 0), run.pid);
        }
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const BadScene& row = table[first + k];
            SCOPED_TRACE(row.name);
            const ProgramRun& run = runs[k];
            // An exit code exists only if the program ended by exiting, so this must hold before
            // WEXITSTATUS is used. A crash while reading a bad file ends in a signal and is caught
            // here, with the signal's number in the message.
            ASSERT_TRUE(WIFEXITED(run.status)) << "the program did not exit by itself (signal "
                                               << (WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0) << ")";
            EXPECT_NE(WEXITSTATUS(run.status), 0);
            // Codes from 120 up are taken as a failed start and not as a refusal; a shell, for
            // instance, uses 127 for a command not found. Without this line such a code would
            // satisfy the non-zero check above.
            EXPECT_LT(WEXITSTATUS(run.status), 120) << "the program could not be started";
            // Equality over the whole file: a second line, a log message or a missing newline
            // fails the row just as a wrong message does.
            EXPECT_EQ(ReadFile(run.errFile), row.message + "\n");
        }
    }
}

// Loads every bad scene into one engine that already has an object, and after each refusal checks
// that nothing has changed. As the engine is shared by all rows, something left behind by one row
// would also show in the counts of the rows after it.
TEST_F(BadSceneFiles, RefusedInProcessBeforeAnythingIsCreated) {
    // Has to come before the first load, so that scene names resolve to the same files the program
    // is given through --assets.
    Platform::Assets::SetRoot(kAssets);
    Platform::Engine engine;
    // The engine is handed the modules by reference while this local keeps them. Locals are
    // destroyed in reverse order, so the modules go before the engine and must be removed from it
    // at the end of the test.
    auto modules = Platform::ModuleRegistry::CreateAll({.headless = true});
    for (auto& m : modules)
        engine.AddModule(*m);
    // Stands for a running scene. It is given no component, which lets the checks below expect
    // exactly one object and a component count of 0.
    Platform::GameObject* survivor = engine.scene().CreateObject("Survivor");
    // Kept as a copy taken before any load, to compare with after each row; a scene's settings can
    // name layers, so a load that applied them too early would show here.
    const std::string layerName = Platform::Layers::LayerToName(0);
    for (const BadScene& row : Table()) {
        SCOPED_TRACE(row.name);
        // Loads within the call and reports the outcome, so the checks below see the state right
        // after the refusal, without a Tick in between.
        EXPECT_FALSE(engine.LoadSceneNow(row.name));
        EXPECT_EQ(engine.lastLoadError(), row.message);
        EXPECT_EQ(engine.scene().ObjectCount(), 1u) << "only the running scene's object exists";
        // Rows whose fault lies in the second object or in a later component would leave
        // components behind if objects were built while the file was still being checked.
        EXPECT_EQ(engine.scene().ComponentCount(), 0u);
        // Compares the pointer and not just the name, so an object destroyed and made again under
        // the same name is not meant to pass.
        EXPECT_EQ(engine.scene().Find("Survivor"), survivor);
        // No scene has been loaded with success in this engine, so the name stays empty; a refused
        // scene must not leave its own.
        EXPECT_EQ(engine.sceneName(), "");
        EXPECT_EQ(Platform::Layers::LayerToName(0), layerName) << "the running scene keeps its layers";
        // -1 is the answer for a name that no layer has, so a refused scene must not have brought
        // in a layer of this name.
        EXPECT_EQ(Platform::Layers::NameToLayer("Ammo"), -1);
        // Runs a step with all modules present after each refusal, so that a module still holding
        // something of the refused scene meets it here, under this row's trace, and not many rows
        // later.
        engine.Tick(0.02f);
    }
    // The objects go first, while the modules are still attached to the engine, and only then are
    // the modules taken out.
    engine.scene().DestroyEverything();
    for (auto& m : modules)
        engine.RemoveModule(*m);
}

// Covers the check of the name itself, which is separate from the check of a file: these messages
// start with "scene name" and give no path or place in a file. Every case must fail with a message
// of one line.
TEST_F(BadSceneFiles, SceneNamesThatAreNotPlainNamesAreRefused) {
    ASSERT_TRUE(fs::exists(kProgram)) << "build the towertint target first: " << kProgram;
    // Reuses BadScene, though these names belong to no row of Table(). ActiveText is a real file
    // of the folder, so "sub/ActiveText" and "ActiveText.json" show that the form of the name is
    // refused, whatever lies near it. The newline comes back escaped, which keeps the message on
    // one line. The 65 letters are all allowed characters, so that case can only be refused for
    // its length, yet it gets the same wording.
    const std::vector<BadScene> names = {
        {"../templates/Box", "scene name \"../templates/Box\": expected letters, digits, '_' or '-'"},
        {"sub/ActiveText", "scene name \"sub/ActiveText\": expected letters, digits, '_' or '-'"},
        {"ActiveText.json", "scene name \"ActiveText.json\": expected letters, digits, '_' or '-'"},
        {"/etc/passwd", "scene name \"/etc/passwd\": expected letters, digits, '_' or '-'"},
        {"..", "scene name \"..\": expected letters, digits, '_' or '-'"},
        {"", "scene name \"\": expected letters, digits, '_' or '-'"},
        {"two words", "scene name \"two words\": expected letters, digits, '_' or '-'"},
        {"line\nbreak", "scene name \"line\\nbreak\": expected letters, digits, '_' or '-'"},
        {std::string(65, 'A'),
         "scene name \"" + std::string(65, 'A') + "\": expected letters, digits, '_' or '-'"},
    };
    // One program at a time, unlike the table test: with so few names each run is started, waited
    // for and checked before the next.
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].name);
        // The stderr files are called name0, name1 and so on by index, since several of these
        // names could not serve as a file name.
        ProgramRun run = Start(names[i], dir_, "name" + std::to_string(i));
        ASSERT_GT(run.pid, 0);
        ASSERT_EQ(waitpid(run.pid, &run.status, 0), run.pid);
        // Reading the exit code below is valid only after a normal exit, so a run ended by a
        // signal stops the test here.
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_NE(WEXITSTATUS(run.status), 0);
        EXPECT_EQ(ReadFile(run.errFile), names[i].message + "\n");
    }
}
