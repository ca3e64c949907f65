/*
 * Two static hooks, for captures and joins, each claim a slot in the pool, fill in its Floater and
 * call Show, which starts the text's life and places it at once. Update then ages the live slots,
 * moves them through Place and hides those whose time is up. Floaters and texts share one index,
 * so a slot number means the same entry in both lists. joinSlot_ remembers which slot holds the
 * join text that can still grow, and must be dropped whenever that slot expires or is taken for a
 * capture.
 */
#include "feedback/FloatingTexts.h"

#include "contestants/Contestant.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "ragdolls/Ragdoll.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Feedback {

namespace {
constexpr int kPlayerIndex = 0;
// The largest size_t, which no slot index reaches; joinSlot_ starts at the same value.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
} // namespace

void FloatingTexts::Awake() {
    instance = this;
    // Null texts get a Floater too, which keeps the indices aligned. Later loops run over
    // floaters_ and index texts, so texts must not get shorter after this.
    floaters_.assign(texts.size(), Floater{});
    for (const auto& t : texts)
        if (t)
            t->gameObject().SetActive(false);
}

void FloatingTexts::OnDestroy() {
    // If another instance has registered itself since, its registration is left alone.
    if (instance.Get() == this)
        instance = nullptr;
}

// The first hidden slot wins; with none hidden, the live one with the lowest order does, so live
// orders 7, 5, 6 give slot 1. Null texts are passed over, which lets Show dereference the result
// unchecked; kNone means the pool has no usable text.
std::size_t FloatingTexts::TakeSlot() {
    std::size_t best = kNone;
    for (std::size_t i = 0; i < floaters_.size(); ++i) {
        if (!texts[i])
            continue;
        if (!floaters_[i].live)
            return i;
        if (best == kNone || floaters_[i].order < floaters_[best].order)
            best = i;
    }
    return best;
}

// The caller sets join, follow and world first, because Place reads them before this returns. The
// fresh order also makes a join text that has just grown the newest, so it is the last to be
// reused.
void FloatingTexts::Show(std::size_t slot, const std::string& text, Platform::RgbaF color) {
    Floater& f = floaters_[slot];
    f.age = 0;
    f.live = true;
    f.order = nextOrder_++;
    Platform::Text& t = *texts[slot];
    t.text = text;
    t.color = color;
    t.gameObject().SetActive(true);
    Place(slot);
}

void FloatingTexts::FloorCaptured(int contestantIndex, Platform::Vec3 floorPosition) {
    FloatingTexts* self = instance.Get();
    if (!self || contestantIndex != kPlayerIndex)
        return;
    const std::size_t slot = self->TakeSlot();
    if (slot == kNone)
        return;
    // The slot taken may be the growing join text; it shows a capture from here on, so the next
    // join has to open another.
    if (slot == self->joinSlot_)
        self->joinSlot_ = kNone;
    Floater& f = self->floaters_[slot];
    f.join = false;
    f.count = 1;
    f.follow = nullptr;
    // Lanes 0, 1, -1, 0, ... while captures follow each other closely.
    const bool soon = self->sinceCapture_ >= 0 && self->sinceCapture_ <= self->joinMergeSeconds;
    self->captureLane_ = soon ? (self->captureLane_ == 0 ? 1 : self->captureLane_ == 1 ? -1 : 0) : 0;
    self->sinceCapture_ = 0;
    // With a stagger of 1.6, captures half a second apart start 0, 1.6 and -1.6 metres along world
    // X, and the fourth is back at 0; a gap longer than joinMergeSeconds also restarts at 0.
    f.world = floorPosition + self->captureOffset +
              Platform::Vec3{self->captureStagger * static_cast<float>(self->captureLane_), 0, 0};
    self->Show(slot, "+1", self->captureColor);
}

