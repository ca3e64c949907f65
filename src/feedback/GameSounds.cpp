/*
 * Game events come in through small hooks that name a sound and pass it to PlayOf, which picks a
 * volume by who caused it and does nothing without a registered instance. Play then lowers that
 * volume with distance from the camera's target and, where asked, pans by screen position. Update
 * works the other way, polling the match's panels and clock to start the music, swap it for the
 * win or lose sound and tick through the last moments. Button taps arrive by a subscription held
 * from OnEnable to OnDisable.
 */
#include "feedback/GameSounds.h"

#include "contestants/Contestant.h"
#include "match/GameManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Transform.h"
#include "platform/ui/Ui.h"
#include "presentation/CameraFollow.h"
#include "presentation/LosePanel.h"

#include <algorithm>
#include <cmath>

namespace Feedback {

namespace {
constexpr int kPlayerIndex = 0;
} // namespace

void GameSounds::Awake() {
    instance = this;
}

void GameSounds::OnEnable() {
    // A second subscription would sound each tap twice and overwrite the handle needed to remove
    // the first.
    if (subscribed_)
        return;
    // The handler holds a Ref and tests it before reading tapVolume, so it does not rely on a bare
    // this pointer.
    Platform::Ref<GameSounds> self(this);
    tapSubscription_ = Platform::Button::AnyClicked().Subscribe([self] {
        if (self)
            Platform::Audio::Current().Play("tap", {self->tapVolume, 1.0f, 0.0f});
    });
    subscribed_ = true;
}

void GameSounds::OnDisable() {
    if (subscribed_)
        Platform::Button::AnyClicked().Unsubscribe(tapSubscription_);
    subscribed_ = false;
    // Besides silencing the loop this clears musicOn_, so Update can start the music again once
    // the component is enabled.
    StopMusic();
}

void GameSounds::OnDestroy() {
    // An instance that registered later keeps its place.
    if (instance.Get() == this)
        instance = nullptr;
}

float GameSounds::HeardVolume(int contestantIndex, Platform::Vec3 position) const {
    if (contestantIndex == kPlayerIndex)
        return 1.0f;
    const Platform::GameObject* listener = cameraFollow ? cameraFollow->target.Get() : nullptr;
    // With nobody to measure from, sounds play at full volume instead of falling silent.
    if (!listener)
        return 1.0f;
    const Platform::Vec3 d = position - listener->transform().position();
    // Height is left out, so a sound high on a building is as loud as one at its foot.
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    if (!std::isfinite(distance) || distance >= fadeEnd)
        return 0.0f;
    if (distance <= fadeStart || fadeEnd <= fadeStart)
        return 1.0f;
    // Here fadeEnd is above fadeStart, so the divisor is positive. With a fade from 10 to 30, a
    // sound 15 away is heard at 1 - 5/20 = 0.75.
    return 1.0f - (distance - fadeStart) / (fadeEnd - fadeStart);
}

float GameSounds::PanOf(Platform::Vec3 position) const {
    const Platform::Vec2 screen = Platform::Input::ScreenSize();
    // Written as a negated comparison so that a NaN width is turned away along with zero, before
    // the division below.
    if (!cam || !(screen.x > 0))
        return 0.0f;
    const Platform::Vec3 p = cam->WorldToScreenPoint(position);
    if (!std::isfinite(p.x))
        return 0.0f;
    // The left edge maps to -1, the middle to 0 and the right edge to 1, with points off screen
    // held at the edges: x = 750 on a width of 1000 gives 0.5, which panWidth then scales.
    return std::clamp(p.x / screen.x * 2.0f - 1.0f, -1.0f, 1.0f) * panWidth;
}

void GameSounds::Play(const char* sound, int contestantIndex, Platform::Vec3 position, float volume,
                      float pitch, bool panned) {
    const float heard = volume * HeardVolume(contestantIndex, position);
    Platform::Audio::Current().Play(sound, {heard, pitch, panned ? PanOf(position) : 0.0f});
}

void GameSounds::PlayOf(const char* sound, int contestantIndex, Platform::Vec3 position, Loudness loudness,
                        bool panned, float pitch) {
    GameSounds* s = instance.Get();
    if (!s)
        return;
    const bool player = contestantIndex == kPlayerIndex;
    // Floor hits have their own pair of volumes, one for the player and one for opponents; Play
    // applies the distance factor on top.
    const float volume = loudness == Loudness::Hit ? (player ? s->playerHitVolume : s->opponentHitVolume)
                                                   : (player ? s->playerVolume : s->opponentVolume);
    s->Play(sound, contestantIndex, position, volume, pitch, panned);
}

void GameSounds::PaintCollected(const Gameplay::ContestantBase::Contestant& contestant,
                                Platform::Vec3 position) {
    const GameSounds* s = instance.Get();
    if (!s)
        return;
    // The pitch climbs with the paint carried: a step of 0.05 and a total of 4 give 1.2, up to
    // pickupPitchMax. A negative total counts as 0, so the pitch does not drop below 1.
    const float rise = s->pickupPitchStep * static_cast<float>(std::max(0, contestant.TotalAmmo()));
    PlayOf("pickup", contestant.contestantIndex, position, Loudness::Plain, false,
           std::min(s->pickupPitchMax, 1.0f + rise));
}

void GameSounds::Thrown(int contestantIndex, Platform::Vec3 position) {
    PlayOf("throw", contestantIndex, position, Loudness::Plain, false);
}

void GameSounds::FloorHit(int contestantIndex, Platform::Vec3 position) {
    PlayOf("hit", contestantIndex, position, Loudness::Hit, true);
}

void GameSounds::FloorCaptured(int contestantIndex, Platform::Vec3 position) {
    PlayOf("capture", contestantIndex, position, Loudness::Plain, true);
}

void GameSounds::FlagPlanted(int contestantIndex, Platform::Vec3 position) {
    PlayOf("flag", contestantIndex, position, Loudness::Plain, true);
}

void GameSounds::Joined(int contestantIndex, Platform::Vec3 position) {
    PlayOf("join", contestantIndex, position, Loudness::Plain, false);
}

void GameSounds::StopMusic() {
    // The flag keeps StopLoop from being called for music this component did not start, so calling
    // this twice does no harm.
    if (musicOn_)
        Platform::Audio::Current().StopLoop("music");
    musicOn_ = false;
}

void GameSounds::Update() {
    const GameManager* match = GameManager::instance.Get();
    if (!match)
        return;
    const bool won = match->winPanel && match->winPanel->activeInHierarchy();
    const bool lost = match->losePanel && match->losePanel->gameObject().activeInHierarchy();
    // A shown result rules out playing even if the game panel is still active; otherwise the music
    // would start again on the frame after StopMusic.
    const bool playing = match->gamePanel && match->gamePanel->activeInHierarchy() && !won && !lost;
    if (playing && !musicOn_) {
        Platform::Audio::Current().StartLoop("music", musicVolume);
        musicOn_ = true;
    }
    // The result panel stays up over many frames, and resultPlayed_ limits its sound to the first
    // of them. If both panels show, the win sound is chosen.
    if ((won || lost) && !resultPlayed_) {
        StopMusic();
        Platform::Audio::Current().Play(won ? "win" : "lose", {stingerVolume, 1.0f, 0.0f});
        resultPlayed_ = true;
    }
    if (!playing)
        return;
    const int remaining = match->gameDuration - match->TimePassed();
    // The clock holds one value over many frames, so comparing with the last one gives a single
    // tick for each value, and none at 0. With countdownSeconds at 5 the pitch goes from 1.0 at 5
    // left to 1.24 at 1 left.
    if (remaining != lastRemaining_ && remaining > 0 && remaining <= countdownSeconds) {
        // The last tick is the highest.
        const float pitch = 1.0f + 0.06f * static_cast<float>(countdownSeconds - remaining);
        Platform::Audio::Current().Play("tick", {playerVolume, pitch, 0.0f});
    }
    // Updated outside the countdown range too, so the comparison is always with the previous
    // playing frame.
    lastRemaining_ = remaining;
}

} // namespace Feedback

