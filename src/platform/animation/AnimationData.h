#pragma once
// Animation data: clips (keyframes on bones, events) and animator controllers (parameters,
// layers, state machines), read from assets/animation/clips/<Name>.json and
// assets/animation/controllers/<Name>.json. Each file is read and checked once and then kept;
// a bad file gives one message "<file> <JSON pointer>: <what was expected>". The formats are
// described in assets/animation/README.md.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Four floats: a position or scale (x, y, z, unused) or a rotation quaternion (x, y, z, w).
using PoseValue = std::array<float, 4>;

enum class TrackProperty : std::uint8_t { Position, Rotation, Scale };
// Absolute keys replace the bone's value; relative keys are applied on top of the bone's rest
// pose (position added, rotation after the rest rotation, scale multiplied).
enum class TrackMode : std::uint8_t { Absolute, Relative };
// Between two keys: straight blend, eased in and out, or holding the earlier key.
enum class Interpolation : std::uint8_t { Linear, Smooth, Step };

struct AnimationTrack {
    std::string bone; // path below the animator's object; "" is the object itself
    TrackProperty property = TrackProperty::Position;
    TrackMode mode = TrackMode::Absolute;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;      // ascending, within the clip
    std::vector<PoseValue> values; // one per time; rotations as unit quaternions

    // The track's value at clip time t (held before the first and after the last key).
    PoseValue Sample(float t) const;
    // Works out, once, what every sample of a rotation track between two keys shares (the arc
    // between them); called when the keys are complete. Sampling gives the same values without
    // (to float rounding).
    void Prepare();

private:
    // Rotation between keys i and i + 1: the far key on the shorter arc, the arc's angle, one
    // over its sine and its cotangent (angle 0 when the keys are so close that a normalised lerp
    // is used instead).
    struct Arc {
        PoseValue to;
        float angle = 0;
        float invSinAngle = 0;
        float cotAngle = 0;
    };
    std::vector<Arc> arcs_;
};

struct AnimationEvent {
    float time = 0;
    std::string operation; // called by name on the animator's object's components
};

struct AnimationClip {
    std::string name;
    float length = 0; // seconds, > 0
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events; // sorted by time
};

enum class ParameterType : std::uint8_t { Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int id = 0; // AnimatorParameterId(name)
    ParameterType type = ParameterType::Bool;
    bool defaultValue = false;
};

struct AnimatorCondition {
    int parameter = 0;  // index into the controller's parameters
    bool equals = true; // bools: the value required; triggers: always true (set)
};

struct AnimatorTransition {
    int from = -1; // state index, or -1 for any state
    int to = 0;
    std::vector<AnimatorCondition> conditions; // all must hold
    float duration = 0;                        // crossfade, seconds
    bool hasExitTime = false;
    float exitTime = 0; // normalised time of the current state (1 = one clip length)
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip; // none: an empty state that poses nothing
    float speed = 1;
    bool loop = false;
};

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1;
    // Bones (and everything below them) the layer may pose; empty: every bone its clips animate.
    std::vector<std::string> mask;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions; // checked in this order, first match wins
    int FindState(std::string_view name) const;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers; // layer 0 is the base layer
    int FindParameter(int id) const;
};

// The id of a parameter name (a 32-bit FNV-1a hash), stable across runs; compute it once and
// pass it to the Animator's id overloads to avoid string work per frame.
constexpr int AnimatorParameterId(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

class AnimationLibrary {
public:
    // The clip or controller of that name, read on first use and kept. On failure: null and
    // `error` (when given) holds the one message. Failures are kept too.
    static std::shared_ptr<const AnimationClip> Clip(std::string_view name, std::string* error = nullptr);
    static std::shared_ptr<const AnimatorController> Controller(std::string_view name,
                                                                std::string* error = nullptr);
    // Data given as text (tests, tools), kept under `name` as if it had been read from the file.
    static bool AddClipText(std::string_view name, const std::string& text, std::string* error = nullptr);
    static bool AddControllerText(std::string_view name, const std::string& text,
                                  std::string* error = nullptr);
    // Forgets everything kept (objects already using data keep their copies alive).
    static void Clear();

    static std::string ClipFileLabel(std::string_view name);
    static std::string ControllerFileLabel(std::string_view name);
};

} // namespace Platform
