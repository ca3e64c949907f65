#pragma once
// A burst of small cubes (paint splashes, landing puffs). The burst is emitted on the first
// frame after the effect is enabled (or Play() is called), so a start colour set right after
// the object is created still applies. Particles fly outwards and upwards, fall with gravity,
// and shrink away over their lifetime; a time scale of 0 holds them.
// Scene data (type "ParticleSystem"): startColor (RgbaF), count (20), lifetime (0.6 s),
// lifetimeSpread (0.3: each particle lives lifetime × (1 − spread·random)), speed (4),
// speedSpread (0.5), size (0.15), gravity (9.81, downwards), upwardBias (0.6: 0 a sphere of
// directions, 1 straight up), playOnEnable (true), loop (false: one burst), destroyWhenDone
// (false: destroy the object once every particle has died), lumin (0.35).
#include "platform/core/Component.h"
#include "platform/core/Random.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Vec3.h"

#include <vector>

namespace Platform {

class ParticleSystem : public Component {
public:
    RgbaF startColor{1, 1, 1, 1};
    int count = 20;
    float lifetime = 0.6f;
    float lifetimeSpread = 0.3f;
    float speed = 4;
    float speedSpread = 0.5f;
    float size = 0.15f;
    float gravity = 9.81f;
    float upwardBias = 0.6f;
    bool playOnEnable = true;
    bool loop = false;
    bool destroyWhenDone = false;
    float lumin = 0.35f;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float life = 1;
        float size = 0.1f;
        float spin = 0;
        RgbaF color;
    };

    ParticleSystem();

    void SetStartColor(RgbaF c) { startColor = c; }
    // Emits a new burst on the next frame.
    void Play();
    // Makes room for one burst now. An effect that starts hidden (shown later by game code)
    // calls this when it is made, so showing it during play takes no memory from the heap.
    void ReserveBurst();
    void Stop() { playing_ = pendingBurst_ = false; }
    void Clear() { particles_.clear(); }
    bool isPlaying() const { return playing_ || pendingBurst_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances the particles by `dt` seconds (Update calls it with the frame's scaled step).
    void Simulate(float dt);

    static const std::vector<ParticleSystem*>& All();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Emit();

    std::vector<Particle> particles_;
    SeededRandom random_;
    bool pendingBurst_ = false;
    bool playing_ = false;
    bool destroyRequested_ = false;
    std::size_t listIndex_ = static_cast<std::size_t>(-1);
};

} // namespace Platform