void FloatingTexts::Joined(const Gameplay::ContestantBase::Contestant& contestant) {
    FloatingTexts* self = instance.Get();
    if (!self || contestant.contestantIndex != kPlayerIndex)
        return;
    std::size_t slot = self->joinSlot_;
    // Show resets the age at each join, so the window runs from the latest join, not the first:
    // with 0.8 seconds, joins at 0, 0.7 and 1.4 end as one "+3".
    const bool merge = slot != kNone && self->floaters_[slot].live && self->floaters_[slot].join &&
                       self->floaters_[slot].age <= self->joinMergeSeconds;
    if (!merge) {
        slot = self->TakeSlot();
        if (slot == kNone)
            return;
        // A reused slot still carries the count of its previous text.
        self->floaters_[slot].count = 0;
    }
    Floater& f = self->floaters_[slot];
    f.join = true;
    ++f.count;
    f.follow = contestant.LeaderRagdoll() ? &contestant.LeaderRagdoll()->gameObject() : nullptr;
    // This position serves when there is no leader to follow; otherwise Place replaces it with the
    // leader's.
    f.world = contestant.GetMiddlePosition() + self->joinOffset;
    self->joinSlot_ = slot;
    self->Show(slot, "+" + std::to_string(f.count), self->joinColor);
}

void FloatingTexts::Place(std::size_t slot) {
    Floater& f = floaters_[slot];
    Platform::Text& t = *texts[slot];
    // The followed position is written back to world, so if the reference becomes empty the text
    // stays where the leader last was.
    if (f.follow)
        f.world = f.follow->transform().position() + joinOffset;
    const float u = lifetime > 0 ? std::clamp(f.age / lifetime, 0.0f, 1.0f) : 1.0f;
    if (!cam)
        return;
    const Platform::Vec3 p = cam->WorldToScreenPoint(f.world + Platform::Vec3{0, rise * u, 0});
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.z <= 0) {
        t.color.a = 0; // behind the camera: nothing to show this frame
        return;
    }
    Platform::Transform& tr = t.transform();
    // The projected depth is dropped and the text keeps its own z.
    tr.SetPosition({p.x, p.y, tr.position().z});
    // Pops in large, settles in its first fifth, fades over its last two fifths.
    const float pop = u < 0.2f ? popScale + (1.0f - popScale) * (u / 0.2f) : 1.0f;
    tr.SetLocalScale({pop, pop, 1});
    const Platform::RgbaF base = f.join ? joinColor : captureColor;
    // Worked out from the configured colour, not from the current alpha, so the fade does not
    // compound and a text hidden behind the camera comes back. Alpha is full until u = 0.6 and
    // half at 0.8.
    t.color.a = base.a * std::clamp((1.0f - u) / 0.4f, 0.0f, 1.0f);
}

void FloatingTexts::Update() {
    const float dt = Platform::Time::deltaTime();
    // A negative value means no capture yet and must not be advanced, or it would climb to 0 and
    // pass for a recent one.
    if (sinceCapture_ >= 0 && std::isfinite(dt))
        sinceCapture_ += std::max(0.0f, dt);
    for (std::size_t i = 0; i < floaters_.size(); ++i) {
        Floater& f = floaters_[i];
        if (!f.live || !texts[i])
            continue;
        f.age += std::isfinite(dt) ? std::max(0.0f, dt) : 0.0f;
        if (f.age >= lifetime) {
            f.live = false;
            f.follow = nullptr;
            texts[i]->gameObject().SetActive(false);
            // Forgotten here so that a later join does not take an expired text for the growing
            // one.
            if (joinSlot_ == i)
                joinSlot_ = kNone;
            continue;
        }
        Place(i);
    }
}

std::vector<std::string> FloatingTexts::ShownTexts() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < floaters_.size(); ++i)
        out.push_back(floaters_[i].live && texts[i] ? texts[i]->text : std::string());
    return out;
}

} // namespace Feedback

TT_COMPONENT(Feedback::FloatingTexts) {
    using Feedback::FloatingTexts;
    type.Field("cam", &FloatingTexts::cam);
    type.Field("texts", &FloatingTexts::texts);
    type.FieldAtLeast("lifetime", &FloatingTexts::lifetime, 0.05f);
    type.Field("rise", &FloatingTexts::rise);
    type.Field("captureOffset", &FloatingTexts::captureOffset);
    type.Field("joinOffset", &FloatingTexts::joinOffset);
    type.FieldAtLeast("joinMergeSeconds", &FloatingTexts::joinMergeSeconds, 0.0f);
    type.Field("captureColor", &FloatingTexts::captureColor);
    type.Field("joinColor", &FloatingTexts::joinColor);
    type.Field("popScale", &FloatingTexts::popScale, 0.1f, 4.0f);
    type.FieldAtLeast("captureStagger", &FloatingTexts::captureStagger, 0.0f);
}
