// Buttons bound to operations by name, drawing and input order among siblings, and text input.
#include "UiTestSupport.h"

#include "platform/core/ComponentType.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/RunReport.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Utf8.h"
#include "platform/ui/NumberFormat.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

using namespace Platform;
using UiTest::UiFixture;

namespace UiTest {
// A scene component with operations for controls to call.
class ClickCounter : public Component {
public:
    int clicks = 0;
    // Unlike clicks, this count is not registered as a field below, so the tests read it through
    // the C++ pointer alone.
    int names = 0;
    void Count() { ++clicks; }
    void NameEntered() { ++names; }
};
} // namespace UiTest

// The strings given here are the names that scene data and OperationRef::operation are matched
// against. Renaming one means changing kButtonScene, AddButton and the NameEntry fixture as well,
// since the compiler cannot see that they belong together.
TT_COMPONENT(UiTest::ClickCounter) {
    type.Field("clicks", &UiTest::ClickCounter::clicks);
    type.Operation("Count", &UiTest::ClickCounter::Count);
    type.Operation("NameEntered", &UiTest::ClickCounter::NameEntered);
}

namespace {

// Goes through the type registry by name instead of AddComponent<T>(), so it depends on the
// registration above having run. The static_cast holds because the type looked up is the very one
// being cast to.
UiTest::ClickCounter* AddCounter(GameObject& o) {
    const ComponentType* t = TypeRegistry::Instance().Find("UiTest::ClickCounter");
    return static_cast<UiTest::ClickCounter*>(o.AddComponent(*t));
}

// Both anchors sit at the parent's lower-left corner, so min and max are plain corner positions
// measured from there. The click is bound in the same form as scene data gives it, a target
// component plus an operation name, and it is always "Count".
Button* AddButton(UiFixture& f, const std::string& name, Vec2 min, Vec2 max, UiTest::ClickCounter* target) {
    GameObject* o = f.Rect(name, {0, 0}, {0, 0}, min, max);
    // The image gives the button something to draw. The order and tint tests count and inspect
    // these draw calls, so a button made here must produce one.
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    OperationRef op;
    op.target.Reset(target);
    op.operation = "Count";
    b->onClick.push_back(op);
    return b;
}

// On the 1000 x 2000 canvas the button is anchored at the centre (500, 1000) and spans 300..700 by
// 940..1060, which is what the tap positions in the tests rely on. The label is stretched over the
// whole button, so a tap at the centre also lies on the label and must still reach the button. The
// onClick target joins an object id and a component type.
const char* kButtonScene = R"({
  "scene": "ButtonTest",
  "objects": [
    { "id": "counter", "name": "Counter", "components": [ { "type": "UiTest::ClickCounter" } ] },
    { "id": "canvas", "name": "Canvas", "components": [
        { "type": "Platform::Canvas", "referenceResolution": [1000, 2000] } ],
      "children": [
        { "id": "start", "name": "Start", "components": [
            { "type": "Platform::UiRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
              "offsetMin": [-200, -60], "offsetMax": [200, 60] },
            { "type": "Platform::Image", "color": [1, 0.8, 0.2], "cornerRadius": 30 },
            { "type": "Platform::Button",
              "onClick": [ { "target": "@counter:UiTest::ClickCounter", "operation": "Count" } ] } ],
          "children": [
            { "name": "Label", "components": [
                { "type": "Platform::UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                  "offsetMin": [0, 0], "offsetMax": [0, 0] },
                { "type": "Platform::Text", "text": "PLAY", "fontSize": 64, "alignment": "center" } ] } ] } ] }
  ]
})";

} // namespace

