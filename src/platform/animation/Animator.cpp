/*
 * Plays an animation controller on an object's bones. The controller field names the data; Rebind
 * loads it and Bind resolves each clip track to a channel, a bone and property pair holding the
 * rest value read at that moment. LateUpdate then takes transitions, advances the playing states,
 * poses the channels or defers that through Wait, and last sends the clip events that came due.
 * layers_ runs parallel to the controller's layers, and the pose, blend and coverage buffers run
 * parallel to channels_, so these are built and cleared together. Parameter and layer calls go
 * through EnsureBound first, so they can be used before the first frame.
 */
#include "platform/animation/Animator.h"

#include "platform/core/ComponentType.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace Platform {

bool FieldCodec<AnimatorControllerName>::Read(const nlohmann::json& j, ReadContext& ctx,
                                              AnimatorControllerName* out, const NumericRange&) {
    // An empty name is accepted and means no controller. Any other name is loaded here, so bad
    // data is reported with the field that names it; as the library keeps what it has read,
    // binding later does not read the file again.
    if (!j.is_string())
        return ctx.Fail("expected an animation controller name, got " + ReadContext::Describe(j));
    const std::string& name = j.get_ref<const std::string&>();
    if (!name.empty()) {
        std::string error;
        if (!AnimationLibrary::Controller(name, &error))
            return ctx.Fail("animation controller \"" + name + "\" cannot be used: " + error);
    }
    // out may be null, in which case the value is only checked.
    if (out)
        out->Set(name);
    return true;
}

// Every call takes a new stamp, even for an unchanged name, so a change can be noticed by
// comparing numbers instead of strings. The counter is shared by all fields and starts at 1.
// Relaxed order is enough because only uniqueness matters.
void AnimatorControllerName::Set(std::string name) {
    static std::atomic<std::uint64_t> stamps{0};
    name_ = std::move(name);
    stamp_ = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// f = 0 gives a and f = 1 gives b. Rotations must go through the quaternion blend; the unused
// fourth float of the other properties is written as 0.
PoseValue Blend(TrackProperty property, const PoseValue& a, const PoseValue& b, float f) {
    if (property == TrackProperty::Rotation) {
        const Quat q = Quat::Lerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, f);
        return {q.x, q.y, q.z, q.w};
    }
    return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f, 0};
}

// Puts a relative key on top of the rest value. Rest position (1, 2, 0) with key (0, 0.5, 0) gives
// (1, 2.5, 0); rest scale 2 with key 1.5 gives 3. For rotations the factor order matters: rest
// first, then the key.
PoseValue Compose(TrackProperty property, const PoseValue& rest, const PoseValue& v) {
    switch (property) {
    case TrackProperty::Position:
        return {rest[0] + v[0], rest[1] + v[1], rest[2] + v[2], 0};
    case TrackProperty::Scale:
        return {rest[0] * v[0], rest[1] * v[1], rest[2] * v[2], 0};
    case TrackProperty::Rotation: {
        // Both are unit quaternions; the bone's setter (or a blend) normalises the result.
        const Quat q = Quat{rest[0], rest[1], rest[2], rest[3]} * Quat{v[0], v[1], v[2], v[3]};
        return {q.x, q.y, q.z, q.w};
    }
    }
    return v;
}

PoseValue Read(const Transform& t, TrackProperty property) {
    switch (property) {
    case TrackProperty::Position: {
        const Vec3 p = t.localPosition();
        return {p.x, p.y, p.z, 0};
    }
    case TrackProperty::Scale: {
        const Vec3 s = t.localScale();
        return {s.x, s.y, s.z, 0};
    }
    case TrackProperty::Rotation: {
        const Quat q = t.localRotation();
        return {q.x, q.y, q.z, q.w};
    }
    }
    return {0, 0, 0, 0};
}

// Bones already in the pose are left untouched, so bones at rest (and their children) keep their
// world pose cached.
void Write(Transform& t, TrackProperty property, const PoseValue& v) {
    switch (property) {
    case TrackProperty::Position:
        if (!t.localPosition().Identical({v[0], v[1], v[2]}))
            t.SetLocalPosition({v[0], v[1], v[2]});
        break;
    case TrackProperty::Scale:
        if (!t.localScale().Identical({v[0], v[1], v[2]}))
            t.SetLocalScale({v[0], v[1], v[2]});
        break;
    case TrackProperty::Rotation: {
        const Quat q = t.localRotation();
        // Compared exactly, without a tolerance, so the tiny steps of a slow turn are still
        // written. A quaternion with all signs flipped counts as different though it is the same
        // rotation; that costs one write and nothing else.
        if (!(q.x == v[0] && q.y == v[1] && q.z == v[2] && q.w == v[3]))
            t.SetLocalRotation({v[0], v[1], v[2], v[3]});
        break;
    }
    }
}