TT_COMPONENT(Feedback::GameSounds) {
    using Feedback::GameSounds;
    type.Field("cam", &GameSounds::cam);
    type.Field("cameraFollow", &GameSounds::cameraFollow);
    type.Field("playerVolume", &GameSounds::playerVolume, 0.0f, 4.0f);
    type.Field("opponentVolume", &GameSounds::opponentVolume, 0.0f, 4.0f);
    type.Field("playerHitVolume", &GameSounds::playerHitVolume, 0.0f, 4.0f);
    type.Field("opponentHitVolume", &GameSounds::opponentHitVolume, 0.0f, 4.0f);
    type.FieldAtLeast("fadeStart", &GameSounds::fadeStart, 0.0f);
    type.FieldAtLeast("fadeEnd", &GameSounds::fadeEnd, 0.0f);
    // At 0 panned sounds stay in the middle, since PanOf multiplies by this.
    type.Field("panWidth", &GameSounds::panWidth, 0.0f, 1.0f);
    type.Field("pickupPitchStep", &GameSounds::pickupPitchStep, 0.0f, 1.0f);
    // At 1 pickups keep a constant pitch, whatever the step.
    type.Field("pickupPitchMax", &GameSounds::pickupPitchMax, 1.0f, 4.0f);
    type.Field("musicVolume", &GameSounds::musicVolume, 0.0f, 4.0f);
    type.Field("stingerVolume", &GameSounds::stingerVolume, 0.0f, 4.0f);
    type.Field("tapVolume", &GameSounds::tapVolume, 0.0f, 4.0f);
    // At 0 no tick sounds, as the remaining time would have to be above 0 and at most 0.
    type.Field("countdownSeconds", &GameSounds::countdownSeconds, 0, 60);
}