// Runs one button through the whole path from JSON text to a counted call. The count stays at 1
// after the first tap, so each later step proves that its own kind of press adds nothing.
TEST(UiButton, SceneDataBindsTheClickToAnOperationByName) {
    UiFixture f;
    SceneLoader loader(f.engine);
    // Create() is only reached when the text was accepted; the loader's error is printed
    // otherwise.
    ASSERT_TRUE(loader.PrepareText("button.json", kButtonScene)) << loader.error();
    loader.Create();
    // Find goes by the object's name, "Counter", while the onClick reference in the scene uses its
    // id, "counter".
    auto* counter = f.engine.scene().Find("Counter")->GetComponent<UiTest::ClickCounter>();
    auto* start = f.engine.scene().Find("Start")->GetComponent<Button>();
    ASSERT_TRUE(counter && start);

    f.TapAt({500, 1000});
    EXPECT_EQ(counter->clicks, 1);
    // A press outside, or a press on it released outside it, is no click.
    f.TapAt({100, 100});
    // Press and release are split here to look at the state between them: the button reports
    // itself pressed, yet letting go at (900, 1900), outside 300..700 by 940..1060, must not call
    // the operation.
    f.PressAt({500, 1000});
    EXPECT_TRUE(start->IsPressed());
    f.ReleaseAt({900, 1900});
    EXPECT_EQ(counter->clicks, 1);
    // Not interactable: nothing.
    start->interactable = false;
    // The same point that counted a click at first, so the flag alone makes the difference.
    f.TapAt({500, 1000});
    EXPECT_EQ(counter->clicks, 1);
    start->interactable = true;
    // Hidden: nothing.
    start->gameObject().SetActive(false);
    // The button is made interactable again before it is hidden, so this tap tests the hiding and
    // not the flag.
    f.TapAt({500, 1000});
    EXPECT_EQ(counter->clicks, 1);
}

// Each case breaks one thing in the otherwise valid scene by replacing a piece of its text. The
// refusal has to come from PrepareText, before any object is created, and the error has to say
// where or what the bad value is.
TEST(UiButton, SceneDataWithAnUnknownOperationOrAlignmentIsRefused) {
    UiFixture f;
    const struct {
        // The from text must occur in kButtonScene exactly as written, spaces included. If it did
        // not, find would return npos and replace would throw std::out_of_range.
        std::string from, to, message;
    } cases[] = {
        {"\"operation\": \"Count\"", "\"operation\": \"Explode\"", "/onClick/0/operation"},
        {"\"alignment\": \"center\"", "\"alignment\": \"middle\"",
         "alignment: expected \"left\", \"center\" or \"right\", got \"middle\""},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so the changes do not add up.
        std::string text = kButtonScene;
        text.replace(text.find(c.from), c.from.size(), c.to);
        SceneLoader loader(f.engine);
        EXPECT_FALSE(loader.PrepareText("button.json", text));
        EXPECT_NE(loader.error().find(c.message), std::string::npos) << loader.error();
    }
}

// The two buttons overlap in the square 200..300 by 200..300, and each has its own counter, so a
// tap at (250, 250) shows which of them took it. Drawing and input are checked side by side
// because both must follow the same sibling order.
TEST(UiOrder, LaterSiblingDrawsOnTopAndTakesThePressFirst) {
    UiFixture f;
    GameObject* host = f.engine.scene().CreateObject("Host");
    auto* below = AddCounter(*host);
    GameObject* host2 = f.engine.scene().CreateObject("Host2");
    auto* above = AddCounter(*host2);
    Button* first = AddButton(f, "First", {100, 100}, {300, 300}, below);
    Button* second = AddButton(f, "Second", {200, 200}, {400, 400}, above);
    // Pure red and pure blue let drawOrder tell the two images apart by the red channel alone.
    first->GetComponent<Image>()->color = {1, 0, 0, 1};
    second->GetComponent<Image>()->color = {0, 0, 1, 1};

    // Lays out again and records into a new RecordingDraw on each call, so the letters show the
    // present sibling order, from the bottom image to the top one.
    const auto drawOrder = [&] {
        UiTest::RecordingDraw draw;
        f.ui.Layout();
        f.ui.Draw(draw);
        std::string order;
        for (const auto& c : draw.calls)
            order += c.color.r > 0.5f ? "R" : "B";
        return order;
    };
    EXPECT_EQ(drawOrder(), "RB");
    f.TapAt({250, 250}); // where both overlap
    EXPECT_EQ(above->clicks, 1);
    EXPECT_EQ(below->clicks, 0);

    // Moves the second button in front of the first in the sibling list, which puts it underneath:
    // "RB" becomes "BR", and the same tap now goes to the other counter.
    second->transform().SetSiblingIndex(0);
    EXPECT_EQ(drawOrder(), "BR");
    f.TapAt({250, 250});
    EXPECT_EQ(below->clicks, 1);
    EXPECT_EQ(above->clicks, 1);

    // A hidden control lets the press through to the one below it.
    first->gameObject().SetActive(false);
    f.TapAt({250, 250});
    EXPECT_EQ(above->clicks, 2);
}

