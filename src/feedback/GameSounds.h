#pragma once
// Starts the match's sounds. Game code reports what happens through the static hooks (they do
// nothing in a scene without a GameSounds); the component turns each happening into a sound heard
// at the player's place: the player's own sounds at their full volume, an opponent's quieter and
// fading with its distance from the camera's target, so a busy map does not drown the player's.
// Hits on floors are panned by where they are on screen.
//
// Every frame it also follows the match: the music loop plays from the start control to the
// result, the last seconds of the clock tick, and the result plays the win or the lose stinger.
// Every button click of the interface plays a tap.
//
// Scene data (type "Feedback::GameSounds"): cam (the match camera), cameraFollow (whose target
// is the player's place), the volumes, the fade distances and the pitch rise of pickups.
#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"
#include "platform/render/Camera.h"

#include <string>

namespace CameraBase {
class CameraFollow;
}
namespace Gameplay::ContestantBase {
class Contestant;
}

namespace Feedback {

class GameSounds : public Platform::Component {
public:
    static inline Platform::Ref<GameSounds> instance;

    Platform::Ref<Platform::Camera> cam;
    Platform::Ref<CameraBase::CameraFollow> cameraFollow;
    // Volumes of the player's sounds and of an opponent's sound next to the camera's target.
    float playerVolume = 1.0f;
    float opponentVolume = 0.45f;
    // The player's hits are louder still than its other sounds; an opponent's hits are not.
    float playerHitVolume = 1.0f;
    float opponentHitVolume = 0.35f;
    // An opponent's sound is at its volume within fadeStart metres of the camera's target and
    // silent from fadeEnd on.
    float fadeStart = 6.0f;
    float fadeEnd = 28.0f;
    // How far a hit at the screen's edge is panned (0 none, 1 all the way).
    float panWidth = 0.7f;
    // A pickup's pitch rises by this much per unit of paint the crowd carries, up to pickupPitchMax.
    float pickupPitchStep = 0.01f;
    float pickupPitchMax = 1.5f;
    float musicVolume = 0.6f;
    float stingerVolume = 0.9f;
    float tapVolume = 0.7f;
    // The clock ticks while this many seconds or fewer remain (and more than none).
    int countdownSeconds = 5;

    // Hooks; the position is where it happens in the world.
    static void PaintCollected(const Gameplay::ContestantBase::Contestant& contestant,
                               Platform::Vec3 position);
    static void Thrown(int contestantIndex, Platform::Vec3 position);
    static void FloorHit(int contestantIndex, Platform::Vec3 position);
    static void FloorCaptured(int contestantIndex, Platform::Vec3 position);
    static void FlagPlanted(int contestantIndex, Platform::Vec3 position);
    static void Joined(int contestantIndex, Platform::Vec3 position);

    // How loud a sound of `contestantIndex` at `position` is heard, before its own volume.
    float HeardVolume(int contestantIndex, Platform::Vec3 position) const;
    // The pan of a point of the world by its place on screen (0 without a camera or screen).
    float PanOf(Platform::Vec3 position) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Follows the match: music, clock ticks, result stinger.
    void Update() override;

private:
    enum class Loudness { Plain, Hit };
    void Play(const char* sound, int contestantIndex, Platform::Vec3 position, float volume,
              float pitch = 1.0f, bool panned = false);
    // A hook's sound at the player's or an opponent's volume of its kind.
    static void PlayOf(const char* sound, int contestantIndex, Platform::Vec3 position, Loudness loudness,
                       bool panned, float pitch = 1.0f);
    void StopMusic();

    Platform::Callback<>::Id tapSubscription_{};
    bool subscribed_ = false;
    bool musicOn_ = false;
    bool resultPlayed_ = false;
    int lastRemaining_ = -1;
};

} // namespace Feedback
