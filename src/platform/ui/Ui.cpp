/*
 * Implements the behaviour of the UI components and registers their fields and operations for
 * scene data. Canvases and input fields add themselves to lists while enabled, which other code
 * reads through the static accessors. UiRect holds the anchors and offsets that VerticalLayout
 * rewrites, and its placed screen rectangle answers hit tests. Buttons and input fields ask the
 * current UiModule about press and focus, and report clicks and finished edits through callbacks.
 */
#include "platform/ui/Ui.h"

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Transform.h"
#include "platform/core/Utf8.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/UiModule.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Platform {

// ---- text alignment in scene data ----

bool FieldCodec<TextAlign>::Read(const nlohmann::json& j, ReadContext& ctx, TextAlign* out,
                                 const NumericRange&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Case does not matter. The cast to unsigned char is required because tolower is undefined
        // for negative values other than EOF.
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        TextAlign a;
        bool known = true;
        if (s == "left")
            a = TextAlign::Left;
        else if (s == "center" || s == "centre")
            a = TextAlign::Center;
        else if (s == "right")
            a = TextAlign::Right;
        else
            known = false;
        if (known) {
            // The value is checked even when the caller passes no place to store it.
            if (out)
                *out = a;
            return true;
        }
    }
    return ctx.Fail("expected \"left\", \"center\" or \"right\", got " + ReadContext::Describe(j));
}

nlohmann::json FieldCodec<TextAlign>::Write(const TextAlign& v) {
    switch (v) {
    case TextAlign::Left:
        return "left";
    case TextAlign::Right:
        return "right";
    case TextAlign::Center:
        // Center shares the final return with any value outside the enum, so some valid string is
        // always written.
        break;
    }
    return "center";
}

// ---- Canvas ----

namespace {
std::vector<Canvas*>& EnabledCanvases() {
    static std::vector<Canvas*> list;
    return list;
}
std::uint64_t nextCanvasSequence = 0;
} // namespace

float Canvas::ComputeScaleFactor(Vec2 screen, Vec2 reference, float match) {
    // Written as negated comparisons so that NaN is caught too; the logarithms below need positive
    // ratios.
    if (!(screen.x > 0) || !(screen.y > 0) || !(reference.x > 0) || !(reference.y > 0))
        return 1.0f;
    const float m = std::clamp(std::isfinite(match) ? match : 0.5f, 0.0f, 1.0f);
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    // Blending the logarithms weighs ratios evenly: twice the reference width and half its height
    // at match 0.5 give 1 and -1, which cancel to scale 1. Match 0 follows the width alone and
    // match 1 the height alone.
    const float s = std::exp2(logW + (logH - logW) * m);
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

const std::vector<Canvas*>& Canvas::EnabledInDrawOrder() {
    // One list, refilled each call: no allocation once it has grown to the number of canvases.
    static std::vector<Canvas*> ordered;
    // The caller gets a reference to this same list, so the next call changes what an earlier one
    // returned. The list of enabled canvases keeps its own order.
    ordered.assign(EnabledCanvases().begin(), EnabledCanvases().end());
    // Creation sequences are unique, so this order is total and no stable sort (which takes a
    // temporary buffer from the heap) is needed.
    std::sort(ordered.begin(), ordered.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder)
            return a->sortOrder < b->sortOrder;
        return a->sequence_ < b->sequence_;
    });
    return ordered;
}

void Canvas::Awake() {
    // Taken on creation, not on enabling, so a canvas that is hidden and shown again keeps its
    // place among those with equal sortOrder.
    sequence_ = ++nextCanvasSequence;
}