// The names upper and lower fit the first half of the test only. Once the second canvas gets sort
// order 5, the counter called lower belongs to the button on top and takes the tap.
TEST(UiOrder, HigherCanvasSortOrderDrawsLaterAndTakesThePressFirst) {
    UiFixture f;
    GameObject* host = f.engine.scene().CreateObject("Host");
    auto* lower = AddCounter(*host);
    auto* upper = AddCounter(*f.engine.scene().CreateObject("Host2"));
    AddButton(f, "OnFirstCanvas", {0, 0}, {500, 500}, upper);
    GameObject* otherRoot = f.engine.scene().CreateObject("Canvas2");
    auto* other = otherRoot->AddComponent<Canvas>();
    other->referenceResolution = {1000, 2000};
    other->sortOrder = -1; // below the first canvas although made later
    // Put together by hand because AddButton has no parameter for a parent, and this button must
    // hang under the second canvas. It covers the same 500 x 500 corner as the other one.
    GameObject* o = f.engine.scene().CreateObject("OnSecondCanvas", &otherRoot->transform());
    auto* r = o->AddComponent<UiRect>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->offsetMin = {0, 0};
    r->offsetMax = {500, 500};
    // There is no image on this object, so the last tap also shows that a button takes presses
    // through its rectangle without one.
    auto* b = o->AddComponent<Button>();
    OperationRef op;
    op.target.Reset(lower);
    op.operation = "Count";
    b->onClick.push_back(op);
    f.TapAt({100, 100});
    EXPECT_EQ(upper->clicks, 1);
    EXPECT_EQ(lower->clicks, 0);
    // Changed on the living canvas with nothing rebuilt; the next tap must already follow the new
    // order.
    other->sortOrder = 5;
    f.TapAt({100, 100});
    EXPECT_EQ(lower->clicks, 1);
}

// The unpressed rectangle is 200 wide with its centre at x = 200. Scaled by 0.9 about that centre
// it is 180 wide and starts at 200 - 90 = 110.
TEST(UiButton, PressedButtonIsTintedAndDrawnSmaller) {
    UiFixture f;
    auto* counter = AddCounter(*f.engine.scene().CreateObject("Host"));
    Button* b = AddButton(f, "B", {100, 100}, {300, 200}, counter);
    b->pressedTint = {0.5f, 0.5f, 0.5f, 1};
    b->pressedScale = 0.9f;
    // There is no release, so the button is still held when it is drawn below.
    f.PressAt({200, 150});
    UiTest::RecordingDraw draw;
    f.ui.Layout();
    f.ui.Draw(draw);
    // One call is expected because the button has an image and no label; the index 0 below depends
    // on it.
    ASSERT_EQ(draw.calls.size(), 1u);
    EXPECT_FLOAT_EQ(draw.calls[0].color.r, 0.5f);
    EXPECT_NEAR(draw.calls[0].rect.w, 180, 1e-3f);
    EXPECT_NEAR(draw.calls[0].rect.x, 110, 1e-3f);
}

// ---- text input ----

