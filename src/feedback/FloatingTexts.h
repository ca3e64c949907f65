#pragma once
// Short texts that rise and fade over the world where the player gains something: "+1" over a
// floor the player captures, "+N" over the player's crowd when characters join it (joins within
// joinMergeSeconds of each other add up in one text, which follows the crowd's leader).
//
// The texts are a fixed pool of shown-or-hidden Text objects of the interface (scene data), each
// with a centred pivot; the oldest is reused when all are in use, so nothing is made while
// playing. Positions are projected through `cam` every frame; game time drives them, so they
// hold while the game is paused.
//
// Scene data (type "Feedback::FloatingTexts"): cam, texts, lifetime, rise (metres over the
// lifetime), captureOffset and joinOffset (metres above the floor / the leader), joinMergeSeconds,
// captureColor, joinColor, popScale (the size a text starts at, shrinking to 1 in its first fifth),
// captureStagger.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Vec3.h"
#include "platform/render/Camera.h"
#include "platform/ui/Ui.h"

#include <vector>

namespace Gameplay::ContestantBase {
class Contestant;
}

namespace Feedback {

class FloatingTexts : public Platform::Component {
public:
    static inline Platform::Ref<FloatingTexts> instance;

    Platform::Ref<Platform::Camera> cam;
    std::vector<Platform::Ref<Platform::Text>> texts;
    float lifetime = 1.1f;
    float rise = 2.5f;
    Platform::Vec3 captureOffset{0, 1.5f, 0};
    Platform::Vec3 joinOffset{0, 3.0f, 0};
    float joinMergeSeconds = 0.8f;
    Platform::RgbaF captureColor{1, 1, 1, 1};
    Platform::RgbaF joinColor{1, 0.85f, 0.2f, 1};
    float popScale = 1.4f;
    // A capture soon after another (within joinMergeSeconds) starts this many metres to the side,
    // alternating right and left, so texts of floors captured in a row do not cover each other.
    float captureStagger = 1.6f;

    // Hooks (only the player's gains show).
    static void FloorCaptured(int contestantIndex, Platform::Vec3 floorPosition);
    static void Joined(const Gameplay::ContestantBase::Contestant& contestant);

    // Texts shown now, for tests: their strings in pool order ("" for a hidden one).
    std::vector<std::string> ShownTexts() const;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    struct Floater {
        float age = 0;
        bool live = false;
        bool join = false;
        int count = 0;
        Platform::Vec3 world{};
        Platform::Ref<Platform::GameObject> follow;
        std::uint64_t order = 0;
    };
    // The slot to use: a hidden one, or else the oldest.
    std::size_t TakeSlot();
    void Show(std::size_t slot, const std::string& text, Platform::RgbaF color);
    void Place(std::size_t slot);

    std::vector<Floater> floaters_;
    std::uint64_t nextOrder_ = 1;
    // The slot of the "+N" text that further joins add to, while it is young enough.
    std::size_t joinSlot_ = static_cast<std::size_t>(-1);
    // Age of the last "+1" (negative: none yet) and the side step it took (-1, 0 or 1).
    float sinceCapture_ = -1;
    int captureLane_ = 0;
};

} // namespace Feedback
