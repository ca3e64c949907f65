// Bad game data: scenes that are well-formed JSON with known types and fields, but whose data the
// game cannot serve (a roster out of order, colours too few, templates missing or lacking what
// their users need, counts beyond sane bounds, broken nickname lists), and inputs that would cost
// unbounded time or memory (template chains and fans, deep nesting, huge keys, files that are not
// regular or too big). Each row is refused by the real program with exactly its one-line message
// and exit status 1, and in-process before anything of the scene exists.
#include "ProgramRun.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The shipped lists are copied from the source tree into a row's folder, so a row can damage its
// copy without touching them.
const fs::path kRealNicknames = fs::path(TT_SOURCE_DIR) / "assets/nicknames";

// ---- scene pieces ------------------------------------------------------------------------------

std::string Colours(int opponents) {
    // The comma is put before each entry except the first, and 0 opponents leave an empty array.
    // The player's colours are always present, so n opponents serve contestant indices 0 to n.
    std::string list;
    for (int i = 0; i < opponents; ++i)
        list += std::string(i ? "," : "") + R"({"floorColor": "#ff0000"})";
    return R"({"type": "Libraries::ColorLibrary", "playerColorData": {"floorColor": "#0000ff"},
               "opponentColorData": [)" +
           list + "]}";
}

// The id is what a roster entry such as "@a:Contestant" refers to. It is pasted into the JSON
// unescaped, so it must hold no quotes or backslashes.
std::string Contestant(const std::string& id, int index, const char* type = "Contestant") {
    return R"({"id": ")" + id + R"(", "components": [{"type": "Gameplay::ContestantBase::)" + type +
           R"(", "contestantIndex": )" + std::to_string(index) + "}]}";
}

// A roster object listing `entries` (JSON values), then the contestants.
std::string RosterScene(const std::string& entries, const std::vector<std::string>& contestants,
                        int opponentColours) {
    // The roster is object 0, the libraries object 1, and contestants start at object 2. The
    // expected messages quote these indices in their paths, so changing the order here breaks
    // them.
    std::string objects =
        R"({"id": "roster", "components": [{"type": "Gameplay::ContestantBase::ContestantManager",
                              "contestans": [)" +
        entries + "]}]}";
    objects += R"(, {"id": "libraries", "components": [)" + Colours(opponentColours) + "]}";
    for (const std::string& c : contestants)
        objects += ", " + c;
    return R"({"scene": "Bad", "objects": [)" + objects + "]}";
}

// Takes one component or several separated by commas; the first is found at
// /objects/0/components/0, the path that many rows expect.
std::string OneObject(const std::string& components) {
    return R"({"objects": [{"id": "thing", "components": [)" + components + "]}]}";
}

// Has no components at all, so it lacks whichever one a registry field requires while still being
// a template that loads.
const std::string kPlainTemplate = R"({"name": "Plain", "root": {"name": "Plain"}})";

// Reserves the whole length first, since one row asks for a megabyte of brackets.
std::string Repeat(const std::string& part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += part;
    return out;
}

// ---- the table -----------------------------------------------------------------------------------

struct Row {
    // Groups rows for the coverage test, which knows the rules by these exact strings; a new rule
    // should be added to its list too.
    std::string rule;
    // Serves as scene name, scene file name and scratch folder name, and appears in many expected
    // messages, so renaming a row means changing its message as well.
    std::string name;
    // Files of the row's assets folder, by path under it; the scene is scenes/<name>.json.
    std::map<std::string, std::string> files;
    // The full expected text without a line end; the test that runs the program appends the
    // newline itself.
    std::string message;
    // Extra set-up in the assets folder (FIFOs, sparse files, links).
    std::function<void(const fs::path& assets)> prepare;
    // Copy the shipped nickname lists into the folder first.
    bool nicknames = false;
};

std::string Scene(const std::string& name) {
    return "scenes/" + name + ".json";
}