// Tells whether a layer may pose the bone at this path. An empty mask allows everything, and so
// does an empty entry, since "" is the animator's own object and all bones lie below it.
bool InMask(const std::vector<std::string>& mask, const std::string& bone) {
    if (mask.empty())
        return true;
    for (const std::string& m : mask) {
        if (m.empty() || bone == m)
            return true;
        // The character after the prefix must be a slash, so the entry "Spine" covers "Spine/Arm"
        // but not "Spine2".
        if (bone.size() > m.size() && bone.compare(0, m.size(), m) == 0 && bone[m.size()] == '/')
            return true;
    }
    return false;
}

} // namespace

// ---- binding ----------------------------------------------------------------------------------

void Animator::Awake() {
    EnsureBound();
}

void Animator::SetController(std::string_view name) {
    // Unbinding first puts the bones back at rest. Binding reads rest values from the bones, so
    // without this the new controller would take a half-played pose as its rest pose. Parameters
    // and states start over, even when the name is the same.
    Unbind();
    controller.Set(std::string(name));
    EnsureBound();
}

void Animator::Unbind() {
    // Bones go back to the pose they had when they were bound.
    for (const Channel& c : channels_)
        if (GameObject* o = c.bone.Get())
            Write(o->transform(), c.property, c.rest);
    // Bound tracks and pending events point into the clips that ctl_ keeps alive, so they are
    // dropped together with it.
    channels_.clear();
    layers_.clear();
    poseStale_ = false;
    animatesSelf_ = false;
    params_.clear();
    pending_.clear();
    boundTracks_ = unboundTracks_ = 0;
    ctl_.reset();
    boundName_.clear();
    error_.clear();
    tried_ = false;
}

bool Animator::ready() {
    return EnsureBound();
}

// Returns whether a controller is bound for the name now in the field.
bool Animator::Rebind() {
    // The field was set since the last look; the same name as bound keeps the binding.
    const std::string& name = controller.name();
    if (ctl_ && boundName_ == name) {
        boundStamp_ = controller.stamp();
        return true;
    }
    if (name.empty())
        return false;
    // The successful case returned above, so this name has already failed. Answering from memory
    // gives one warning per bad name instead of one per attempt.
    if (tried_ && boundName_ == name) {
        boundStamp_ = controller.stamp();
        return false;
    }
    Unbind();
    // Set after Unbind, which clears these fields, and before loading, so that a failure is
    // remembered too.
    tried_ = true;
    boundName_ = name;
    boundStamp_ = controller.stamp();
    auto ctl = AnimationLibrary::Controller(name, &error_);
    if (!ctl) {
        Log::Warning("Animator on \"%s\": %s", gameObject().name.c_str(), error_.c_str());
        return false;
    }
    ctl_ = std::move(ctl);
    Bind();
    return true;
}

// Finds or adds the channel for one bone and property. States and layers that animate the same
// pair share a channel, which is what lets their values be blended. A new channel takes its rest
// value from the bone as it stands, so this must run before anything is posed. The result is an
// index because channels_ may move as it grows.
int Animator::ChannelFor(Transform& bone, TrackProperty property) {
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].bone.Raw() == &bone.gameObject() && channels_[i].property == property)
            return static_cast<int>(i);
    channels_.push_back({Ref<GameObject>(&bone.gameObject()), &bone, property, Read(bone, property)});
    return static_cast<int>(channels_.size() - 1);
}

