#pragma once
// Shared pieces of the animation tests: a component that records the operations clip events
// call, the character rig built in code, and stepping helpers.
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace AnimTest {

// Records each "Shoot" / "OnAnimEnd" call with the game time at which it came.
class EventLog : public Platform::Component {
public:
    struct Call {
        std::string operation;
        float time;
    };
    std::vector<Call> calls;
    std::function<void(const std::string&)> onCall; // runs inside the event call
    void Shoot() { Record("Shoot"); }
    void OnAnimEnd() { Record("OnAnimEnd"); }
    void Record(const std::string& op) {
        calls.push_back({op, Platform::Time::time()});
        if (onCall)
            onCall(op);
    }
    int Count(std::string_view op) const {
        int n = 0;
        for (const Call& c : calls)
            n += c.operation == op;
        return n;
    }
};

// Every bone path of the character rig, parents before children (see assets/animation/README.md).
inline const std::vector<std::string>& CharacterBones() {
    static const std::vector<std::string> bones = {
        "Body",
        "Body/Hips",
        "Body/Hips/Torso",
        "Body/Hips/Torso/Head",
        "Body/Hips/Torso/Head/CrownMount",
        "Body/Hips/Torso/Backpack",
        "Body/Hips/Torso/ArmUpperL",
        "Body/Hips/Torso/ArmUpperL/ArmLowerL",
        "Body/Hips/Torso/ArmUpperL/ArmLowerL/HandL",
        "Body/Hips/Torso/ArmUpperR",
        "Body/Hips/Torso/ArmUpperR/ArmLowerR",
        "Body/Hips/Torso/ArmUpperR/ArmLowerR/HandR",
        "Body/Hips/LegUpperL",
        "Body/Hips/LegUpperL/LegLowerL",
        "Body/Hips/LegUpperR",
        "Body/Hips/LegUpperR/LegLowerR",
    };
    return bones;
}

// A character root with the whole rig below it.
inline Platform::GameObject* MakeCharacterRig(Platform::Scene& scene) {
    Platform::GameObject* root = scene.CreateObject("Character");
    for (const std::string& path : CharacterBones()) {
        const std::size_t slash = path.rfind('/');
        Platform::Transform* parent =
            slash == std::string::npos ? &root->transform() : root->transform().Find(path.substr(0, slash));
        scene.CreateObject(path.substr(slash == std::string::npos ? 0 : slash + 1), parent);
    }
    return root;
}

inline void Step(Platform::Engine& engine, int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        engine.Tick(dt);
}

} // namespace AnimTest
