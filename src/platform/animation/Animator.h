#pragma once
// Skeletal animation of an object's bone hierarchy (child objects found by path).
//
// An Animator plays an animator controller (assets/animation/controllers/<Name>.json): bool and
// trigger parameters drive each layer's state machine; each state plays a clip whose tracks pose
// bones below the animator's object and whose events call component operations by name on the
// animator's own object (SendOperation), for example "Shoot" or "OnAnimEnd".
//
// Frame behaviour (LateUpdate, after every Update and routine of the frame, so parameters set
// anywhere this frame count at once), per layer in order:
//   1. at most one transition: the first of the layer's transitions, in declared order, whose
//      source matches the current state, whose exit time (if any) has been reached and whose
//      conditions all hold; the triggers it tests are consumed (unset) when it is taken;
//   2. the current state (and a state being faded out) advance by Time::deltaTime() * speed *
//      state speed; a time scale of 0 freezes poses and events;
//   3. the pose: layer 0 sets the bones, each further layer overrides the bones its clips animate
//      (restricted to its mask, if it has one), blended by the layer's weight;
//   4. the events the current states passed this frame are called, after the pose is written (so
//      a release event sees the hand where the pose put it).
// Events fire once per play of a state at their time, once per loop for looping clips; a state
// that is left (by a transition or Play) before an event's time never fires that event, also while
// it fades out. Bones animated by no state of the frame return to the pose they had when the
// animator bound them (its rest pose).
//
// Data errors: a scene whose "controller" field names a bad or missing controller (or a controller
// whose clips are bad) is refused when the scene is loaded, with the data file's own message.
// An animator set up in code reports a bad controller once on stderr, keeps the message in
// error(), and then does nothing.
//
// Per frame the animator does no allocation and no string lookup: bones are found once, when the
// controller is bound (on Awake, or on the first call after the controller is set in code).
//
// Poses on demand: by default the pose is written every frame (step 3). The program's own runs
// set PoseMode::WhenRead (headless) or PoseMode::WhenReadOrSeen (windowed): steps 1, 2 and 4 run
// exactly as always, and the pose of the frame is only noted, then written when something will
// look at the bones: before the frame's events are called, every frame while game code holds a
// pose reader (a bullet waiting in the hand), when game code asks (PoseNow, PoseAbove), and, in
// windowed runs, when the renderer finds the character in view (PoseWhereSeen, once a frame
// before drawing). A pose written late is the one the frame's LateUpdate noted, whatever
// parameters, weights or states changed since, so the bones always read as they would have.
// An animator that animates its own object (not only bones below it) writes every frame.
#include "platform/animation/AnimationData.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The "controller" field: the name of an animator controller asset ("" for none). Every Set
// gives the value a stamp no other Set has had (copies keep it with the name), so an animator
// tells that its controller may have changed from one number instead of comparing names on
// every call.
class AnimatorControllerName {
public:
    const std::string& name() const { return name_; }
    void Set(std::string name);
    std::uint64_t stamp() const { return stamp_; }

private:
    std::string name_;
    std::uint64_t stamp_ = 0; // 0: never set
};

template <> struct FieldCodec<AnimatorControllerName> {
    static std::string TypeName() { return "animation controller name"; }
    // Also checks that the controller and all its clips load; their message is the error.
    static bool Read(const nlohmann::json& j, ReadContext& ctx, AnimatorControllerName* out,
                     const NumericRange&);
    static void Copy(const AnimatorControllerName& s, AnimatorControllerName& d, const CopyContext&) {
        d = s;
    }
    static nlohmann::json Write(const AnimatorControllerName& v) { return v.name(); }
};

class Animator : public Component {
public:
    AnimatorControllerName controller;
    float speed = 1; // multiplies every state's playback

    // Same as AnimatorParameterId: ids for the overloads below, computed once.
    static constexpr int StringToHash(std::string_view name) { return AnimatorParameterId(name); }

    // Uses another controller from now on ("" for none). Binds at once: bones return to their rest
    // pose, parameters and states restart at their defaults.
    void SetController(std::string_view name);
    // Bound and ready; false without a controller or when it failed to load.
    bool ready();
    const std::string& error() const { return error_; }