void Animator::Bind() {
    params_.assign(ctl_->parameters.size());
    // Triggers start unset whatever their default value says.
    for (std::size_t i = 0; i < ctl_->parameters.size(); ++i)
        params_[i] = ctl_->parameters[i].type == ParameterType::Bool && ctl_->parameters[i].defaultValue;
    std::size_t eventCapacity = kMaxEventsPerFrame;
    for (const AnimatorLayer& layer : ctl_->layers) {
        LayerRun run;
        run.weight = layer.defaultWeight;
        run.states.resize(layer.states.size());
        for (std::size_t s = 0; s < layer.states.size(); ++s) {
            const AnimationClip* clip = layer.states[s].clip.get();
            if (!clip)
                continue;
            for (const AnimationTrack& track : clip->tracks) {
                Transform* bone = track.bone.empty() ? &transform() : transform().Find(track.bone);
                if (!bone) {
                    // A track whose bone is missing is counted and skipped; the other tracks of
                    // the clip still play.
                    ++unboundTracks_;
                    continue;
                }
                // Counted before the mask test, so tracks the mask keeps out count as bound as
                // well.
                ++boundTracks_;
                if (!InMask(layer.mask, track.bone))
                    continue;
                run.states[s].push_back({&track, ChannelFor(*bone, track.property)});
            }
        }
        run.current.state = layer.defaultState;
        layers_.push_back(std::move(run));
    }
    // All target pointers are fresh at this point, so this count is the baseline from which
    // WritePose tells whether anything has been destroyed since.
    targetsCheckedAt_ = Object::DestroyedSoFar();
    poseStale_ = false;
    // How far the bones reach from the object (with a margin for their meshes), for view tests.
    const Vec3 root = transform().position();
    const Vec3 rootScale = transform().lossyScale();
    float reach = 0;
    for (const Channel& c : channels_) {
        animatesSelf_ |= c.target == &transform();
        reach = std::max(reach, Vec3::Distance(c.target->position(), root));
    }
    constexpr float kMeshMargin = 1.5f;
    // Converts the world distance to the object's own units using its largest scale axis: farthest
    // bone 0.5 away and scale 2 gives (0.5 + 1.5) / 2 = 1. The floor of 1e-3 avoids dividing by
    // zero when the object is scaled to nothing.
    viewRadius_ = (reach + kMeshMargin) /
                  std::max({std::abs(rootScale.x), std::abs(rootScale.y), std::abs(rootScale.z), 1e-3f});
    // One slot per channel, sized here so that posing needs no resizing per frame.
    pose_.assign(channels_.size(), PoseValue{});
    bufA_ = bufB_ = pose_;
    covA_.assign(channels_.size(), 0);
    covB_ = covA_;
    pending_.reserve(eventCapacity);
}

// ---- parameters -------------------------------------------------------------------------------

int Animator::Param(int id, ParameterType type) const {
    if (!ctl_)
        return -1;
    const int i = ctl_->FindParameter(id);
    // A parameter of the other type counts as not found, so SetBool on a trigger changes nothing
    // and returns false.
    return i >= 0 && ctl_->parameters[static_cast<std::size_t>(i)].type == type ? i : -1;
}

bool Animator::SetBool(int id, bool value) {
    EnsureBound();
    const int i = Param(id, ParameterType::Bool);
    if (i < 0)
        return false;
    params_[static_cast<std::size_t>(i)] = value;
    return true;
}

bool Animator::GetBool(int id) {
    EnsureBound();
    // The type is not checked here, so this also tells whether a trigger is still waiting to be
    // used.
    const int i = ctl_ ? ctl_->FindParameter(id) : -1;
    return i >= 0 && params_[static_cast<std::size_t>(i)];
}

bool Animator::SetTrigger(int id) {
    EnsureBound();
    const int i = Param(id, ParameterType::Trigger);
    if (i < 0)
        return false;
    // Stays set until a transition that tests it is taken or ResetTrigger is called. Setting it
    // several times before then counts as once.
    params_[static_cast<std::size_t>(i)] = 1;
    return true;
}

bool Animator::ResetTrigger(int id) {
    EnsureBound();
    const int i = Param(id, ParameterType::Trigger);
    if (i < 0)
        return false;
    params_[static_cast<std::size_t>(i)] = 0;
    return true;
}

// ---- layers and states ------------------------------------------------------------------------

int Animator::layerCount() {
    EnsureBound();
    return static_cast<int>(layers_.size());
}

