/*
 * Flattens every shown canvas into one list of nodes, parents before children and siblings in
 * order, and lets input and drawing work from that list. Layout fills it with pixel rectangles,
 * hit testing walks it backwards so the last drawn object wins, and drawing walks it forwards. The
 * input step runs pointer, keyboard, labels and joysticks in that order, because a press can move
 * the focus and the joysticks need to know whether the interface took it. Node indices and
 * references hold only until the next layout, which rebuilds the list.
 */
#include "platform/ui/UiModule.h"

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/RunReport.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

UiModule* currentModule = nullptr;

// Alpha multiplies too, so a colour with alpha 0.5 under a tint with alpha 0.6 is drawn at 0.3.
RgbaF Multiply(RgbaF a, RgbaF b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// All four edges count as inside, so a point on a shared border lies in both rectangles and the
// walking order decides. A negative width or height contains nothing.
bool Contains(const Rect2D& r, Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

// With x 100, width 200, centre 200 and factor 0.95, the result is x 105 and width 190: the centre
// stays put.
Rect2D ScaleAbout(const Rect2D& r, Vec2 c, float f) {
    return {c.x + (r.x - c.x) * f, c.y + (r.y - c.y) * f, r.w * f, r.h * f};
}

Rect2D Offset(const Rect2D& r, Vec2 d) {
    return {r.x + d.x, r.y + d.y, r.w, r.h};
}

// An object scaled to zero has no pixels per unit; giving 0 here keeps infinities and NaN out of
// the stored offsets.
float SafeDivide(float a, float b) {
    return b != 0 && std::isfinite(b) ? a / b : 0.0f;
}

// The pixel size a label is drawn at: its size in units, shrunk to the rectangle's width if asked.
float LabelPixelSize(Draw2D& draw, const Text& t, const Rect2D& r, float pixelsPerUnit) {
    float px = t.fontSize * pixelsPerUnit;
    if (t.shrinkToFit && r.w > 0) {
        // Measured once at full size and shrunk in proportion: 60 px type measuring 300 px in a
        // 200 px rectangle becomes 40 px.
        const Vec2 m = draw.MeasureText(t.text, px);
        if (m.x > r.w && m.x > 0)
            px *= r.w / m.x;
    }
    return px;
}

// Starts at the parent, so a canvas does not count itself, and walks on past disabled canvases to
// enabled ones higher up.
bool HasEnabledCanvasAbove(const Canvas& c) {
    for (const Transform* t = c.transform().parent(); t; t = t->parent())
        if (const Canvas* above = t->gameObject().GetComponent<Canvas>())
            if (above->isActiveAndEnabled())
                return true;
    return false;
}

} // namespace

// The earlier module is remembered before it is replaced, so the destructor can bring it back. The
// report callback holds this object, which is why the destructor removes the section first.
UiModule::UiModule() : previous_(currentModule) {
    currentModule = this;
    controlsSection_ = RunReport::AddSection("controls", [this] { return ShownButtons(); });
}

UiModule::~UiModule() {
    RunReport::RemoveSection(controlsSection_);
    if (currentModule == this)
        currentModule = previous_;
}

// Lays out first, since the last layout may be old or may never have run. The label search starts
// at the button's own node and passes over enabled texts that are empty.
nlohmann::json UiModule::ShownButtons() {
    Layout();
    const float screenHeight = ScreenSize().y;
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        const Button* b = n.object->GetComponent<Button>();
        if (!b || !b->isActiveAndEnabled())
            continue;
        std::string label;
        for (std::size_t k = i; k < n.subtreeEnd && label.empty(); ++k)
            if (const Text* t = nodes_[k].object->GetComponent<Text>(); t && t->isActiveAndEnabled())
                label = t->text;
        const Rect2D& r = n.px;
        // Layout measures y from the bottom, the report from the top: on a 1920 px high screen, y
        // 100 with height 200 is reported as 1620.
        list.push_back({{"label", label},
                        {"rect", {r.x, screenHeight - (r.y + r.h), r.w, r.h}},
                        {"interactable", b->interactable}});
    }
    return list;
}

UiModule* UiModule::Current() {
    return currentModule;
}