namespace {

// A complete name field for the tests below. It covers 100..900 by 900..1000, so a tap at (500,
// 950) focuses it and one at (500, 100) misses it. The placeholder and the shown text are children
// stretched over the field, and the end of an edit is bound to the NameEntered operation.
struct NameEntry {
    UiFixture f;
    InputField* field = nullptr;
    Text* placeholder = nullptr;
    Text* shown = nullptr;
    UiTest::ClickCounter* counter = nullptr;

    NameEntry() {
        counter = AddCounter(*f.engine.scene().CreateObject("GameManager"));
        GameObject* o = f.Rect("NameInput", {0, 0}, {0, 0}, {100, 900}, {900, 1000});
        o->AddComponent<Image>();
        GameObject* p = f.Rect("Placeholder", {0, 0}, {1, 1}, {0, 0}, {0, 0}, o);
        placeholder = p->AddComponent<Text>();
        placeholder->text = "Player";
        GameObject* t = f.Rect("Text", {0, 0}, {1, 1}, {0, 0}, {0, 0}, o);
        shown = t->AddComponent<Text>();
        field = o->AddComponent<InputField>();
        field->placeholder.Reset(placeholder);
        field->textComponent.Reset(shown);
        field->onEndEdit.target.Reset(counter);
        field->onEndEdit.operation = "NameEntered";
        // Runs one frame, so the tests start from a field that has been updated once.
        f.Tick();
    }
};

} // namespace

// Follows the placeholder through focus, typing, deleting and a direct assignment. What counts is
// whether the text is empty, not whether the field has focus.
TEST(UiInputField, PlaceholderShowsOnlyWhileTheTextIsEmpty) {
    NameEntry e;
    EXPECT_TRUE(e.placeholder->enabled());
    e.f.TapAt({500, 950});
    ASSERT_TRUE(e.field->IsFocused());
    EXPECT_TRUE(e.placeholder->enabled()); // focus alone does not hide it
    e.f.TypeFrame("Zoë");
    EXPECT_EQ(e.field->text, "Zoë");
    EXPECT_EQ(e.shown->text, "Zoë");
    EXPECT_FALSE(e.placeholder->enabled());
    // "Zoë" is three characters but four bytes in UTF-8. Three backspaces empty the field only if
    // each takes a whole character; going by bytes would leave the "Z".
    for (int i = 0; i < 3; ++i)
        e.f.TypeFrame("", true);
    EXPECT_EQ(e.field->text, "");
    EXPECT_TRUE(e.placeholder->enabled());
    // Game code setting the text directly is reflected on the next frame.
    e.field->text = "Max";
    e.f.Tick();
    EXPECT_FALSE(e.placeholder->enabled());
    EXPECT_EQ(e.shown->text, "Max");
}

// Deleting must never cut a valid UTF-8 sequence in two, and must still make progress on bytes
// that are not valid UTF-8, one byte at a time.
TEST(UiInputField, BackspaceRemovesOneCharacterOfAnyLength) {
    const struct {
        // For "a\xe6\x97" the lead byte announces three bytes but only two are there, so the
        // backspace takes 0x97 alone and leaves "a\xe6". In the stray case the first four bytes
        // form a complete character, so only the fifth is removed.
        std::string before, after;
    } cases[] = {
        {"abc", "ab"},
        {"añ", "a"},                                  // two bytes
        {"a日", "a"},                                 // three bytes
        {"x😀", "x"},                                  // four bytes
        {"é😀日", "é😀"},                               // only the last one
        {"ab\xff", "ab"},                             // an invalid byte is one character
        {"a\xe6\x97", "a\xe6"},                       // a cut-short sequence is bytes of one each
        {"\xf0\x9f\x98\x80\x80", "\xf0\x9f\x98\x80"}, // stray continuation byte
        {"", ""},
    };
    for (const auto& c : cases) {
        NameEntry e;
        e.f.TapAt({500, 950});
        // SetText puts the bytes in directly, so the backspace is the only typed input in the
        // case.
        e.field->SetText(c.before);
        e.f.TypeFrame("", true);
        EXPECT_EQ(e.field->text, c.after) << c.before;
    }
}