void Animator::SetLayerWeight(int layer, float weight) {
    EnsureBound();
    // NaN has to be refused here, as clamping would let it through into the blends.
    if (layer < 0 || layer >= static_cast<int>(layers_.size()) || !std::isfinite(weight))
        return;
    layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::GetLayerWeight(int layer) {
    EnsureBound();
    if (layer < 0 || layer >= static_cast<int>(layers_.size()))
        return 0;
    return layers_[static_cast<std::size_t>(layer)].weight;
}

bool Animator::Play(std::string_view stateName, int layer) {
    EnsureBound();
    // Without a controller layers_ is empty, so this range check also guards the use of ctl_
    // below. The other layer queries rely on the same.
    if (layer < 0 || layer >= static_cast<int>(layers_.size()))
        return false;
    const int s = ctl_->layers[static_cast<std::size_t>(layer)].FindState(stateName);
    if (s < 0)
        return false;
    // A fade of 0 is a hard cut: a running crossfade ends and the state starts from the beginning,
    // even if it was already playing.
    Enter(layers_[static_cast<std::size_t>(layer)], s, 0);
    return true;
}

std::string_view Animator::CurrentStateName(int layer) {
    EnsureBound();
    if (layer < 0 || layer >= static_cast<int>(layers_.size()))
        return {};
    const int s = layers_[static_cast<std::size_t>(layer)].current.state;
    return ctl_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(s)].name;
}

float Animator::CurrentStateTime(int layer) {
    EnsureBound();
    if (layer < 0 || layer >= static_cast<int>(layers_.size()))
        return 0;
    // Total time played in the state, which keeps growing past the clip's length and across loops.
    return layers_[static_cast<std::size_t>(layer)].current.played;
}

float Animator::CurrentStateNormalizedTime(int layer) {
    EnsureBound();
    if (layer < 0 || layer >= static_cast<int>(layers_.size()))
        return 0;
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    return Normalized(run, run.current);
}

bool Animator::IsInTransition(int layer) {
    EnsureBound();
    return layer >= 0 && layer < static_cast<int>(layers_.size()) &&
           layers_[static_cast<std::size_t>(layer)].fading;
}

// Looping states count whole rounds: 5 seconds into a 2 second clip gives 2.5, while a state that
// does not loop stops at 1. A state without a clip counts as finished.
float Animator::Normalized(const LayerRun& run, const Playback& p) const {
    // The layer index comes from the address of run, so run must be an element of layers_ and
    // never a copy.
    const std::size_t li = static_cast<std::size_t>(&run - layers_.data());
    const AnimatorState& s = ctl_->layers[li].states[static_cast<std::size_t>(p.state)];
    if (!s.clip)
        return 1;
    const float len = s.clip->length;
    return (s.loop ? p.played : std::min(p.played, len)) / len;
}

// Blends at most two states. If a fade is still running, its older state is dropped and the new
// fade starts from the state that was current.
void Animator::Enter(LayerRun& run, int state, float fade) {
    if (fade > 0) {
        run.previous = run.current; // its events will not fire any more
        run.fading = true;
        run.fadeTime = 0;
        run.fadeDuration = fade;
    } else {
        run.fading = false;
    }
    run.current = Playback{};
    run.current.state = state;
}

// Takes at most one transition per call.
void Animator::TakeTransition(LayerRun& run, const AnimatorLayer& layer) {
    for (const AnimatorTransition& t : layer.transitions) {
        // A transition from any state skips the state already playing unless canTransitionToSelf
        // is set, or it would restart that state each frame while its conditions hold. One with a
        // named source may lead back to itself without the flag.
        if (t.from >= 0 ? t.from != run.current.state : (t.to == run.current.state && !t.canTransitionToSelf))
            continue;
        // Normalised time stops at 1 for states that do not loop, so an exit time of 1.5 can be
        // reached only by a looping state.
        if (t.hasExitTime && Normalized(run, run.current) < t.exitTime)
            continue;
        bool ok = true;
        for (const AnimatorCondition& c : t.conditions)
            if ((params_[static_cast<std::size_t>(c.parameter)] != 0) != c.equals) {
                ok = false;
                break;
            }
        if (!ok)
            continue;
        // Triggers are used up only once the whole transition is accepted, so a blocked one leaves
        // them waiting. Parameters are shared by the layers, so a trigger taken by an earlier
        // layer is already clear when a later one looks.
        for (const AnimatorCondition& c : t.conditions)
            if (ctl_->parameters[static_cast<std::size_t>(c.parameter)].type == ParameterType::Trigger)
                params_[static_cast<std::size_t>(c.parameter)] = 0;
        Enter(run, t.to, t.duration);
        return;
    }
}