    // Parameters. Unknown names (or a parameter of the other kind) change nothing; the setters
    // return whether they found the parameter.
    bool SetBool(std::string_view name, bool value) { return SetBool(StringToHash(name), value); }
    bool SetBool(int id, bool value);
    bool GetBool(std::string_view name) { return GetBool(StringToHash(name)); }
    bool GetBool(int id); // also reads whether a trigger is set
    bool SetTrigger(std::string_view name) { return SetTrigger(StringToHash(name)); }
    bool SetTrigger(int id);
    bool ResetTrigger(std::string_view name) { return ResetTrigger(StringToHash(name)); }
    bool ResetTrigger(int id);

    // Layer weights in 0..1 (clamped). Layer 0 always counts with weight 1.
    int layerCount();
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer);

    // Switches a layer to a state at once, from its start, without a crossfade.
    bool Play(std::string_view stateName, int layer = 0);

    // Queries (tests, tools).
    std::string_view CurrentStateName(int layer = 0);
    bool IsInState(std::string_view stateName, int layer = 0) { return CurrentStateName(layer) == stateName; }
    // Seconds played in the current state (grows past the clip length when it loops).
    float CurrentStateTime(int layer = 0);
    // Played time over clip length (1 at the end of one play; 1 for an empty state).
    float CurrentStateNormalizedTime(int layer = 0);
    bool IsInTransition(int layer = 0);
    // Tracks bound to bones, and tracks whose bone path names no object below the animator.
    int boundTrackCount() const { return boundTracks_; }
    int unboundTrackCount() const { return unboundTracks_; }

    void Awake() override;
    void LateUpdate() override;

    // When poses are written (see above); set once by the program before its scene loads.
    enum class PoseMode { EveryFrame, WhenRead, WhenReadOrSeen };
    static void SetPoseMode(PoseMode mode) { poseMode_ = mode; }
    static PoseMode poseMode() { return poseMode_; }
    // Writes the bones as the last LateUpdate posed them, if they are not written yet.
    void PoseNow() {
        if (poseStale_)
            WritePose();
    }
    // Game code that reads bones every frame (a bullet waiting in the hand) holds a reader for
    // as long as it reads; the pose is written at once and then every frame while any is held.
    void AddPoseReader();
    void RemovePoseReader();
    // The nearest animator at or above `t` writes its pose now (before `t`'s world pose is read).
    static void PoseAbove(const Transform& t);
    // Windowed runs, once a frame before drawing: writes the pose of every animator still
    // waiting for one whose character may be in view; `inView(centre, radius)` tests a sphere.
    template <class InView> static void PoseWhereSeen(InView&& inView);

    // At most this many events are called per frame; more are dropped (a clip looping many times
    // in one long frame).
    static constexpr int kMaxEventsPerFrame = 64;