// Builds the rows afresh on each call, including the thousands of small files of the template
// chain, so callers loop over one result instead of calling it per row.
std::vector<Row> Table() {
    std::vector<Row> rows;
    // Returns a pointer into the vector, which the next push_back may invalidate. Callers finish
    // changing a row before they add another.
    auto add = [&](std::string rule, std::string name, std::string scene, std::string message) {
        // The name is copied, not moved, because Scene(name) still needs it later in the same
        // initialiser.
        Row r{std::move(rule), name, {{Scene(name), std::move(scene)}}, std::move(message), nullptr, false};
        rows.push_back(std::move(r));
        return &rows.back();
    };
    // Messages name files from "assets/" on, whatever scratch folder holds them, so the expected
    // text is the same on each run.
    const std::string p = "assets/scenes/";

    // Indices and counts within what the data can serve.
    add("counts", "ContestantBeyondColours",
        R"({"objects": [{"id": "lib", "components": [)" + Colours(1) + "]}, " + Contestant("c", 3) + "]}",
        p + "ContestantBeyondColours.json /objects/1/components/0/contestantIndex: expected a contestant "
            "index "
            "with colours in the scene's ColorLibrary (0..1), got 3");
    // This scene has no ColorLibrary either, yet the range is what gets reported, so the range
    // check comes before the search for colours.
    add("counts", "ContestantIndexNegative",
        OneObject(R"({"type": "Gameplay::ContestantBase::Contestant", "contestantIndex": -1})"),
        p + "ContestantIndexNegative.json /objects/0/components/0/contestantIndex: expected an integer in "
            "0..63, got -1");
    // Three contestants mean two opponents, but one entry is given. Contestant 2 also lacks
    // colours; the expected message is the roster's, placed at the list that is too short.
    add("counts", "ColourListTooShort",
        RosterScene(R"("@a:Contestant", "@b:Contestant", "@c:Contestant")",
                    {Contestant("a", 0), Contestant("b", 1), Contestant("c", 2)}, 1),
        p + "ColourListTooShort.json /objects/1/components/0/opponentColorData: expected at least 2 entries "
            "(one "
            "for each opponent of the roster), got 1");
    // Two opponent entries are enough for three contestants, so the colours pass and the repeated
    // index is what remains. Position 2 must hold index 2 but holds a second 1.
    add("counts", "DuplicateContestantIndex",
        RosterScene(R"("@a:Contestant", "@b:Contestant", "@c:Contestant")",
                    {Contestant("a", 0), Contestant("b", 1), Contestant("c", 1)}, 2),
        p + "DuplicateContestantIndex.json /objects/0/components/0/contestans/2: expected the contestant of "
            "index "
            "2, got contestant 1 (\"c\")");
    // The same contestant is referenced twice rather than two sharing an index; the rule that
    // position equals index catches both cases.
    add("counts", "RosterListsOneTwice",
        RosterScene(R"("@a:Contestant", "@b:Contestant", "@b:Contestant")",
                    {Contestant("a", 0), Contestant("b", 1)}, 2),
        p + "RosterListsOneTwice.json /objects/0/components/0/contestans/2: expected the contestant of index "
            "2, got "
            "contestant 1 (\"b\")");
    // Both positions are wrong, but only the first is reported, in keeping with a single line of
    // output.
    add("counts", "RosterOutOfOrder",
        RosterScene(R"("@b:Contestant", "@a:Contestant")", {Contestant("a", 0), Contestant("b", 1)}, 1),
        p + "RosterOutOfOrder.json /objects/0/components/0/contestans/0: expected the contestant of index 0, "
            "got "
            "contestant 1 (\"b\")");
    add("counts", "StartPaintTooMuch",
        OneObject(R"({"type": "Gameplay::MapBase::PaintAmmoSpawner", "startAmmoPerContestant": 100000000})"),
        p + "StartPaintTooMuch.json /objects/0/components/0/startAmmoPerContestant: expected an integer in "
            "0..1000, "
            "got 100000000");
    add("counts", "LeaderStartPaintNegative",
        OneObject(R"({"type": "Gameplay::RagdollBase::PlayerRagdoll", "startAmmo": -3})"),
        p + "LeaderStartPaintNegative.json /objects/0/components/0/startAmmo: expected an integer in "
            "0..10000, got -3");
    add("counts", "MatchDurationTooLong", OneObject(R"({"type": "GameManager", "gameDuration": 86400})"),
        p + "MatchDurationTooLong.json /objects/0/components/0/gameDuration: expected an integer in 0..3600, "
            "got "
            "86400");
    add("counts", "NeutralCrowdTooBig",
        OneObject(R"({"type": "Gameplay::MapBase::Buildings::RagdollCreator", "neutralRagdollCount": 5000})"),
        p + "NeutralCrowdTooBig.json /objects/0/components/0/neutralRagdollCount: expected an integer in "
            "0..64, got "
            "5000");
    // The message prints the parsed number, not the text of the file, so 1e9 comes back as
    // 1000000000.0.
    add("counts", "BulletFlightForever",
        OneObject(R"({"type": "Gameplay::Shooting::PaintBullet", "maxFlightTime": 1e9})"),
        p + "BulletFlightForever.json /objects/0/components/0/maxFlightTime: expected a number in 0.1..60, "
            "got "
            "1000000000.0");

    // References that must be set are set.
    add("references", "BuildingListGap",
        OneObject(R"({"type": "Gameplay::MapBase::MapManager", "buildings": [null]})"),
        p + "BuildingListGap.json /objects/0/components/0/buildings/0: expected a reference, got null");
    // The field is left out altogether and is reported just like an empty list.
    add("references", "BuildingListEmpty", OneObject(R"({"type": "Gameplay::MapBase::MapManager"})"),
        p + "BuildingListEmpty.json /objects/0/components/0/buildings: expected at least one entry, got []");
    add("references", "RosterGap", RosterScene(R"("@a:Contestant", null)", {Contestant("a", 0)}, 1),
        p + "RosterGap.json /objects/0/components/0/contestans/1: expected a reference, got null");
    // An empty entries string yields "contestans": [], and no contestants or opponent colours are
    // needed to reach this check.
    add("references", "RosterEmpty", RosterScene("", {}, 0),
        p + "RosterEmpty.json /objects/0/components/0/contestans: expected at least one entry, got []");
    add("references", "NoColourRegistry", OneObject(R"({"type": "Gameplay::ContestantBase::Contestant"})"),
        p + "NoColourRegistry.json /objects/0/components/0/contestantIndex: expected a "
            "Libraries::ColorLibrary in "
            "the scene for this contestant's colours, got none");
    // The path ends at the component, not at a field, because the missing thing is a registry
    // elsewhere in the scene.
    add("references", "NoTemplateRegistry",
        OneObject(R"({"type": "Gameplay::MapBase::Buildings::Building"})"),
        p + "NoTemplateRegistry.json /objects/0/components/0: expected a Libraries::PrefabLibrary in the "
            "scene for "
            "its \"flag\" template, got none");
    // The registry exists here, so the path points at its empty field, and the message names the
    // component type that needs it.
    add("references", "FlagTemplateNull",
        OneObject(
            R"({"type": "Libraries::PrefabLibrary", "flag": null}, {"type": "Gameplay::MapBase::Buildings::Building"})"),
        p + "FlagTemplateNull.json /objects/0/components/0/flag: expected a template "
            "(Gameplay::MapBase::Buildings::Building copies it), got null");
    // The library's flag is unset as well, but nothing in this scene copies it; only the template
    // that the RagdollCreator uses is demanded.
    add("references", "NeutralCharacterTemplateMissing",
        OneObject(
            R"({"type": "Libraries::PrefabLibrary"}, {"type": "Gameplay::MapBase::Buildings::RagdollCreator"})"),
        p + "NeutralCharacterTemplateMissing.json /objects/0/components/0/followerRagdoll: expected a "
            "template "
            "(Gameplay::MapBase::Buildings::RagdollCreator copies it), got null");
    // No component here uses the pickup, which shows that a template which is set gets checked for
    // its required component even without a user.
    Row* lacks =
        add("references", "PickupTemplateLacksPickup",
            OneObject(R"({"type": "Libraries::PrefabLibrary", "paintAmmoPrefab": "template:Plain"})"),
            p + "PickupTemplateLacksPickup.json /objects/0/components/0/paintAmmoPrefab: expected a template "
                "with a Gameplay::Shooting::PaintAmmo, got \"Plain\" without one");
    // The template file has to exist, otherwise the load would fail on a missing file instead of
    // the missing component.
    lacks->files["templates/Plain.json"] = kPlainTemplate;
    Row* bullet =
        add("references", "BulletTemplateLacksBullet",
            OneObject(R"({"type": "Libraries::PrefabLibrary", "bullet": "template:Plain"})"),
            p + "BulletTemplateLacksBullet.json /objects/0/components/0/bullet: expected a template with a "
                "Gameplay::Shooting::PaintBullet, got \"Plain\" without one");
    bullet->files["templates/Plain.json"] = kPlainTemplate;

    // Nickname lists beside the scenes, checked when a scene has opponents.
    const std::string opponentScene =
        OneObject(Colours(1) + R"(, {"type": "Gameplay::ContestantBase::Opponent", "contestantIndex": 1})");
    // Breaks one list and leaves the other shipped ones intact. The content is either the literal
    // file text or one of two markers: "<absent>" removes the list, "<fifo>" puts a pipe in its
    // place. The lambdas capture the list name by value because they run long after this call has
    // returned.
    auto nick = [&](std::string name, std::string list, std::string content, std::string message) {
        Row* r = add("nickname lists", std::move(name), opponentScene, std::move(message));
        r->nicknames = true;
        if (content == "<absent>")
            r->prepare = [list](const fs::path& a) { fs::remove(a / ("nicknames/" + list + ".json")); };
        else if (content == "<fifo>")
            r->prepare = [list](const fs::path& a) {
                const fs::path f = a / ("nicknames/" + list + ".json");
                // The shipped copy has to go first, since mkfifo fails when the path already
                // exists.
                fs::remove(f);
                ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
            };
        else
            r->files["nicknames/" + list + ".json"] = content;
    };
    nick("NicknamesMissing", "testNicks", "<absent>",
         "assets/nicknames/testNicks.json /: cannot open the file: it does not exist");
    nick("NicknamesEmpty", "testNicks", "[]", "assets/nicknames/testNicks.json /: the list holds no names");
    // Entries are counted from 0, so the second name is entry 1, both in the path and in the text.
    nick("NicknameEntryEmpty", "cnNicks", R"(["A", ""])",
         "assets/nicknames/cnNicks.json /1: entry 1 is empty");
    nick("NicknameEntryNumber", "thaiNicks", R"(["A", 7])",
         "assets/nicknames/thaiNicks.json /1: entry 1 is a number, not a string");
    // The text is six characters long, so the parser meets the end of input at column 7.
    nick("NicknamesBroken", "hindiNicks", R"(["A", )",
         "assets/nicknames/hindiNicks.json /: not valid JSON ([json.exception.parse_error.101] parse error "
         "at line "
         "1, column 7: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
         "literal)");
    // Opening a pipe for reading normally waits for a writer, so the file type has to be checked
    // first; otherwise the load would hang here.
    nick("NicknamesAFifo", "enNicks", "<fifo>",
         "assets/nicknames/enNicks.json /: cannot open the file: not a regular file (a FIFO)");

    // Template chains and expansion bounded while expanding.
    {
        // Chain0 to Chain31 are 32 levels, and the reference to Chain32 inside Chain31 is the one
        // too many, hence the path in that file.
        Row* r =
            add("bounds", "TemplateChainTooLong", R"({"objects": [{"template": "Chain0"}]})",
                "assets/templates/Chain31.json /root/children/0/template: templates nested more than 32 deep "
                "(Chain0 -> ... -> Chain31 -> Chain32)");
        for (int i = 0; i < 8000; ++i)
            r->files["templates/Chain" + std::to_string(i) + ".json"] =
                R"({"root": {"children": [{"template": "Chain)" + std::to_string(i + 1) + R"("}]}})";
        // Without its last file the chain ends in a missing template. A loader that followed it to
        // the end would report that instead of the depth, so the expected message shows that it
        // stopped at the limit.
        r->files.erase("templates/Chain" + std::to_string(7999) + ".json");
    }
    {
        // Fan0 to Fan8 each hold ten of the next, so ten small files stand for 1 + 10 + ... + 10^9
        // objects, over a billion. The nesting stays well under 32 levels, which leaves the object
        // count as the limit that applies. It is exceeded within the first Fan4, which alone would
        // expand to 111111 objects.
        Row* r =
            add("bounds", "TemplateFanOut", R"({"objects": [{"template": "Fan0"}]})",
                "assets/templates/Fan8.json /root/children/5: the scene expands to more than 100000 objects");
        // Nine entries with a trailing comma and a tenth without, since JSON allows no comma
        // before the closing bracket.
        const std::string ten = Repeat(R"({"template": "FanX"},)", 9) + R"({"template": "FanX"})";
        for (int i = 0; i < 10; ++i) {
            std::string kids = ten;
            // Each pass replaces the first FanX left. The loop ends because the replacement, such
            // as Fan3, no longer contains the searched text.
            for (std::size_t at; (at = kids.find("FanX")) != std::string::npos;)
                kids.replace(at, 4, "Fan" + std::to_string(i + 1));
            r->files["templates/Fan" + std::to_string(i) + ".json"] =
                i == 9 ? R"({"root": {}})" : R"({"root": {"children": [)" + kids + "]}}";
        }
    }
    // Bracket 257 is the first beyond the limit, hence the column. The brackets are never closed,
    // but the depth is reported before the parser can reach the end.
    add("bounds", "ArrayNestingHuge", Repeat("[", 1 << 20),
        p + "ArrayNestingHuge.json: malformed JSON at line 1, column 257: nested more than 256 levels deep");
    // The key of 1048576 bytes occurs twice in the full message, in the path and in the text, with
    // 74 other bytes: 2097226 in all. Keeping 1008 at each end cuts 2095210. The 45 is the length
    // of the file name and path before the key, the 14 that of the ending from the closing quote
    // on.
    add("bounds", "KeyOfAMegabyte", R"({"objects": [{")" + std::string(1 << 20, 'k') + R"(": 1}]})",
        // The line keeps its first and last 1008 bytes.
        p + "KeyOfAMegabyte.json /objects/0/" + std::string(1008 - 45, 'k') + "...(2095210 bytes cut)..." +
            std::string(1008 - 14, 'k') + "\" of an object");

    // Only regular files of a bounded size are read.
    {
        Row* r = add("files", "SceneIsAFifo", "", p + "SceneIsAFifo.json: not a regular file (a FIFO)");
        // Drops the empty scene file that add registered, since the pipe must be created at that
        // very path.
        r->files.clear();
        r->prepare = [](const fs::path& a) {
            ASSERT_EQ(::mkfifo((a / Scene("SceneIsAFifo")).c_str(), 0600), 0);
        };
    }
    {
        Row* r =
            add("files", "SceneIsADevice", "", p + "SceneIsADevice.json: not a regular file (a device node)");
        r->files.clear();
        // The link is followed before the type is judged, so the message speaks of a device.
        // Reading /dev/zero would never reach an end.
        r->prepare = [](const fs::path& a) { fs::create_symlink("/dev/zero", a / Scene("SceneIsADevice")); };
    }
    {
        Row* r = add("files", "SceneSparseHuge", "",
                     p + "SceneSparseHuge.json: larger than 16 MB (68719476736 bytes)");
        r->files.clear();
        // 64 << 30 is the 68719476736 bytes of the message. On a file system with sparse files the
        // enlarged part takes almost no disk space, so the row stays cheap. The temporary stream
        // closes at the end of its statement, before the file is resized.
        r->prepare = [](const fs::path& a) {
            const fs::path f = a / Scene("SceneSparseHuge");
            std::ofstream(f).put('{');
            fs::resize_file(f, 64ull << 30);
        };
    }
    {
        Row* r = add("files", "TemplateIsAFolder", R"({"objects": [{"template": "Folder"}]})",
                     "assets/templates/Folder.json: not a regular file (a folder)");
        // The scene file itself is regular here; a folder takes the place of the template it
        // names, so the check has to cover templates too.
        r->prepare = [](const fs::path& a) { fs::create_directories(a / "templates/Folder.json"); };
    }
    return rows;
}