// Moves a state forward by dt and queues the events it passes. Time only runs forward: with a dt
// of 0 or less the state holds still.
void Animator::Advance(Playback& p, const AnimatorState& s, float dt, bool events) {
    if (dt <= 0)
        return;
    // Counted before the clip check, so states without a clip measure their time too.
    p.played += dt;
    const AnimationClip* clip = s.clip.get();
    if (!clip)
        return;
    const float len = clip->length;
    const std::vector<AnimationEvent>& ev = clip->events;
    // nextEvent is the first event not yet passed, which relies on events being sorted by time. It
    // moves on even when events are muted or the queue is full, so a skipped event does not fire
    // late.
    const auto fireUpTo = [&](float t) {
        while (p.nextEvent < ev.size() && ev[p.nextEvent].time <= t) {
            if (events && pending_.size() < static_cast<std::size_t>(kMaxEventsPerFrame))
                pending_.push_back(&ev[p.nextEvent].operation);
            ++p.nextEvent;
        }
    };
    float t = p.time + dt;
    if (!s.loop) {
        // The last frame is held. Events at the very end fire once, because nextEvent is not
        // rewound.
        t = std::min(t, len);
        fireUpTo(t);
        p.time = t;
        return;
    }
    // With length 1, time 0.9 and dt 0.3, t is 1.2: events up to 1.0 fire, nextEvent rewinds, and
    // t becomes 0.2, firing the events up to there. Landing exactly on the end wraps to 0.
    for (int wraps = 0; t >= len; ++wraps) {
        // Bounds the work when a long frame meets a very short clip; the remaining rounds are
        // skipped without their events.
        if (wraps >= kMaxEventsPerFrame) {
            t = std::fmod(t, len);
            break;
        }
        fireUpTo(len);
        p.nextEvent = 0;
        t -= len;
    }
    fireUpTo(t);
    p.time = t;
}

// Writes only the channels this state animates and leaves the rest of buf alone. Callers that use
// a scratch buffer need covered to tell fresh values from old ones.
void Animator::Sample(const LayerRun& run, const Playback& p, std::vector<PoseValue>& buf,
                      std::vector<unsigned char>* covered) const {
    for (const BoundTrack& b : run.states[static_cast<std::size_t>(p.state)]) {
        const std::size_t ch = static_cast<std::size_t>(b.channel);
        PoseValue v = b.track->Sample(p.time);
        // Relative keys build on the rest value from binding, not on what lower layers have posed.
        if (b.track->mode == TrackMode::Relative)
            v = Compose(b.track->property, channels_[ch].rest, v);
        buf[ch] = v;
        if (covered)
            (*covered)[ch] = 1;
    }
}

void Animator::WritePose() {
    // Starting again from rest stops relative keys and layer blends from piling up frame after
    // frame, and returns bones that nothing animates any more to rest.
    poseStale_ = false;
    // Pose: rest, then each layer over it.
    for (std::size_t ch = 0; ch < channels_.size(); ++ch)
        pose_[ch] = channels_[ch].rest;
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        const LayerRun& run = layers_[li];
        const PoseSource& src = run.posed;
        const float w = src.weight;
        if (w <= 0)
            continue;
        // A layer whose states animate nothing right now (an upper-body layer between throws)
        // leaves the pose as it is.
        if (run.states[static_cast<std::size_t>(src.current.state)].empty() &&
            (!src.fading || run.states[static_cast<std::size_t>(src.previous.state)].empty()))
            continue;
        if (!src.fading && w >= 1.0f) {
            // One state at full weight: its values replace the pose where it animates.
            Sample(run, src.current, pose_, nullptr);
            continue;
        }
        // The scratch buffers still hold values from earlier layers and frames, so coverage must
        // be cleared for each layer.
        std::fill(covA_.begin(), covA_.end(), 0);
        std::fill(covB_.begin(), covB_.end(), 0);
        if (src.fading)
            Sample(run, src.previous, bufA_, &covA_);
        Sample(run, src.current, bufB_, &covB_);
        const float f = src.fade;
        for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
            if (!covA_[ch] && !covB_[ch])
                continue;
            const TrackProperty prop = channels_[ch].property;
            // A side that does not animate the channel uses the pose built so far, so a bone fades
            // to or from the layers below. With pose 0, a = 1, b = 3 and f = 0.25 the fade gives
            // 1.5; a layer weight of 0.5 then gives 0.75.
            const PoseValue& a = covA_[ch] ? bufA_[ch] : pose_[ch];
            const PoseValue& b = covB_[ch] ? bufB_[ch] : pose_[ch];
            const PoseValue r = f >= 1.0f ? b : Blend(prop, a, b, f);
            pose_[ch] = w >= 1.0f ? r : Blend(prop, pose_[ch], r, w);
        }
    }
    // The raw targets stay valid while nothing has been destroyed, so the handles are looked up
    // only after the count has changed.
    if (targetsCheckedAt_ != Object::DestroyedSoFar()) {
        for (Channel& c : channels_)
            if (c.target && !c.bone.Get())
                c.target = nullptr;
        targetsCheckedAt_ = Object::DestroyedSoFar();
    }
    for (std::size_t ch = 0; ch < channels_.size(); ++ch)
        if (Transform* t = channels_[ch].target)
            Write(*t, channels_[ch].property, pose_[ch]);
}

