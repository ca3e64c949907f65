/*
 * Emits bursts of particles and moves them until their lifetimes run out. Play only marks a burst
 * as pending; the next Simulate call emits it, then ages, moves and removes particles, and finally
 * decides whether to loop or to destroy the object. Enabled systems are kept in a list that All()
 * exposes.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/Time.h"
#include "platform/render/ComponentList.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {
std::vector<ParticleSystem*>& Systems() {
    // Room for the effects a busy match shows at once, so that showing one takes no memory.
    static std::vector<ParticleSystem*> list = [] {
        // The list can still grow beyond 256 systems, but then it allocates.
        std::vector<ParticleSystem*> v;
        v.reserve(256);
        return v;
    }();
    return list;
}
std::uint64_t NextSeed() {
    // Effects draw from their own generators, never from the game's shared random source.
    static std::uint64_t counter = 0x9E3779B97F4A7C15ull;
    // The step is odd, so seeds do not repeat before the 64-bit counter has gone through all its
    // values. They depend only on the order of creation.
    counter += 0x9E3779B97F4A7C15ull;
    return counter;
}
} // namespace

ParticleSystem::ParticleSystem() : random_(NextSeed()) {}

void ParticleSystem::ReserveBurst() {
    // Uses the same limits as Emit, so a negative count reserves nothing.
    particles_.reserve(static_cast<std::size_t>(std::clamp(count, 0, 4096)));
}

void ParticleSystem::Play() {
    // Room for the burst now (an effect is played as it is made), not when it is emitted.
    ReserveBurst();
    // A flag, not a counter: two calls before the next Simulate give one burst. Particles still
    // alive are kept.
    pendingBurst_ = true;
    playing_ = true;
    destroyRequested_ = false;
}

void ParticleSystem::Emit() {
    const int n = std::clamp(count, 0, 4096);
    const Vec3 origin = transform().position();
    // Living particles stay, so room is needed for them as well as for the burst.
    particles_.reserve(particles_.size() + static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Particle p;
        // A direction in the unit sphere, tilted upwards by the bias.
        const float z = random_.NextFloat(-1, 1);
        const float a = random_.NextFloat(0, 6.2831853f);
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        Vec3 dir{r * std::cos(a), z, r * std::sin(a)};
        // The bias folds downward directions up, then lifts them all. With bias 0.6, y = -0.5
        // becomes 0.3 - 0.2 = 0.1, and 0.7 after the lift.
        dir.y = std::abs(dir.y) * upwardBias + dir.y * (1 - upwardBias);
        dir = (dir + Vec3{0, upwardBias, 0}).Normalized();
        // Bias 1/3 cancels a direction straight down: 1/3 - 2/3 + 1/3 = 0.
        if (dir.SqrMagnitude() == 0)
            dir = Vec3::Up();
        p.position = origin;
        p.velocity = dir * (speed * (1 - speedSpread * random_.Value()));
        // The spread only shortens: 0.6 s with spread 0.3 gives 0.42 to 0.6 s. The minimum keeps
        // life above zero when the spread is 1.
        p.life = std::max(0.01f, lifetime * (1 - lifetimeSpread * random_.Value()));
        p.size = size * random_.NextFloat(0.7f, 1.3f);
        p.spin = random_.NextFloat(-6, 6);
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (pendingBurst_) {
        pendingBurst_ = false;
        Emit();
        // isPlaying() remains true after this while particles are alive.
        if (!loop)
            playing_ = false;
    }
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        // Drag: a step of 0.1 s keeps 85% of the velocity. The cap stops steps longer than 2/3 s
        // from reversing it.
        p.velocity = p.velocity * (1 - std::min(1.0f, 1.5f * dt));
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    // Must come before the destroy check: the pending burst keeps isPlaying() true, so a running
    // loop is not destroyed between bursts.
    if (loop && playing_ && particles_.empty())
        pendingBurst_ = true;
    if (destroyWhenDone && !isPlaying() && !destroyRequested_) {
        // Keeps Destroy from being called again if Simulate runs once more before the object is
        // gone.
        destroyRequested_ = true;
        Destroy(&gameObject());
    }
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

const std::vector<ParticleSystem*>& ParticleSystem::All() {
    return Systems();
}

void ParticleSystem::OnEnable() {
    ListAdd(Systems(), this, listIndex_);
    // Enabling the component again queues another burst, since OnDisable leaves particles and
    // flags as they were.
    if (playOnEnable)
        Play();
}

void ParticleSystem::OnDisable() {
    ListRemove(Systems(), listIndex_, [](ParticleSystem* s) -> std::size_t& { return s->listIndex_; });
}

} // namespace Platform

TT_COMPONENT(Platform::ParticleSystem) {
    using P = Platform::ParticleSystem;
    type.Field("startColor", &P::startColor);
    // Game code can set count directly, so Emit clamps to this range as well.
    type.Field("count", &P::count, 0, 4096);
    type.Field("lifetime", &P::lifetime, 0.01f, 60.0f);
    type.Field("lifetimeSpread", &P::lifetimeSpread, 0, 1);
    type.Field("speed", &P::speed, 0, 1000);
    type.Field("speedSpread", &P::speedSpread, 0, 1);
    type.Field("size", &P::size, 0, 100);
    type.Field("gravity", &P::gravity);
    type.Field("upwardBias", &P::upwardBias, 0, 1);
    type.Field("playOnEnable", &P::playOnEnable);
    type.Field("loop", &P::loop);
    type.Field("destroyWhenDone", &P::destroyWhenDone);
    type.Field("lumin", &P::lumin, 0, 1);
}