class BadGameData : public TestSupport::ScratchAssetsTest {
protected:
    BadGameData() : ScratchAssetsTest("tt-bad-game-") {}

    // The row's own assets folder.
    fs::path Make(const Row& row) {
        // A folder per row keeps files of one row, such as a template called Plain, from reaching
        // another.
        const fs::path assets = dir_ / row.name / "assets";
        fs::create_directories(assets / "scenes");
        fs::create_directories(assets / "templates");
        if (row.nicknames)
            fs::copy(kRealNicknames, assets / "nicknames");
        // Written after the shipped lists are copied, so a row's own text replaces the list of the
        // same name. Binary mode keeps the bytes exactly as the table gives them.
        for (const auto& [path, text] : row.files) {
            fs::create_directories((assets / path).parent_path());
            std::ofstream(assets / path, std::ios::binary) << text;
        }
        // Runs last, so it can remove or replace whatever the steps above have put in place.
        if (row.prepare)
            row.prepare(assets);
        return assets;
    }
};

} // namespace

TEST_F(BadGameData, EveryRuleHasRowsAndEveryRowHasItsOwnName) {
    std::map<std::string, int> byRule;
    std::map<std::string, int> names;
    for (const Row& row : Table()) {
        ++byRule[row.rule];
        // Duplicate names would share a scratch folder and make traces ambiguous. The counter
        // reaches 2 at the second row of the same name.
        EXPECT_EQ(++names[row.name], 1) << "two rows named " << row.name;
    }
    for (const char* rule : {"counts", "references", "nickname lists", "bounds", "files"})
        EXPECT_GE(byRule[rule], 2) << rule;
}