TEST(UiInputField, CharacterLimitCountsCharactersNotBytes) {
    const struct {
        // Zero means that there is no limit.
        int limit;
        std::string typed, expected;
    } cases[] = {
        {3, "abcdef", "abc"},      {3, "日本語です", "日本語"},
        {2, "😀😀😀", "😀😀"},          {0, "no limit at all", "no limit at all"},
        {5, "a\tb\nc\x7f", "abc"}, // control characters are not typed
    };
    for (const auto& c : cases) {
        NameEntry e;
        e.field->characterLimit = c.limit;
        e.f.TapAt({500, 950});
        // Typed over two frames, so the limit holds across frames.
        const std::string first(Utf8::Prefix(c.typed, 1));
        // The split falls after the first character, not the first byte, so no frame gets half a
        // sequence. With a limit of 3, "日" goes in first and then only two characters of the rest
        // are taken, although the three kept characters are nine bytes long.
        e.f.TypeFrame(first);
        e.f.TypeFrame(c.typed.substr(first.size()));
        EXPECT_EQ(e.field->text, c.expected) << c.typed;
    }
}

// An edit can end by Enter, by a press elsewhere or by hiding the field. Each way must call the
// bound operation once, and the subscriber to endEdit gets the final text.
TEST(UiInputField, EnterOrFocusLossEndsTheEdit) {
    NameEntry e;
    std::string ended;
    e.field->endEdit.Subscribe([&](const std::string& t) { ended = t; });
    e.f.TapAt({500, 950});
    e.f.TypeFrame("Ann");
    // Typing alone does not report anything.
    EXPECT_EQ(e.counter->names, 0);
    e.f.TypeFrame("", false, true); // Enter
    EXPECT_EQ(e.counter->names, 1);
    EXPECT_EQ(ended, "Ann");
    EXPECT_FALSE(e.field->IsFocused());
    // Typing after the edit ended changes nothing.
    e.f.TypeFrame("zzz");
    EXPECT_EQ(e.field->text, "Ann");

    // Focus again, type, then press somewhere else.
    e.f.TapAt({500, 950});
    // Focusing again keeps the old text and typing appends to it, hence "Anna" and not "a".
    e.f.TypeFrame("a");
    e.f.TapAt({500, 100});
    EXPECT_EQ(e.counter->names, 2);
    EXPECT_EQ(ended, "Anna");

    // Focus again, then the field is hidden (the start panel closes): the edit ends too.
    e.f.TapAt({500, 950});
    e.field->gameObject().SetActive(false);
    // The end of the edit is noticed when a frame runs, so the tick has to come before the checks.
    e.f.Tick();
    // Nothing was typed during this third edit, and it still counts as ended.
    EXPECT_EQ(e.counter->names, 3);
    EXPECT_EQ(e.f.ui.FocusedField(), nullptr);
}

// The key is pressed once and stays down throughout. The stick must read 0 while the field has
// focus and pick up the same held key once focus is lost.
TEST(UiInputField, KeysTypedIntoAFieldDoNotSteerTheJoystick) {
    NameEntry e;
    auto* stick = e.f.engine.scene().CreateObject("Stick")->AddComponent<Joystick>();
    e.f.TapAt({500, 950});
    Input::SetKey(Key::W, true);
    e.f.Tick();
    EXPECT_FLOAT_EQ(stick->Vertical(), 0.0f);
    e.f.TapAt({500, 100}); // focus lost
    EXPECT_FLOAT_EQ(stick->Vertical(), 1.0f);
}