private:
    struct Channel {
        Ref<GameObject> bone;
        Transform* target; // the bone's Transform while the bone lives, checked as below
        TrackProperty property;
        PoseValue rest;
    };
    struct BoundTrack {
        const AnimationTrack* track;
        int channel;
    };
    struct Playback {
        int state = -1;
        float time = 0;              // position in the clip
        float played = 0;            // total seconds played
        std::uint32_t nextEvent = 0; // the clip's next event to fire
    };
    // A layer's states as the frame's pose comes from them.
    struct PoseSource {
        Playback current, previous;
        bool fading = false;
        float fade = 1;   // crossfade progress, 0..1
        float weight = 1; // layer 0 counts with 1
    };
    // What every frame reads and writes comes first, the pose's source of the frame beside it
    // (one layer's run spans few cache lines); the bound tracks, read only to pose, come last.
    struct LayerRun {
        Playback current, previous;
        bool fading = false;
        float fadeTime = 0, fadeDuration = 0;
        float weight = 1;
        PoseSource posed;                            // noted in LateUpdate, read when the pose is written
        std::vector<std::vector<BoundTrack>> states; // bound tracks per state
        void NotePose(bool baseLayer) {
            posed = {current, previous, fading,
                     fading ? std::clamp(fadeTime / fadeDuration, 0.0f, 1.0f) : 1.0f,
                     baseLayer ? 1.0f : weight};
        }
    };

    // Bound to the controller the field names (binding first if it changed); runs on most calls.
    bool EnsureBound() {
        if (boundStamp_ == controller.stamp() && (ctl_ || tried_))
            return ctl_ != nullptr;
        return Rebind();
    }
    bool Rebind();
    bool PosesEveryFrame() const {
        return poseMode_ == PoseMode::EveryFrame || poseReaders_ > 0 || animatesSelf_;
    }
    void WritePose();
    void Wait();
    void Bind();
    void Unbind();
    int ChannelFor(Transform& bone, TrackProperty property);
    void TakeTransition(LayerRun& run, const AnimatorLayer& layer);
    void Enter(LayerRun& run, int state, float fade);
    void Advance(Playback& p, const AnimatorState& s, float dt, bool events);
    // The state's values into `buf` where it animates, marking those channels in `covered`
    // when given (none: straight into the pose, for a layer at full weight not fading).
    void Sample(const LayerRun& run, const Playback& p, std::vector<PoseValue>& buf,
                std::vector<unsigned char>* covered) const;
    float Normalized(const LayerRun& run, const Playback& p) const;
    int Param(int id, ParameterType type) const;

    // The parameters' values (bools, triggers: 0 or 1), by the controller's parameter index. A
    // controller with few of them (all of the game's) keeps them inside the animator, which
    // every frame's transitions and the game's setters read, instead of in memory of their own.
    class ParamValues {
    public:
        void assign(std::size_t n) {
            count_ = n;
            inline_.fill(0);
            heap_.assign(n > kInline ? n : 0, 0);
        }
        void clear() { assign(0); }
        unsigned char& operator[](std::size_t i) { return count_ <= kInline ? inline_[i] : heap_[i]; }

    private:
        static constexpr std::size_t kInline = 16;
        std::size_t count_ = 0;
        std::array<unsigned char, kInline> inline_{};
        std::vector<unsigned char> heap_;
    };

    std::shared_ptr<const AnimatorController> ctl_;
    // The controller field's stamp when the binding (or the failed try) was last known to match it.
    std::uint64_t boundStamp_ = 0;
    ParamValues params_;
    std::string boundName_;
    std::string error_;
    bool tried_ = false;
    std::vector<Channel> channels_;
    std::vector<PoseValue> pose_, bufA_, bufB_;
    std::vector<unsigned char> covA_, covB_;
    std::vector<LayerRun> layers_;
    std::vector<const std::string*> pending_;
    // Object::DestroyedSoFar() when the channels' targets were last checked against their
    // bones: while it holds, no bone has died and the targets are used without looking at the
    // bones (which, for a big crowd, would be a cache miss per bone every frame).
    std::uint64_t targetsCheckedAt_ = ~std::uint64_t{0};
    int boundTracks_ = 0;
    int unboundTracks_ = 0;
    bool poseStale_ = false; // the layers' noted sources hold a pose the bones do not show yet
    bool waiting_ = false;   // in waitingList_
    bool animatesSelf_ = false;
    int poseReaders_ = 0;
    float viewRadius_ = 0; // bones and their meshes lie within it of the object, before its scale

    static inline PoseMode poseMode_ = PoseMode::EveryFrame;
    // Animators whose pose waits for a view test (windowed runs only).
    static inline std::vector<Ref<Animator>> waitingList_;
};

template <class InView> void Animator::PoseWhereSeen(InView&& inView) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < waitingList_.size(); ++i) {
        Animator* a = waitingList_[i].Get();
        if (!a)
            continue;
        if (a->poseStale_) {
            const Vec3 s = a->transform().lossyScale();
            const float scale = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
            if (!inView(a->transform().position(), a->viewRadius_ * scale)) {
                if (kept != i)
                    waitingList_[kept] = std::move(waitingList_[i]);
                ++kept;
                continue;
            }
            a->WritePose();
        }
        a->waiting_ = false;
    }
    waitingList_.resize(kept);
}

} // namespace Platform