TEST_F(BadGameData, ProgramExitsWithStatusOneAndTheOneLineMessage) {
    ASSERT_TRUE(fs::exists(TestSupport::ProgramPath())) << "build the towertint target first";
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.name);
        const fs::path assets = Make(row);
        // Headless and limited to one frame, so a scene accepted by mistake ends soon instead of
        // running on. The settings path lies in the scratch folder, which keeps the user's own
        // settings out of the result.
        const TestSupport::ProgramResult run =
            TestSupport::RunProgram({"--headless", "--frames", "1", "--assets", assets.string(), "--scene",
                                     row.name, "--settings", (dir_ / "settings.json").string()},
                                    dir_ / (row.name + ".stderr"));
        EXPECT_EQ(run.status, 1);
        // Compares the whole error output, so an extra warning or a second line fails as well.
        EXPECT_EQ(run.err, row.message + "\n");
        std::error_code ec;
        // Clears each row at once, as some leave thousands of files. The error code form does not
        // throw when the removal fails, so cleanup cannot fail the test.
        fs::remove_all(dir_ / row.name, ec);
    }
}

TEST_F(BadGameData, RefusedInProcessBeforeAnythingIsCreated) {
    // One engine serves all rows, so anything that a refused load left behind would also disturb
    // the rows after it.
    Platform::Engine engine;
    auto modules = Platform::ModuleRegistry::CreateAll({.headless = true});
    for (auto& m : modules)
        engine.AddModule(*m);
    // The only object in the running scene, without components: this is why the counts below must
    // stay at 1 and 0.
    Platform::GameObject* survivor = engine.scene().CreateObject("Survivor");
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.name);
        // The root has to point at the row's folder before the load, because the scene is looked
        // up by name beneath it.
        Platform::Assets::SetRoot(Make(row));
        EXPECT_FALSE(engine.LoadSceneNow(row.name));
        EXPECT_EQ(engine.lastLoadError(), row.message);
        EXPECT_EQ(engine.scene().ObjectCount(), 1u) << "only the running scene's object exists";
        EXPECT_EQ(engine.scene().ComponentCount(), 0u);
        // Comparing the pointer shows that the object is the same one, not a new one of the same
        // name.
        EXPECT_EQ(engine.scene().Find("Survivor"), survivor);
        // One frame after the refusal shows that the old scene still runs and gives leftover work
        // a chance to surface in the next row's counts.
        engine.Tick(0.02f);
        std::error_code ec;
        fs::remove_all(dir_ / row.name, ec);
    }
    // Objects go while the modules are still registered. The modules are then taken out by hand,
    // because the vector was declared after the engine and is destroyed before it, which would
    // leave the engine with dangling pointers.
    engine.scene().DestroyEverything();
    for (auto& m : modules)
        engine.RemoveModule(*m);
}