Vec2 UiModule::ScreenSize() {
    if (Draw2D* d = Draw2D::Current()) {
        // A surface with a zero side is passed over in favour of Input's size.
        const Vec2 s = d->ScreenSize();
        if (s.x > 0 && s.y > 0)
            return s;
    }
    return Input::ScreenSize();
}

void UiModule::Layout() {
    nodes_.clear();
    const Vec2 screen = ScreenSize();
    for (Canvas* canvas : Canvas::EnabledInDrawOrder()) {
        if (HasEnabledCanvasAbove(*canvas))
            continue; // laid out as a part of the canvas above it
        const float s =
            Canvas::ComputeScaleFactor(screen, canvas->referenceResolution, canvas->MatchFor(screen));
        canvas->scaleFactor_ = s;
        // Like every object below it, the canvas's Transform is kept in screen pixels; its scale
        // makes its children's local positions read in units.
        // Written only when they change, so the interface's world poses stay cached between frames.
        Transform& t = canvas->transform();
        if (!t.localScale().Identical({s, s, s}))
            t.SetLocalScale({s, s, s});
        if (const Vec3 p = t.position(); !(p.x == screen.x * 0.5f && p.y == screen.y * 0.5f))
            t.SetPosition({screen.x * 0.5f, screen.y * 0.5f, p.z});

        // Kept as an index, not a reference, because adding the children can reallocate the list.
        const std::size_t index = nodes_.size();
        Node root;
        root.object = &canvas->gameObject();
        // The root's rect stays null even if the canvas object has a UiRect, so hit testing and
        // drawing skip the root itself.
        root.px = {0, 0, screen.x, screen.y};
        root.unitsToPixels = {s, s};
        nodes_.push_back(root);
        const Vec2 units{screen.x / s, screen.y / s};
        // Runs before the children are visited, so their rectangles below already follow the
        // stacking in this same pass.
        if (VerticalLayout* v = canvas->GetComponent<VerticalLayout>(); v && v->isActiveAndEnabled())
            v->Arrange(units.y);
        // Index-based: the children list is not changed during layout, but stay safe anyway.
        for (std::size_t i = 0; i < t.children().size(); ++i) {
            // The object's own flag is enough because the walk comes down from a shown canvas; a
            // hidden child takes its whole subtree out of the list.
            GameObject& child = t.children()[i]->gameObject();
            if (child.activeSelf())
                LayoutObject(child, root.px, root.unitsToPixels, units);
        }
        nodes_[index].subtreeEnd = nodes_.size();
    }
}

