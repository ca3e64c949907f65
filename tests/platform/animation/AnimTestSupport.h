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

struct RigBone {
    std::string path;
    Platform::Vec3 rest; // local position under its parent
};

// Every bone of the character rig, parents before children, at the suggested rest offsets
// (see assets/animation/README.md).
inline const std::vector<RigBone>& CharacterBones() {
    static const std::vector<RigBone> bones = {
        {"Body", {0, 0, 0}},
        {"Body/Hips", {0, 0.55f, 0}},
        {"Body/Hips/Torso", {0, 0.08f, 0}},
        {"Body/Hips/Torso/Head", {0, 0.45f, 0}},
        {"Body/Hips/Torso/Head/CrownMount", {0, 0.3f, 0}},
        {"Body/Hips/Torso/Backpack", {0, 0.22f, -0.16f}},
        {"Body/Hips/Torso/ArmUpperL", {-0.22f, 0.38f, 0}},
        {"Body/Hips/Torso/ArmUpperL/ArmLowerL", {0, -0.2f, 0}},
        {"Body/Hips/Torso/ArmUpperL/ArmLowerL/HandL", {0, -0.18f, 0}},
        {"Body/Hips/Torso/ArmUpperR", {0.22f, 0.38f, 0}},
        {"Body/Hips/Torso/ArmUpperR/ArmLowerR", {0, -0.2f, 0}},
        {"Body/Hips/Torso/ArmUpperR/ArmLowerR/HandR", {0, -0.18f, 0}},
        {"Body/Hips/LegUpperL", {-0.1f, -0.02f, 0}},
        {"Body/Hips/LegUpperL/LegLowerL", {0, -0.26f, 0}},
        {"Body/Hips/LegUpperR", {0.1f, -0.02f, 0}},
        {"Body/Hips/LegUpperR/LegLowerR", {0, -0.26f, 0}},
    };
    return bones;
}

// A character root with the whole rig below it.
inline Platform::GameObject* MakeCharacterRig(Platform::Scene& scene) {
    Platform::GameObject* root = scene.CreateObject("Character");
    for (const RigBone& bone : CharacterBones()) {
        const std::string& path = bone.path;
        const std::size_t slash = path.rfind('/');
        Platform::Transform* parent =
            slash == std::string::npos ? &root->transform() : root->transform().Find(path.substr(0, slash));
        Platform::GameObject* o =
            scene.CreateObject(path.substr(slash == std::string::npos ? 0 : slash + 1), parent);
        o->transform().SetLocalPosition(bone.rest);
    }
    return root;
}

inline void Step(Platform::Engine& engine, int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        engine.Tick(dt);
}

} // namespace AnimTest
