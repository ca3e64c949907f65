// Every user-interface component reads its fields from scene data, and copies of an object tree
// keep their references inside the copy.
#include "UiTestSupport.h"

#include "platform/core/ComponentType.h"
#include "platform/core/SceneLoader.h"

#include <gtest/gtest.h>

using namespace Platform;
using UiTest::UiFixture;

namespace {

// One JSON scene feeds the first two tests. The first loads it unchanged through PrepareText and
// then Create, looks the objects up by name and compares their components with the literals
// written here. The second spoils one value at a time and expects PrepareText to fail with a
// message that names the field, so Create is not reached. The third builds a field and its
// placeholder in code and copies them with Instantiate. The second test searches this text
// character by character, so a changed value or space here can break its search strings.
const char* kScene = R"({
  "scene": "UiFields",
  "objects": [
    { "id": "canvas", "name": "Hud", "components": [
        { "type": "Platform::Canvas", "referenceResolution": [720, 1280], "matchWidthOrHeight": 1,
          "sortOrder": 3 } ],
      "children": [
        { "id": "list", "name": "List", "components": [
            { "type": "Platform::UiRect", "anchorMin": [0, 1], "anchorMax": [1, 1], "offsetMin": [10, -500],
              "offsetMax": [-10, -10], "pivot": [0, 1] },
            { "type": "Platform::VerticalLayout", "spacing": 4, "paddingLeft": 1, "paddingRight": 2,
              "paddingTop": 3, "childHeight": 60, "controlChildWidth": true },
            { "type": "Platform::Image", "color": [1, 0.5, 0], "cornerRadius": 12, "icon": "ring",
              "raycastTarget": true, "shadowColor": [0, 0, 0, 0.5], "shadowOffset": [2, -4] } ] },
        { "id": "name", "name": "Name", "components": [
            { "type": "Platform::UiRect" },
            { "type": "Platform::InputField", "text": "Bo", "placeholder": "@ph:Platform::Text",
              "textComponent": "@txt:Platform::Text", "characterLimit": 12, "interactable": false,
              "caretColor": [1, 0, 0] } ],
          "children": [
            { "id": "ph", "name": "Placeholder", "components": [
                { "type": "Platform::UiRect" },
                { "type": "Platform::Text", "text": "Player", "color": [0.5, 0.5, 0.5, 1], "fontSize": 50,
                  "alignment": "left", "shrinkToFit": false, "raycastTarget": true,
                  "shadowColor": [0, 0, 0, 1], "shadowOffset": [0, -2] } ] },
            { "id": "txt", "name": "Text", "components": [
                { "type": "Platform::UiRect" }, { "type": "Platform::Text", "alignment": "Right" } ] } ] },
        { "name": "Stick", "components": [
            { "type": "Platform::Joystick", "activeAreaTop": 0.5, "radius": 90, "deadZone": 0.1,
              "useKeyboard": false, "useGamepad": false, "baseColor": [1, 1, 1, 0.2],
              "knobColor": [1, 1, 1, 1] } ] } ] }
  ]
})";

} // namespace