void UiModule::LayoutObject(GameObject& object, const Rect2D& parentPx, Vec2 parentK, Vec2 parentUnits) {
    Node n;
    n.object = &object;
    n.rect = object.GetComponent<UiRect>();
    n.px = parentPx;
    n.unitsToPixels = parentK;
    Vec2 units = parentUnits;
    Transform& t = object.transform();
    if (UiRect* r = n.rect) {
        // Game code that moved the object moved its rectangle: the move becomes an offset shift.
        if (r->placed_) {
            const Vec3 local = t.localPosition();
            // Compares local positions, so a parent's move is not mistaken for the object's own.
            // The first layout skips this, having no earlier position to compare with.
            if (!(local == r->lastLocalPosition_)) {
                const Vec3 d = local - r->lastLocalPosition_;
                const Vec3 w = t.parent() ? t.parent()->TransformVector(d) : d;
                // Both offsets get the same shift, so the size is kept: a move of 30 px at 1.5 px
                // per unit adds 20 units to each.
                const Vec2 du{SafeDivide(w.x, parentK.x), SafeDivide(w.y, parentK.y)};
                r->offsetMin = r->offsetMin + du;
                r->offsetMax = r->offsetMax + du;
            }
        }
        // Example for x: a parent at 100 with width 400 and both anchors at 0.5 gives 300; offsets
        // of -50 and 50 at 2 px per unit then give edges 200 and 400, which is 100 units wide.
        const float ax0 = parentPx.x + r->anchorMin.x * parentPx.w;
        const float ay0 = parentPx.y + r->anchorMin.y * parentPx.h;
        const float ax1 = parentPx.x + r->anchorMax.x * parentPx.w;
        const float ay1 = parentPx.y + r->anchorMax.y * parentPx.h;
        const float x0 = ax0 + r->offsetMin.x * parentK.x;
        const float y0 = ay0 + r->offsetMin.y * parentK.y;
        const float x1 = ax1 + r->offsetMax.x * parentK.x;
        const float y1 = ay1 + r->offsetMax.y * parentK.y;
        units = {SafeDivide(x1 - x0, parentK.x), SafeDivide(y1 - y0, parentK.y)};
        const Vec2 pivotPx{x0 + r->pivot.x * (x1 - x0), y0 + r->pivot.y * (y1 - y0)};
        const Vec3 scale = t.localScale();
        // Scales about the pivot: edges 200 and 400, pivot 300 and scale 0.5 give x 250 and width
        // 100. The units passed to children stay unscaled, because the pixels per unit carry the
        // scale instead.
        n.px = {pivotPx.x + (x0 - pivotPx.x) * scale.x, pivotPx.y + (y0 - pivotPx.y) * scale.y,
                (x1 - x0) * scale.x, (y1 - y0) * scale.y};
        n.unitsToPixels = {parentK.x * scale.x, parentK.y * scale.y};
        r->screenRect_ = n.px;
        r->sizeUnits_ = units;
        r->pixelsPerUnit_ = std::min(std::fabs(n.unitsToPixels.x), std::fabs(n.unitsToPixels.y));
        if (const Vec3 p = t.position(); !(p.x == pivotPx.x && p.y == pivotPx.y))
            t.SetPosition({pivotPx.x, pivotPx.y, p.z});
        // Must be read after SetPosition; otherwise the next layout would take this placement for
        // a move by game code and shift the offsets again.
        r->lastLocalPosition_ = t.localPosition();
        r->placed_ = true;
    }
    const std::size_t index = nodes_.size();
    nodes_.push_back(n);
    if (VerticalLayout* v = object.GetComponent<VerticalLayout>(); v && v->isActiveAndEnabled())
        v->Arrange(units.y);
    for (std::size_t i = 0; i < t.children().size(); ++i) {
        GameObject& child = t.children()[i]->gameObject();
        if (child.activeSelf())
            LayoutObject(child, n.px, n.unitsToPixels, units);
    }
    nodes_[index].subtreeEnd = nodes_.size();
}

// Returns an index into the current node list, or -1. Objects without a UiRect are passed over,
// though their children can still be hit.
int UiModule::HitTest(Vec2 p) const {
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        const Node& n = nodes_[i];
        if (!n.rect || !Contains(n.px, p))
            continue;
        const GameObject& go = *n.object;
        // A button that is not interactable still counts as hit, so it blocks the press from
        // whatever lies beneath it.
        if (const Button* b = go.GetComponent<Button>(); b && b->isActiveAndEnabled())
            return static_cast<int>(i);
        if (const InputField* f = go.GetComponent<InputField>(); f && f->isActiveAndEnabled())
            return static_cast<int>(i);
        if (const Image* img = go.GetComponent<Image>();
            img && img->isActiveAndEnabled() && img->raycastTarget)
            return static_cast<int>(i);
        if (const Text* t = go.GetComponent<Text>(); t && t->isActiveAndEnabled() && t->raycastTarget)
            return static_cast<int>(i);
    }
    return -1;
}

void UiModule::Focus(InputField* field) {
    InputField* old = focused_.Get();
    if (old == field)
        return;
    // The new focus is in place before the old field's EndEdit runs its operations, so a focus
    // change made by those is not overwritten here.
    focused_.Reset(field);
    // Starts the blink in its visible part, so the caret shows at once.
    caretClock_ = 0;
    if (old)
        old->EndEdit();
}