void Animator::Wait() {
    poseStale_ = true;
    // waiting_ keeps this animator from being listed twice while it waits over several frames.
    if (poseMode_ != PoseMode::WhenReadOrSeen || waiting_)
        return;
    if (waitingList_.capacity() == 0)
        waitingList_.reserve(256);
    waitingList_.emplace_back(this);
    waiting_ = true;
}

void Animator::AddPoseReader() {
    // Readers are counted, so each call needs its own RemovePoseReader. Posing at once keeps the
    // new reader from seeing a deferred, older pose.
    ++poseReaders_;
    PoseNow();
}

void Animator::RemovePoseReader() {
    if (poseReaders_ > 0)
        --poseReaders_;
}

void Animator::PoseAbove(const Transform& t) {
    // Starts at t itself and stops at the nearest animator; those further up are not asked to
    // pose.
    for (const Transform* at = &t; at; at = at->parent())
        if (Animator* a = at->gameObject().GetComponent<Animator>()) {
            a->PoseNow();
            return;
        }
}

void Animator::LateUpdate() {
    if (!EnsureBound())
        return;
    const float dt = Time::deltaTime() * speed;
    // Frozen (time scale 0, or speed 0): no transitions, no motion, no events; the pose written
    // last frame stands and triggers wait.
    if (!(dt > 0))
        return;
    pending_.clear();
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        LayerRun& run = layers_[li];
        const AnimatorLayer& layer = ctl_->layers[li];
        // Transitions come before the advance, so a newly entered state already moves in this
        // frame.
        TakeTransition(run, layer);
        // The outgoing state keeps moving at its own speed during the fade, with its events muted.
        // The fade itself follows the animator's speed but not that of either state.
        if (run.fading) {
            Advance(run.previous, layer.states[static_cast<std::size_t>(run.previous.state)],
                    dt * layer.states[static_cast<std::size_t>(run.previous.state)].speed, false);
            if (dt > 0)
                run.fadeTime += dt;
            if (run.fadeTime >= run.fadeDuration)
                run.fading = false;
        }
        const AnimatorState& cur = layer.states[static_cast<std::size_t>(run.current.state)];
        Advance(run.current, cur, dt * cur.speed, true);
    }
    for (std::size_t li = 0; li < layers_.size(); ++li)
        layers_[li].NotePose(li == 0);
    // Events see the bones where this frame's pose puts them (a release reads the hand).
    if (PosesEveryFrame() || !pending_.empty())
        WritePose();
    else
        Wait();
    if (pending_.empty())
        return;
    // Handlers may change this animator (even its controller); keep the clips alive meanwhile.
    const auto keep = ctl_;
    // The size is read again on each pass: a handler that changes the controller empties pending_,
    // which ends the loop where an iterator would be left dangling.
    for (std::size_t i = 0; i < pending_.size() && i < static_cast<std::size_t>(kMaxEventsPerFrame); ++i) {
        // Checked before each event, as an earlier handler may have switched this animator off.
        if (!isActiveAndEnabled())
            break;
        SendOperation(gameObject(), *pending_[i]);
    }
}

} // namespace Platform

TT_COMPONENT(Platform::Animator) {
    type.Field("controller", &Platform::Animator::controller);
    // The lower limit of 0 fits Advance, which cannot play backwards.
    type.FieldAtLeast("speed", &Platform::Animator::speed, 0.0f);
}