TEST(UiSceneData, EveryComponentReadsItsFields) {
    UiFixture f;
    SceneLoader loader(f.engine);
    ASSERT_TRUE(loader.PrepareText("fields.json", kScene)) << loader.error();
    loader.Create();
    Scene& s = f.engine.scene();

    // The loaded canvas sits on "Hud"; the fixture's own canvas object is named "Canvas", so the
    // two lookups cannot be confused.
    auto* canvas = s.Find("Hud")->GetComponent<Canvas>();
    EXPECT_EQ(canvas->referenceResolution, Vec2(720, 1280));
    EXPECT_FLOAT_EQ(canvas->matchWidthOrHeight, 1);
    EXPECT_EQ(canvas->sortOrder, 3);

    GameObject* list = s.Find("List");
    auto* rect = list->GetComponent<UiRect>();
    EXPECT_EQ(rect->offsetMin, Vec2(10, -500));
    EXPECT_EQ(rect->pivot, Vec2(0, 1));
    auto* layout = list->GetComponent<VerticalLayout>();
    EXPECT_FLOAT_EQ(layout->spacing, 4);
    EXPECT_FLOAT_EQ(layout->paddingRight, 2);
    EXPECT_FLOAT_EQ(layout->childHeight, 60);
    EXPECT_TRUE(layout->controlChildWidth);
    auto* image = list->GetComponent<Image>();
    // This colour has three numbers in the scene while the shadow and text colours have four, so
    // the loader has to accept both lengths.
    EXPECT_FLOAT_EQ(image->color.g, 0.5f);
    EXPECT_EQ(image->icon, "ring");
    EXPECT_TRUE(image->raycastTarget);
    EXPECT_EQ(image->shadowOffset, Vec2(2, -4));

    auto* field = s.Find("Name")->GetComponent<InputField>();
    Text* placeholder = s.Find("Placeholder")->GetComponent<Text>();
    EXPECT_EQ(field->text, "Bo");
    // The scene writes this reference as "@ph:Platform::Text": the object's id, not its name
    // "Placeholder", then the component type. The object comes later in the text than the field
    // that refers to it, so forward references must resolve.
    EXPECT_EQ(field->placeholder.Get(), placeholder);
    // The scene spells this value "Right" and the placeholder's "left", so alignment names have to
    // load with either a capital or a small first letter.
    EXPECT_EQ(field->textComponent.Get()->alignment, TextAlign::Right);
    EXPECT_EQ(field->characterLimit, 12);
    EXPECT_FALSE(field->interactable);
    EXPECT_EQ(placeholder->alignment, TextAlign::Left);
    EXPECT_FLOAT_EQ(placeholder->fontSize, 50);
    EXPECT_FALSE(placeholder->shrinkToFit);

    auto* stick = s.Find("Stick")->GetComponent<Joystick>();
    EXPECT_FLOAT_EQ(stick->activeAreaTop, 0.5f);
    EXPECT_FLOAT_EQ(stick->radius, 90);
    EXPECT_FALSE(stick->useKeyboard);

    // With text present the placeholder is hidden from the first frame on.
    f.Tick();
    EXPECT_FALSE(placeholder->enabled());
    // The scene gives the string "Bo" to the field alone; the Text it refers to has no text entry.
    // Finding it here shows that the field passes its text on to its label, even with interactable
    // set to false.
    EXPECT_EQ(field->textComponent.Get()->text, "Bo");
}

TEST(UiSceneData, BadValuesAreRefused) {
    // Each row turns an accepted value into a refused one: 1 becomes 2, 12 becomes -1, 90 becomes
    // 0, and a number becomes a string.
    const struct {
        std::string from, to, message;
    } cases[] = {
        {"\"matchWidthOrHeight\": 1", "\"matchWidthOrHeight\": 2", "matchWidthOrHeight: expected"},
        {"\"characterLimit\": 12", "\"characterLimit\": -1", "characterLimit: expected"},
        {"\"radius\": 90", "\"radius\": 0", "radius: expected"},
        {"\"fontSize\": 50", "\"fontSize\": \"big\"", "fontSize: expected"},
    };
    for (const auto& c : cases) {
        UiFixture f;
        std::string text = kScene;
        // The from string must occur in kScene exactly as written; otherwise find returns npos and
        // replace throws std::out_of_range. Working on a fresh copy keeps a single wrong value per
        // case.
        text.replace(text.find(c.from), c.from.size(), c.to);
        SceneLoader loader(f.engine);
        EXPECT_FALSE(loader.PrepareText("fields.json", text)) << c.to;
        // A substring search leaves the loader free to put other details around the field name and
        // "expected".
        EXPECT_NE(loader.error().find(c.message), std::string::npos) << loader.error();
    }
}

TEST(UiSceneData, CopiedFieldPointsAtItsOwnPlaceholder) {
    UiFixture f;
    // Adds a component by its registered type name, the same kind of name the scene text uses. The
    // result is not typed as the concrete class, hence the casts at the calls.
    const auto add = [](GameObject& o, const char* type) {
        return o.AddComponent(*TypeRegistry::Instance().Find(type));
    };
    GameObject* o = f.Rect("Field", {0, 0}, {0, 0}, {0, 0}, {100, 100});
    // Being a child of o, the placeholder is copied along with it, and as the one child added it
    // is what GetChild(0) finds in the copy.
    GameObject* p = f.Rect("Placeholder", {0, 0}, {1, 1}, {0, 0}, {0, 0}, o);
    auto* label = static_cast<Text*>(add(*p, "Platform::Text"));
    auto* field = static_cast<InputField*>(add(*o, "Platform::InputField"));
    field->placeholder.Reset(label);
    field->characterLimit = 7;
    GameObject* copy = Instantiate(*o, &f.canvas->transform());
    auto* copied = copy->GetComponent<InputField>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->characterLimit, 7);
    Text* ownLabel = copy->transform().GetChild(0)->gameObject().GetComponent<Text>();
    // Without this check a copy that still shared the original label would pass the comparison
    // below.
    ASSERT_NE(ownLabel, label);
    EXPECT_EQ(copied->placeholder.Get(), ownLabel);
    // Typing into the copy hides the copy's placeholder only.
    copied->SetText("x");
    // No tick runs between SetText and this check, so the placeholder has to be hidden within the
    // call itself.
    EXPECT_FALSE(ownLabel->enabled());
    EXPECT_TRUE(label->enabled());
}