void Canvas::OnEnable() {
    auto& list = EnabledCanvases();
    // Guards against a second entry, which would make the canvas appear twice in the draw order.
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

void Canvas::OnDisable() {
    std::erase(EnabledCanvases(), this);
}

// ---- UiRect ----

bool UiRect::ContainsScreenPoint(Vec2 p) const {
    const Rect2D& r = screenRect_;
    // All four edges count as inside, so a point on the shared edge of two touching rects is in
    // both. A rect not yet placed contains nothing.
    return placed_ && p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

Vec2 UiRect::AnchoredPosition() const {
    const Vec2 size = SizeDelta();
    // This is the pivot's offset from the anchors: offsetMin.x 10, width 100 and pivot.x 0.5 give
    // 60.
    return {offsetMin.x + size.x * pivot.x, offsetMin.y + size.y * pivot.y};
}

void UiRect::SetAnchoredPosition(Vec2 p) {
    // Both corners move by the same difference, so the size stays as it was.
    const Vec2 d = p - AnchoredPosition();
    offsetMin = offsetMin + d;
    offsetMax = offsetMax + d;
}

void UiRect::SetSizeDelta(Vec2 size) {
    // The pivot point stays fixed while the edges move around it: position 60, pivot 0.5 and a new
    // width of 40 give offsets 40 and 80.
    const Vec2 ap = AnchoredPosition();
    offsetMin = {ap.x - size.x * pivot.x, ap.y - size.y * pivot.y};
    offsetMax = {ap.x + size.x * (1 - pivot.x), ap.y + size.y * (1 - pivot.y)};
}

// ---- Button ----

bool Button::Click() {
    // A refused click returns false and raises none of the callbacks.
    if (!interactable || !isActiveAndEnabled())
        return false;
    // Copies: an operation may change this button (or destroy its object at the end of the frame).
    const std::vector<OperationRef> targets = onClick;
    // The order is fixed: listeners for any button first, then the operations from scene data,
    // then this button's own listeners.
    AnyClicked().Call();
    for (const OperationRef& op : targets)
        op.Call();
    clicked.Call();
    return true;
}

Callback<>& Button::AnyClicked() {
    static Callback<> cb;
    return cb;
}

bool Button::IsPressed() const {
    UiModule* ui = UiModule::Current();
    if (!ui || ui->PressedButton() != this)
        return false;
    const UiRect* r = GetComponent<UiRect>();
    // A press that slides off the button reads as not pressed and counts again when the pointer
    // returns. Without a UiRect there is no area to test, so the press alone decides.
    return !r || r->ContainsScreenPoint(Input::PointerPosition());
}

// ---- InputField ----

void InputField::SetText(std::string value) {
    // The limit counts characters, not bytes, so a multi-byte character is not split; 0 means no
    // limit.
    if (characterLimit > 0)
        value = std::string(Utf8::Prefix(value, static_cast<std::size_t>(characterLimit)));
    text = std::move(value);
    RefreshLabels();
}

void InputField::Type(std::string_view utf8) {
    if (utf8.empty())
        return;
    // Counted once and then kept up to date, rather than scanning the text again for each
    // character.
    std::size_t count = Utf8::CharCount(text);
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t len = Utf8::CharLength(utf8, i);
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // Control codes such as tab, newline and delete are dropped and do not use up the limit.
        const bool control = len == 1 && (b < 0x20 || b == 0x7F);
        if (!control) {
            // What no longer fits is discarded: with limit 5 and "abc" present, typing "defg" adds
            // only "de".
            if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit))
                break;
            text.append(utf8.substr(i, len));
            ++count;
        }
        // Skipped characters must advance the index too, or the loop would never end.
        i += len;
    }
    RefreshLabels();
}

void InputField::Backspace() {
    Utf8::RemoveLastChar(text);
    RefreshLabels();
}

void InputField::EndEdit() {
    onEndEdit.Call();
    // Copied after onEndEdit has run, so endEdit's listeners get the text as that operation left
    // it. The copy also keeps their argument unchanged if one of them edits the field.
    const std::string copy = text;
    endEdit.Call(copy);
}

bool InputField::IsFocused() const {
    UiModule* ui = UiModule::Current();
    return ui && ui->FocusedField() == this;
}

void InputField::RefreshLabels() {
    if (Text* t = textComponent.Get())
        t->text = text;
    if (Text* p = placeholder.Get())
        if (p->enabled() != text.empty())
            p->SetEnabled(text.empty());
}

void InputField::Start() {
    RefreshLabels();
}

namespace {
std::vector<InputField*>& EnabledFields() {
    static std::vector<InputField*> list;
    return list;
}
} // namespace

void InputField::OnEnable() {
    auto& list = EnabledFields();
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
    RefreshLabels();
}

void InputField::OnDisable() {
    std::erase(EnabledFields(), this);
}

void InputField::OnDestroy() {
    // Erasing an absent entry does nothing, so this may follow OnDisable; it makes sure no pointer
    // to a destroyed field stays in the list.
    std::erase(EnabledFields(), this);
}

const std::vector<InputField*>& InputField::Enabled() {
    return EnabledFields();
}

// ---- VerticalLayout ----

