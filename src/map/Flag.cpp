/*
 * Colours a flag, lets it fall in a routine spread over many frames, and reports the landing
 * through a callback. Prepare belongs before Fall, since landing shows the effect and then
 * schedules its destruction.
 */
#include "map/Flag.h"

#include "libraries/ColorLibrary.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Time.h"
#include "platform/render/ParticleSystem.h"

void Flag::Prepare(int contestantIndex) {
    const Platform::RgbaF color = Platform::RgbaF::From(
        Libraries::ColorLibrary::instance->GetColorDataByContestantIndex(contestantIndex).ragdollColor);
    for (const auto& gfx : gfxs)
        gfx->material()->SetColor(color);
    // The landing effect is hidden until the flag lands; its burst gets its room now, while
    // the flag is being made.
    if (anim) {
        std::vector<Platform::ParticleSystem*> effects;
        anim->GetComponentsInChildren(effects, true);
        for (Platform::ParticleSystem* effect : effects)
            effect->ReserveBurst();
    }
}

void Flag::Fall(Platform::Vec3 targetPos, float delay, float duration, std::function<void()> callback) {
    StartRoutine(FallTo(targetPos, delay, duration, std::move(callback)));
}

void Flag::Captured() {
    Platform::Destroy(&gameObject());
}

// Slow at both ends, fastest in the middle. From 10 to 2 at t = 0.25, s is 0.15625 and the result
// 8.75.
float Flag::SmoothStep(float from, float to, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const float s = t * t * (3.0f - 2.0f * t);
    return to * s + from * (1.0f - s);
}

Platform::Routine Flag::FallTo(Platform::Vec3 targetPos, float delay, float duration,
                               std::function<void()> callback) {
    co_await Platform::Seconds{delay};
    // Read after the delay, so the fall starts from wherever the flag is by then.
    const float startPosY = transform().localPosition().y;
    // x and z jump to the target at once; only the height is eased.
    Platform::Vec3 current = targetPos;
    float percent = 0;
    while (true) {
        current.y = SmoothStep(startPosY, targetPos.y, percent);
        transform().SetLocalPosition(current);
        percent += Platform::Time::deltaTime() / duration;
        co_await Platform::NextFrame{};
        if (percent >= 1)
            break;
    }
    // The loop ends without drawing percent 1, so the exact target is set here.
    transform().SetLocalPosition(targetPos);
    if (anim) {
        anim->SetActive(true);
        // The effect gets one second to play.
        Platform::Destroy(anim.Get(), 1.0f);
    }
    // Runs last, when the flag is already in its final place.
    if (callback)
        callback();
}

TT_COMPONENT(Flag) {
    type.Field("gfxs", &Flag::gfxs);
    type.Field("anim", &Flag::anim);
}