// The buttons stand side by side without overlapping, so "topmost" is decided by drawing order
// alone. The plain button is drawn last of all and guards against choosing the top button without
// looking at its submit flag.
TEST(UiButton, EnterPressesTheTopmostShownMainButtonOnly) {
    UiFixture f;
    GameObject* back = f.Rect("Back", {0, 0}, {0, 0}, {0, 0}, {200, 100});
    GameObject* front = f.Rect("Front", {0, 0}, {0, 0}, {300, 0}, {500, 100});
    GameObject* plain = f.Rect("Plain", {0, 0}, {0, 0}, {600, 0}, {800, 100});
    auto* backButton = back->AddComponent<Button>();
    auto* frontButton = front->AddComponent<Button>();
    auto* plainButton = plain->AddComponent<Button>(); // drawn last, but not a main button
    backButton->submit = frontButton->submit = true;
    int backClicks = 0, frontClicks = 0, plainClicks = 0;
    backButton->clicked.Subscribe([&] { ++backClicks; });
    frontButton->clicked.Subscribe([&] { ++frontClicks; });
    plainButton->clicked.Subscribe([&] { ++plainClicks; });
    // BeginFrame opens a new input frame, so the key counts as newly pressed in it. Letting the
    // key go after the tick makes the next call a new press instead of a held key.
    const auto press = [&](Key k) {
        Input::BeginFrame();
        Input::SetKey(k, true);
        f.Tick();
        Input::SetKey(k, false);
    };
    press(Key::Enter);
    EXPECT_EQ(frontClicks, 1) << "the later sibling is drawn on top";
    EXPECT_EQ(backClicks, 0);
    // Held down, it does not repeat; a hidden or disabled main button is passed over.
    Input::BeginFrame();
    Input::SetKey(Key::Space, true);
    f.Tick();
    Input::BeginFrame(); // the next frame, the key still down
    f.Tick();
    Input::SetKey(Key::Space, false);
    // One click from Enter and one from Space; a third would mean that the held key repeated.
    EXPECT_EQ(frontClicks, 2);
    front->SetActive(false);
    press(Key::GamepadA);
    EXPECT_EQ(backClicks, 1);
    // With the front button hidden and this one disabled, no main button is left, and the press
    // must not fall through to the plain one.
    backButton->interactable = false;
    press(Key::GamepadStart);
    EXPECT_EQ(backClicks, 1);
    EXPECT_EQ(plainClicks, 0);
}

// A disabled button stays in the report and is marked as such, while a hidden one is left out.
// That is why three buttons give two entries, Start before Off as they were made.
TEST(UiControlsReport, ListsTheShownButtonsWithTheirLabelsAndTopLeftRectangles) {
    UiFixture f(1000, 2000);
    UiTest::ClickCounter* counter = AddCounter(*f.engine.scene().CreateObject("Counter"));
    Button* start = AddButton(f, "Start", {100, 200}, {500, 300}, counter);
    GameObject* label = f.Rect("Label", {0, 0}, {1, 1}, {0, 0}, {0, 0}, &start->gameObject());
    label->AddComponent<Text>()->text = "START";
    Button* off = AddButton(f, "Off", {0, 0}, {10, 10}, counter);
    off->interactable = false;
    Button* hidden = AddButton(f, "Hidden", {0, 0}, {10, 10}, counter);
    hidden->gameObject().SetActive(false);

    const nlohmann::json report = RunReport::Build("ButtonTest", 0, 0, false);
    ASSERT_TRUE(report.contains("controls")) << report.dump();
    const nlohmann::json& controls = report["controls"];
    ASSERT_EQ(controls.size(), 2u) << controls.dump();
    EXPECT_EQ(controls[0]["label"], "START");
    // The UI measures y upwards and the report downwards. The button's top edge is at 300 from the
    // bottom, so it is 2000 - 300 = 1700 from the top; width and height stay 400 and 100.
    EXPECT_EQ(controls[0]["rect"], nlohmann::json({100, 2000 - 300, 400, 100})) << "origin at the top left";
    EXPECT_EQ(controls[0]["interactable"], true);
    // Off has no text child, which gives an empty label and not a missing entry.
    EXPECT_EQ(controls[1]["label"], "");
    EXPECT_EQ(controls[1]["interactable"], false);
}