void VerticalLayout::Arrange(float parentHeightUnits) {
    // Distance already used, measured down from the parent's top edge in canvas units.
    float cursor = paddingTop;
    for (Transform* child : transform().children()) {
        GameObject& go = child->gameObject();
        // Hidden children take no room, so the rows below them close up.
        if (!go.activeSelf())
            continue;
        UiRect* r = go.GetComponent<UiRect>();
        if (!r)
            continue;
        // Read before the anchors are overwritten. A child stretched over a parent of 200 with
        // offsets 10 and -10 has height 200 - 10 - 10 = 180. After this pass both anchors are 1
        // and the offsets differ by that height, so arranging again yields the same result.
        const float ownHeight =
            (r->anchorMax.y - r->anchorMin.y) * parentHeightUnits + r->offsetMax.y - r->offsetMin.y;
        const float h = childHeight > 0 ? childHeight : std::max(0.0f, ownHeight);
        r->anchorMin.y = 1;
        r->anchorMax.y = 1;
        // Offsets are negative because y grows upwards from the top anchor: padding 10 and height
        // 40 give -10 and -50, and with spacing 5 the next child starts at -55.
        r->offsetMax.y = -cursor;
        r->offsetMin.y = -(cursor + h);
        if (controlChildWidth) {
            // Stretches the child between the paddings; otherwise its horizontal placement is left
            // untouched.
            r->anchorMin.x = 0;
            r->anchorMax.x = 1;
            r->offsetMin.x = paddingLeft;
            r->offsetMax.x = -paddingRight;
        }
        cursor += h + spacing;
    }
}

} // namespace Platform

// ---- scene data ----

TT_COMPONENT(Platform::Canvas) {
    using Platform::Canvas;
    type.Field("referenceResolution", &Canvas::referenceResolution);
    type.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight, 0, 1);
    type.Field("landscapeMatch", &Canvas::landscapeMatch, -1, 1);
    type.Field("sortOrder", &Canvas::sortOrder);
}

TT_COMPONENT(Platform::UiRect) {
    using Platform::UiRect;
    type.Field("anchorMin", &UiRect::anchorMin);
    type.Field("anchorMax", &UiRect::anchorMax);
    type.Field("offsetMin", &UiRect::offsetMin);
    type.Field("offsetMax", &UiRect::offsetMax);
    type.Field("pivot", &UiRect::pivot);
}

TT_COMPONENT(Platform::Image) {
    using Platform::Image;
    type.Field("color", &Image::color);
    type.FieldAtLeast("cornerRadius", &Image::cornerRadius, 0);
    type.Field("icon", &Image::icon);
    type.Field("raycastTarget", &Image::raycastTarget);
    type.Field("shadowColor", &Image::shadowColor);
    type.Field("shadowOffset", &Image::shadowOffset);
}

TT_COMPONENT(Platform::Text) {
    using Platform::Text;
    type.Field("text", &Text::text);
    type.Field("color", &Text::color);
    type.Field("fontSize", &Text::fontSize, 1, 1000);
    type.Field("alignment", &Text::alignment);
    type.Field("shrinkToFit", &Text::shrinkToFit);
    type.Field("raycastTarget", &Text::raycastTarget);
    type.Field("shadowColor", &Text::shadowColor);
    type.Field("shadowOffset", &Text::shadowOffset);
}

TT_COMPONENT(Platform::Button) {
    using Platform::Button;
    type.Field("onClick", &Button::onClick);
    type.Field("interactable", &Button::interactable);
    type.Field("pressedTint", &Button::pressedTint);
    type.Field("disabledTint", &Button::disabledTint);
    type.Field("pressedScale", &Button::pressedScale, 0.5, 1.5);
    type.Field("submit", &Button::submit);
    // Scene data reaches the click through PerformClick, not through the Click above that returns
    // a bool.
    type.Operation("Click", &Button::PerformClick);
}

TT_COMPONENT(Platform::InputField) {
    using Platform::InputField;
    type.Field("text", &InputField::text);
    type.Field("placeholder", &InputField::placeholder);
    type.Field("textComponent", &InputField::textComponent);
    // Zero has to remain allowed, since SetText and Type take it as no limit.
    type.FieldAtLeast("characterLimit", &InputField::characterLimit, 0);
    type.Field("interactable", &InputField::interactable);
    type.Field("onEndEdit", &InputField::onEndEdit);
    type.Field("caretColor", &InputField::caretColor);
}

TT_COMPONENT(Platform::VerticalLayout) {
    using Platform::VerticalLayout;
    type.Field("spacing", &VerticalLayout::spacing);
    type.Field("paddingLeft", &VerticalLayout::paddingLeft);
    type.Field("paddingRight", &VerticalLayout::paddingRight);
    type.Field("paddingTop", &VerticalLayout::paddingTop);
    // Zero selects each child's own height in Arrange; a positive value gives every row the same
    // height.
    type.FieldAtLeast("childHeight", &VerticalLayout::childHeight, 0);
    type.Field("controlChildWidth", &VerticalLayout::controlChildWidth);
}