void UiModule::HandlePointer() {
    const Vec2 pos = Input::PointerPosition();
    if (Input::PointerPressedThisFrame()) {
        const int hit = HitTest(pos);
        pointerTaken_ = hit >= 0;
        pressed_.Reset();
        InputField* newFocus = nullptr;
        if (hit >= 0) {
            GameObject& go = *nodes_[static_cast<std::size_t>(hit)].object;
            if (Button* b = go.GetComponent<Button>(); b && b->isActiveAndEnabled() && b->interactable)
                pressed_.Reset(b);
            if (InputField* f = go.GetComponent<InputField>();
                f && f->isActiveAndEnabled() && f->interactable)
                newFocus = f;
        }
        // A press on anything but an interactable text input, empty space included, ends the
        // current edit.
        Focus(newFocus);
    } else if (!Input::PointerHeld() && !Input::PointerReleasedThisFrame()) {
        // Cleared only on a frame without press, hold or release, so the joysticks still see the
        // press as taken on the release frame.
        pointerTaken_ = false;
    }
    // Not an else branch: a press and release within one frame still click.
    if (Input::PointerReleasedThisFrame()) {
        Button* b = pressed_.Get();
        // Cleared before the click, so its operations no longer find a pressed button. The state
        // is tested again below because the button may have been hidden or disabled during the
        // hold.
        pressed_.Reset();
        if (b && b->isActiveAndEnabled() && b->interactable) {
            const UiRect* r = b->GetComponent<UiRect>();
            if (!r || r->ContainsScreenPoint(pos))
                b->Click();
        }
    }
}

Button* UiModule::TopmostSubmitButton() const {
    for (std::size_t i = nodes_.size(); i-- > 0;)
        if (Button* b = nodes_[i].object->GetComponent<Button>();
            b && b->submit && b->interactable && b->isActiveAndEnabled())
            return b;
    return nullptr;
}

void UiModule::HandleKeyboard() {
    InputField* f = focused_.Get();
    if (!f) {
        if (Input::SubmitPressedThisFrame())
            if (Button* b = TopmostSubmitButton())
                b->Click();
        return;
    }
    // A field hidden or disabled while focused ends its edit here, and this frame's typed text is
    // not given to it.
    if (!f->isActiveAndEnabled() || !f->interactable) {
        Focus(nullptr);
        return;
    }
    // Text goes in before Backspace and Enter are handled, so characters arriving in the same
    // frame as Enter belong to the finished edit.
    f->Type(Input::TextThisFrame());
    if (Input::KeyPressedThisFrame(Key::Backspace))
        f->Backspace();
    if (Input::KeyPressedThisFrame(Key::Enter)) {
        // Focus is dropped first, so onEndEdit may focus another field. This Enter does not also
        // press the submit button, as that branch needs no focus on entry.
        focused_.Reset();
        f->EndEdit();
    }
}

void UiModule::OnInput() {
    caretClock_ += Time::unscaledDeltaTime();
    // Only a press or a release (to find the control under the pointer) or a submit key with no
    // text input focused (to find the topmost shown main button) looks at the layout here; other
    // frames leave it to the drawing, and headless runs, which draw nothing, lay out only for
    // such input (or when a tool asks).
    const bool pointerEvent = Input::PointerPressedThisFrame() || Input::PointerReleasedThisFrame();
    const bool submitEvent = !focused_.Get() && Input::SubmitPressedThisFrame();
    if (pointerEvent || submitEvent)
        Layout();
    HandlePointer();
    HandleKeyboard();
    // By index: refreshing a label does not change the list, but stay safe anyway.
    const std::vector<InputField*>& fields = InputField::Enabled();
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i]->RefreshLabels();
    // By index: a joystick reading the pointer may not change the list, but stay safe anyway.
    const std::vector<Joystick*>& sticks = Joystick::Enabled();
    for (std::size_t i = 0; i < sticks.size(); ++i)
        sticks[i]->ReadPointer(pointerTaken_);
}

void UiModule::OnRender() {
    Draw2D* draw = Draw2D::Current();
    if (!draw)
        return;
    Draw(*draw);
}

