// The colour table and the template registry: lookups by contestant index, copies, scene data.
#include "libraries/ColorLibrary.h"
#include "libraries/PrefabLibrary.h"
#include "map/Flag.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneLoader.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Platform;
using Libraries::ColorLibrary;
using Libraries::ColorBase::ColorData;

namespace {

// Builds a table of seven colours that all differ: k goes into the first channel and the field's
// position, 1 to 7, into the second. Two tables with different k therefore differ in each field,
// and two swapped fields show up as a mismatch.
ColorData Colors(std::uint8_t k) {
    return {{k, 1, 0}, {k, 2, 0}, {k, 3, 0}, {k, 4, 0}, {k, 5, 0}, {k, 6, 0}, {k, 7, 0}};
}

} // namespace

TEST(ColorLibrary, IndexZeroIsThePlayerAndIndexKTheOpponentEntryKMinusOne) {
    // Zero opponents covers the empty list, where index 1 must already throw. A fresh Engine and
    // library are made on each pass.
    for (std::size_t opponents : {0u, 1u, 3u}) {
        SCOPED_TRACE(opponents);
        Engine engine;
        auto* lib = engine.scene().CreateObject("Colors")->AddComponent<ColorLibrary>();
        // The static instance must point at the component as soon as AddComponent returns, and
        // follow the new one on the next pass.
        EXPECT_EQ(ColorLibrary::instance.Get(), lib);
        // 100 lies outside the opponents' values 1 to 3, so a player table returned for an
        // opponent, or the reverse, cannot pass.
        lib->playerColorData = Colors(100);
        for (std::size_t k = 1; k <= opponents; ++k)
            lib->opponentColorData.push_back(Colors(static_cast<std::uint8_t>(k)));
        EXPECT_EQ(lib->GetColorDataByContestantIndex(0), Colors(100));
        for (std::size_t k = 1; k <= opponents; ++k)
            EXPECT_EQ(lib->GetColorDataByContestantIndex(static_cast<int>(k)),
                      Colors(static_cast<std::uint8_t>(k)));
        // No colours for "no owner" or past the last opponent.
        EXPECT_THROW(lib->GetColorDataByContestantIndex(-1), std::out_of_range);
        // With three opponents the valid indices are 0 to 3, so 4 is the first that must throw.
        EXPECT_THROW(lib->GetColorDataByContestantIndex(static_cast<int>(opponents) + 1), std::out_of_range);
    }
}

TEST(ColorLibrary, ReturnsACopy) {
    Engine engine;
    auto* lib = engine.scene().CreateObject("Colors")->AddComponent<ColorLibrary>();
    lib->playerColorData = Colors(9);
    lib->opponentColorData = {Colors(1)};
    ColorData player = lib->GetColorDataByContestantIndex(0);
    ColorData opponent = lib->GetColorDataByContestantIndex(1);
    player.floorColor = {0, 0, 0};
    opponent.bagColor = {0, 0, 0};
    EXPECT_EQ(lib->playerColorData, Colors(9));
    EXPECT_EQ(lib->opponentColorData[0], Colors(1));
}

TEST(ColorLibrary, ColoursAndTemplatesComeFromSceneData) {
    Engine engine;
    SceneLoader loader(engine);
    // "@flag:Flag" names the Flag component on the object whose id is "flag", while a plain null
    // is accepted for "bullet". The opponent entry gives floorColor alone, so a table may be
    // partly filled.
    const char* text = R"({
      "scene": "Colors",
      "objects": [
        { "id": "flag", "name": "Flag", "components": [ { "type": "Flag" } ] },
        { "id": "lib", "name": "Libraries", "components": [
          { "type": "Libraries::ColorLibrary",
            "playerColorData": { "ragdollColor": "#102030", "ammoColor": "#112233", "bulletColor": "#000001",
                                 "floorColor": "#3e8cff", "textColor": "#000002",
                                 "bulletParticleColor": "#000003", "bagColor": "#000004" },
            "opponentColorData": [ { "floorColor": "#ff5252" } ],
            "emptyBagColor": "#808080" },
          { "type": "Libraries::PrefabLibrary", "flag": "@flag:Flag", "bullet": null } ] } ] })";
    // Create builds from what PrepareText took in, so the test stops here with the loader's
    // message if the text was refused.
    ASSERT_TRUE(loader.PrepareText("colors.json", text)) << loader.error();
    loader.Create();
    ColorLibrary* lib = ColorLibrary::instance.Get();
    ASSERT_NE(lib, nullptr);
    // Hex pairs are read in red, green, blue order: "#102030" becomes 0x10, 0x20, 0x30.
    EXPECT_EQ(lib->GetColorDataByContestantIndex(0).ragdollColor, Rgba8(0x10, 0x20, 0x30));
    EXPECT_EQ(lib->GetColorDataByContestantIndex(0).floorColor, Rgba8(0x3e, 0x8c, 0xff));
    EXPECT_EQ(lib->GetColorDataByContestantIndex(0).bagColor, Rgba8(0, 0, 4));
    EXPECT_EQ(lib->GetColorDataByContestantIndex(1).floorColor, Rgba8(0xff, 0x52, 0x52));
    EXPECT_EQ(lib->emptyBagColor, Rgba8(0x80, 0x80, 0x80));
    ASSERT_TRUE(Libraries::PrefabLibrary::instance);
    // Following the reference back to its object's name proves it was resolved to the flag in this
    // scene.
    EXPECT_EQ(Libraries::PrefabLibrary::instance->flag->gameObject().name, "Flag");

    // A field name the type does not know, here "floorColour", must fail the whole scene instead
    // of being skipped, and the error must quote it so that the scene's author can find it.
    SceneLoader bad(engine);
    EXPECT_FALSE(bad.PrepareText("bad.json", R"({ "scene": "Bad", "objects": [ { "name": "L", "components": [
        { "type": "Libraries::ColorLibrary", "playerColorData": { "floorColour": "#000000" } } ] } ] })"));
    EXPECT_NE(bad.error().find("floorColour"), std::string::npos) << bad.error();
}