void UiModule::Draw(Draw2D& draw) {
    Layout(); // game code may have moved things since the input step
    struct Squeeze {
        Vec2 center;
        float factor;
        std::size_t end;
    };
    // A stack of pressed buttons around the current node. Subtrees nest, so the innermost ends
    // first and popping from the back is enough; it happens before the skips below so that none
    // outlives its subtree.
    std::vector<Squeeze> squeezes;
    // Visible for the first 0.55 of each second: a clock of 2.3 shows the caret, 2.7 hides it.
    const bool caretOn = std::fmod(caretClock_, 1.0f) < 0.55f;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        while (!squeezes.empty() && i >= squeezes.back().end)
            squeezes.pop_back();
        const Node& n = nodes_[i];
        if (!n.rect)
            continue; // canvases and plain groups draw nothing of their own
        GameObject& go = *n.object;
        Rect2D r = n.px;
        float k = std::min(std::fabs(n.unitsToPixels.x), std::fabs(n.unitsToPixels.y));
        // Outermost first: an inner centre was computed after the outer squeezes had been applied.
        for (const Squeeze& s : squeezes) {
            r = ScaleAbout(r, s.center, s.factor);
            k *= s.factor;
        }
        RgbaF tint{1, 1, 1, 1};
        if (Button* b = go.GetComponent<Button>(); b && b->isActiveAndEnabled()) {
            if (!b->interactable) {
                tint = b->disabledTint;
            } else if (b->IsPressed()) {
                tint = b->pressedTint;
                const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
                // The entry serves the nodes below the button; its own rectangle is scaled by hand
                // next, as the loop above has already run. Children shrink with it but do not take
                // its tint.
                squeezes.push_back({c, b->pressedScale, n.subtreeEnd});
                r = ScaleAbout(r, c, b->pressedScale);
                k *= b->pressedScale;
            }
        }
        // Tested after the squeeze is pushed, so the children of an empty or mirrored button still
        // get it.
        if (r.w <= 0 || r.h <= 0)
            continue;
        if (Image* img = go.GetComponent<Image>(); img && img->isActiveAndEnabled()) {
            // At most half the shorter side: a radius of 30 px on a 100 by 40 px box becomes 20.
            const float radius = std::min(img->cornerRadius * k, std::min(r.w, r.h) * 0.5f);
            const auto paint = [&](const Rect2D& box, RgbaF color) {
                if (img->icon.empty())
                    draw.FillRect(box, color, radius);
                else
                    draw.DrawIcon(img->icon, box, color);
            };
            // The shadow takes only the tint's alpha, so it fades with a disabled button but keeps
            // its colour.
            if (img->shadowColor.a > 0)
                paint(Offset(r, img->shadowOffset * k), Multiply(img->shadowColor, {1, 1, 1, tint.a}));
            paint(r, Multiply(img->color, tint));
        }
        if (Text* t = go.GetComponent<Text>(); t && t->isActiveAndEnabled() && !t->text.empty()) {
            const float px = LabelPixelSize(draw, *t, r, k);
            if (t->shadowColor.a > 0)
                draw.DrawText(t->text, Offset(r, t->shadowOffset * k), px, t->shadowColor, t->alignment);
            draw.DrawText(t->text, r, px, Multiply(t->color, tint), t->alignment);
        }
        if (InputField* f = go.GetComponent<InputField>(); f && f == focused_.Get() && caretOn) {
            // The caret after the text, in the label that shows it (or in the field itself).
            const Text* label = f->textComponent.Get();
            const UiRect* labelRect = label ? label->GetComponent<UiRect>() : nullptr;
            const Rect2D box = labelRect ? labelRect->ScreenRect() : r;
            const float labelK = labelRect ? labelRect->PixelsPerUnit() : k;
            const float px = label ? LabelPixelSize(draw, *label, box, labelK) : 40.0f * k;
            const float width = f->text.empty() ? 0.0f : draw.MeasureText(f->text, px).x;
            const TextAlign align = label ? label->alignment : TextAlign::Left;
            float x = box.x + width;
            if (align == TextAlign::Center)
                x = box.x + (box.w + width) * 0.5f;
            else if (align == TextAlign::Right)
                x = box.x + box.w;
            const float h = px * 1.1f;
            const float w = std::max(2.0f, px * 0.08f);
            // Set one caret width past the text's end and centred in height. For centred text of
            // width 100 in a box at 100 with width 300, the text ends at 300, which is where x
            // stands.
            draw.FillRect({x + w, box.y + (box.h - h) * 0.5f, w, h}, f->caretColor, w * 0.5f);
        }
    }
    // Drawn after all nodes, so held joysticks lie on top of every canvas.
    for (const Joystick* j : Joystick::Enabled())
        if (j->IsHeld())
            j->Draw(draw);
}

TT_ENGINE_MODULE(Ui, 110, [](const ModuleOptions&) -> std::unique_ptr<EngineModule> {
    return std::make_unique<UiModule>();
});

} // namespace Platform
