/*
 * Reads animation clips and controllers from JSON, keeps them by name, and samples a clip's tracks
 * at a given time. A lookup goes through Lookup, which reads the file on the first request, has
 * Parse run ReadClip or ReadController over it, and keeps the result or the error text in one
 * shared store. A controller fetches its clips through the same store while it is being read.
 * Sampling leans on what reading guarantees: ReadKeys leaves times strictly rising with one value
 * per time, and Prepare then works out the rotation arcs.
 */
#include "platform/animation/AnimationData.h"

#include "platform/core/Assets.h"
#include "platform/core/DataFile.h"
#include "platform/core/Quat.h"
#include "platform/core/ReadContext.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Trig.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace Platform {

using nlohmann::json;

// ---- sampling ---------------------------------------------------------------------------------

PoseValue AnimationTrack::Sample(float t) const {
    const std::size_t n = times.size();
    // A track without keys gives the identity rotation, which reads as zero in x, y and z for the
    // other properties. ReadKeys refuses an empty key array, so this concerns tracks filled by
    // other means.
    if (n == 0)
        return {0, 0, 0, 1};
    // Before the first key the first value holds; nothing is extrapolated.
    if (n == 1 || t <= times.front())
        return values.front();
    // The last value holds from its own time on. Together with the test above this leaves t
    // strictly between the first and last key, so the search below finds a key that has another
    // one before it, and both hi and lo are valid indices.
    if (t >= times.back())
        return values.back();
    // First key after t; keys are few, a binary search allocates nothing.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    // With times 0, 0.5 and 1 and t = 0.6, the first later key is hi = 2, lo is 1, and f becomes
    // 0.1 / 0.5 = 0.2. A t that falls exactly on a key makes that key lo, with f = 0.
    const std::size_t hi = static_cast<std::size_t>(it - times.begin());
    const std::size_t lo = hi - 1;
    const float span = times[hi] - times[lo];
    float f = span > 0 ? (t - times[lo]) / span : 1.0f;
    switch (interpolation) {
    // The earlier key holds for the whole segment and the value jumps when the time of the next
    // key is reached.
    case Interpolation::Step:
        return values[lo];
    case Interpolation::Smooth:
        // Eases in and out of each key: the curve is flat at 0 and 1 and passes through 0.5 in the
        // middle. For f = 0.25 it gives 0.0625 * 2.5 = 0.15625.
        f = f * f * (3.0f - 2.0f * f);
        break;
    case Interpolation::Linear:
        break;
    }
    const PoseValue& a = values[lo];
    const PoseValue& b = values[hi];
    if (property == TrackProperty::Rotation) {
        // There must be one arc for each pair of neighbouring keys. Another count means Prepare
        // has not run on these keys, so the slower general path is taken. Only the count is
        // compared: after a key value is changed in place, Prepare has to run again or the old arc
        // is used.
        if (arcs_.size() + 1 != n) {
            const Quat q = Quat::Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, f);
            return {q.x, q.y, q.z, q.w};
        }
        // Quat::Slerp with the arc worked out in advance.
        const Arc& arc = arcs_[lo];
        const PoseValue& c = arc.to;
        Quat q;
        // An angle of 0 marks a pair that Prepare found too close together to divide by the sine.
        // Over so small an arc a straight blend, normalised below, is as good as the curved one.
        if (arc.angle == 0.0f) {
            q = Quat{a[0] + (c[0] - a[0]) * f, a[1] + (c[1] - a[1]) * f, a[2] + (c[2] - a[2]) * f,
                     a[3] + (c[3] - a[3]) * f};
        } else {
            // sin((1 - f) angle) / sin(angle) and sin(f angle) / sin(angle), from one sine and
            // cosine pair of f angle.
            float sinF, cosF;
            Platform::Trig::SinCos(f * arc.angle, sinF, cosF);
            // Follows from sin(A - fA) = sin A cos fA - cos A sin fA, divided by sin A. For an arc
            // of 90 degrees cotAngle is 0 and invSinAngle is 1, so halfway both weights are about
            // 0.707.
            const float wa = cosF - sinF * arc.cotAngle;
            const float wb = sinF * arc.invSinAngle;
            q = Quat{a[0] * wa + c[0] * wb, a[1] * wa + c[1] * wb, a[2] * wa + c[2] * wb,
                     a[3] * wa + c[3] * wb};
        }
        // The straight blend cuts across the arc and comes out shorter than 1, and the curved one
        // picks up rounding, so both are brought back to unit length.
        q = q.Normalized();
        return {q.x, q.y, q.z, q.w};
    }
    // Positions and scales blend component by component; the fourth component has no meaning for
    // them and is 0.
    return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f, 0};
}

// Works out, for each pair of neighbouring rotation keys, the part of the spherical blend that
// does not depend on time, so that Sample needs one sine and cosine pair per call. Has to run
// after the last key is added. Running it again is fine, since it starts from an empty list; other
// properties and tracks with fewer than two keys are left without arcs.
void AnimationTrack::Prepare() {
    arcs_.clear();
    if (property != TrackProperty::Rotation || values.size() < 2)
        return;
    arcs_.reserve(values.size() - 1);
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        const PoseValue& a = values[i];
        PoseValue b = values[i + 1];
        // The keys are unit quaternions, so this dot product is the cosine of the angle between
        // them.
        float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
        // A quaternion and its negative are the same rotation. Flipping the end when the dot
        // product is negative takes the shorter way round: -0.8 would mean an arc of about 143
        // degrees, 0.8 means about 37. The flipped copy goes into the arc, and the key itself
        // stays as it was read.
        if (d < 0) {
            b = {-b[0], -b[1], -b[2], -b[3]};
            d = -d;
        }
        Arc arc;
        arc.to = b;
        // A dot product of 0.9995 is an angle of about 1.8 degrees. Above it the angle is left
        // unset and Sample blends straight. Below it, as d is not negative here, the angle lies
        // between 1.8 and 90 degrees, so the sine is at least about 0.03 and the division stays
        // well behaved.
        if (!(d > 0.9995f)) {
            arc.angle = Platform::Trig::Acos(std::clamp(d, -1.0f, 1.0f));
            float sinA, cosA;
            Platform::Trig::SinCos(arc.angle, sinA, cosA);
            arc.invSinAngle = 1.0f / sinA;
            arc.cotAngle = cosA * arc.invSinAngle;
        }
        // Added for close pairs too, because Sample finds the arc by the index of the earlier key
        // and compares the count with the number of keys.
        arcs_.push_back(arc);
    }
}

// Exact, case-sensitive match. The index is what transitions and defaultState store, so states
// must not be reordered once a layer has been read. The -1 for no match is what ReadController
// turns into its error messages, and also how it learns that a name is still free.
int AnimatorLayer::FindState(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName)
            return static_cast<int>(i);
    return -1;
}

// Goes by id alone. That is enough to pick one parameter because ReadController refuses a second
// parameter with the same id.
int AnimatorController::FindParameter(int id) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

// One step of the JSON pointer that error messages carry. A key may itself contain a slash, and
// escaping keeps it a single step.
std::string Token(std::string_view key) {
    return "/" + ReadContext::EscapePointerToken(key);
}
std::string Token(std::size_t index) {
    return "/" + std::to_string(index);
}

// Reads one file; the first failure keeps "<file> <pointer>: <what>".
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}
    // Only the first message is kept, so a caller may add a general one after a helper has already
    // reported the exact cause. Returning false lets a check end with "return Fail(...)";
    // functions that return a pointer write "Fail(...), nullptr" for the same effect.
    bool Fail(const std::string& pointer, const std::string& what) {
        if (error_.empty())
            error_ = file_ + " " + (pointer.empty() ? "/" : pointer) + ": " + what;
        return false;
    }
    const std::string& error() const { return error_; }
    const std::string& file() const { return file_; }

    // Refuses any key outside the allowed list, so a misspelt optional key is reported with the
    // accepted names instead of being ignored. A new key in the format has to be added to the list
    // at the call as well as read.
    bool Object(const json& j, const std::string& p, std::initializer_list<std::string_view> allowed) {
        if (!j.is_object())
            return Fail(p, "expected an object, got " + ReadContext::Describe(j));
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
                std::string list;
                for (std::string_view a : allowed)
                    list += (list.empty() ? "" : ", ") + std::string(a);
                return Fail(p + Token(it.key()),
                            "unknown key \"" + it.key() + "\" (expected one of " + list + ")");
            }
        return true;
    }
    // Both limits are included, and out is written only on success.
    bool Number(const json& j, const std::string& p, float lo, float hi, float* out, const char* what) {
        if (!j.is_number())
            return Fail(p, std::string("expected ") + what + ", got " + ReadContext::Describe(j));
        // Compared in single precision, as stored: a key at 0.45 lies within a 0.45 s clip.
        const double v = j.get<double>();
        // In single precision 0.45 becomes about 0.449999988. A clip length of 0.45 is stored as
        // that smaller number, so comparing an unrounded 0.45 with it would put a key at the very
        // end outside the clip.
        const float f = static_cast<float>(v);
        if (!std::isfinite(v) || !std::isfinite(f) || f < lo || f > hi)
            return Fail(p, std::string("expected ") + what + ", got " + ReadContext::Describe(j));
        *out = f;
        return true;
    }
    bool Bool(const json& j, const std::string& p, bool* out) {
        if (!j.is_boolean())
            return Fail(p, "expected true or false, got " + ReadContext::Describe(j));
        *out = j.get<bool>();
        return true;
    }
    // An empty string is refused unless the caller allows it, as the bone paths do, where "" is
    // the animator's own object.
    bool String(const json& j, const std::string& p, std::string* out, bool allowEmpty = false) {
        if (!j.is_string() || (!allowEmpty && j.get_ref<const std::string&>().empty()))
            return Fail(p, std::string("expected a ") + (allowEmpty ? "" : "non-empty ") + "string, got " +
                               ReadContext::Describe(j));
        *out = j.get<std::string>();
        return true;
    }
    // Checks the container only; the elements are left to the caller. The text in "of" completes
    // the error message.
    bool Array(const json& j, const std::string& p, const char* of, bool allowEmpty = true) {
        if (!j.is_array() || (!allowEmpty && j.empty()))
            return Fail(p, std::string("expected ") + (allowEmpty ? "an" : "a non-empty") + " array of " +
                               of + ", got " + ReadContext::Describe(j));
        return true;
    }

private:
    std::string file_;
    std::string error_;
};

// Turns the parser's exception into an ordinary failure, so the rest of the reading works with
// return values alone. The message goes to the root pointer, as broken text has no place in a
// document yet.
bool ParseJson(Reader& r, const std::string& text, json* out) {
    try {
        *out = json::parse(text);
    } catch (const json::parse_error& e) {
        return r.Fail("", std::string("malformed JSON (") + e.what() + ")");
    }
    return true;
}

// Appends to times and values in pairs, so the two stay equally long, which Sample counts on when
// it uses one index for both. The clip length must be known by now, since key times are checked
// against it. After a failure the track may hold the keys read so far; ReadClip then drops the
// whole clip.
bool ReadKeys(Reader& r, const json& j, const std::string& p, AnimationTrack& track, float length,
              bool quaternion) {
    if (!r.Array(j, p, "keys [time, x, y, z]", false))
        return false;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string kp = p + Token(i);
        const json& k = j[i];
        // The number of elements decides the form: four are a time and three numbers, five are a
        // time and a quaternion, which only a rotation track accepts.
        const bool lenOk = k.is_array() && (k.size() == 4 || (quaternion && k.size() == 5));
        if (!lenOk)
            return r.Fail(kp, std::string("expected a key ") +
                                  (quaternion
                                       ? "[time, x, y, z] (Euler degrees) or [time, x, y, z, w] (quaternion)"
                                       : "[time, x, y, z]") +
                                  ", got " + ReadContext::Describe(k));
        float t = 0;
        if (!r.Number(k[0], kp + "/0", 0.0f, length, &t, "a key time within the clip length"))
            return false;
        // Equal times are refused as well as falling ones. The search in Sample needs sorted
        // times, and its division needs a span above 0. The comparison uses the rounded values, so
        // two times that differ only beyond single precision count as equal.
        if (!track.times.empty() && t <= track.times.back())
            return r.Fail(kp + "/0", "expected key times in increasing order, got " +
                                         ReadContext::Describe(k[0]) + " after " +
                                         std::to_string(track.times.back()));
        float v[4] = {0, 0, 0, 0};
        // Element 0 is the time, so element c of the key lands in v[c - 1].
        for (std::size_t c = 1; c < k.size(); ++c)
            if (!r.Number(k[c], kp + Token(c), -1e6f, 1e6f, &v[c - 1], "a number"))
                return false;
        PoseValue value{v[0], v[1], v[2], 0};
        if (quaternion) {
            // In a rotation track [0.5, 0, 90, 0] is read as the Euler angles 0, 90, 0, while
            // [0.5, 0, 0, 0, 1] is the identity quaternion.
            Quat q = k.size() == 5 ? Quat{v[0], v[1], v[2], v[3]} : Quat::Euler(v[0], v[1], v[2]);
            const float len2 = Quat::Dot(q, q);
            // Compares the squared length, so anything of length 0.000001 or less is refused; it
            // has no usable direction to normalise.
            if (!(len2 > 1e-12f))
                return r.Fail(kp, "expected a non-zero quaternion, got " + ReadContext::Describe(k));
            // Quaternions in the file need not have unit length, but the stored ones must: Prepare
            // takes their dot product as a cosine.
            q = q.Normalized();
            value = {q.x, q.y, q.z, q.w};
        }
        track.times.push_back(t);
        track.values.push_back(value);
    }
    return true;
}

// Serves both the clip's default and a track's own setting; out keeps its earlier value on
// failure.
bool ReadInterpolation(Reader& r, const json& j, const std::string& p, Interpolation* out) {
    std::string s;
    if (!r.String(j, p, &s))
        return false;
    if (s == "linear")
        *out = Interpolation::Linear;
    else if (s == "smooth")
        *out = Interpolation::Smooth;
    else if (s == "step")
        *out = Interpolation::Step;
    else
        return r.Fail(p, "expected \"linear\", \"smooth\" or \"step\", got " + ReadContext::Describe(j));
    return true;
}

// Builds a clip, or returns null with the reason left in the reader. The order of the steps
// matters: the length comes first because key and event times are checked against it, and the
// clip's interpolation comes before the tracks, which start from it.
std::unique_ptr<AnimationClip> ReadClip(Reader& r, std::string_view name, const json& j) {
    if (!r.Object(j, "", {"description", "length", "loop", "interpolation", "tracks", "events"}))
        return nullptr;
    auto clip = std::make_unique<AnimationClip>();
    clip->name = std::string(name);
    if (!j.contains("length"))
        return r.Fail("/length", "expected the clip length in seconds (missing)"), nullptr;
    if (!r.Number(j["length"], "/length", 1e-4f, 3600.0f, &clip->length,
                  "a length in seconds greater than 0"))
        return nullptr;
    if (j.contains("loop") && !r.Bool(j["loop"], "/loop", &clip->loop))
        return nullptr;
    Interpolation defaultInterp = Interpolation::Linear;
    if (j.contains("interpolation") &&
        !ReadInterpolation(r, j["interpolation"], "/interpolation", &defaultInterp))
        return nullptr;
    if (j.contains("tracks")) {
        const json& ts = j["tracks"];
        if (!r.Array(ts, "/tracks", "tracks"))
            return nullptr;
        for (std::size_t i = 0; i < ts.size(); ++i) {
            const std::string tp = "/tracks" + Token(i);
            const json& t = ts[i];
            if (!r.Object(t, tp, {"bone", "property", "mode", "interpolation", "keys"}))
                return nullptr;
            AnimationTrack track;
            // The clip's setting is the starting point; a track's own "interpolation" replaces it
            // further down.
            track.interpolation = defaultInterp;
            if (!t.contains("bone"))
                return r.Fail(tp + "/bone", "expected a bone path (missing; \"\" is the animator's object)"),
                       nullptr;
            if (!r.String(t["bone"], tp + "/bone", &track.bone, true))
                return nullptr;
            std::string prop;
            // When the key is present but not a usable string, String has already recorded the
            // exact cause and the message here is dropped. It is seen only when the key is
            // missing.
            if (!t.contains("property") || !r.String(t["property"], tp + "/property", &prop))
                return r.Fail(tp + "/property", "expected \"position\", \"rotation\" or \"scale\""), nullptr;
            if (prop == "position")
                track.property = TrackProperty::Position;
            else if (prop == "rotation")
                track.property = TrackProperty::Rotation;
            else if (prop == "scale")
                track.property = TrackProperty::Scale;
            else
                return r.Fail(tp + "/property", "expected \"position\", \"rotation\" or \"scale\", got " +
                                                    ReadContext::Describe(t["property"])),
                       nullptr;
            // A bone may have a position, a rotation and a scale track, but only one of each, so
            // no two tracks of a clip set the same value.
            for (const AnimationTrack& other : clip->tracks)
                if (other.bone == track.bone && other.property == track.property)
                    return r.Fail(tp, "second " + prop + " track of bone \"" + track.bone + "\""), nullptr;
            if (t.contains("mode")) {
                std::string mode;
                if (!r.String(t["mode"], tp + "/mode", &mode))
                    return nullptr;
                if (mode == "absolute")
                    track.mode = TrackMode::Absolute;
                else if (mode == "relative")
                    track.mode = TrackMode::Relative;
                else
                    return r.Fail(tp + "/mode", "expected \"absolute\" or \"relative\", got " +
                                                    ReadContext::Describe(t["mode"])),
                           nullptr;
            }
            if (t.contains("interpolation") &&
                !ReadInterpolation(r, t["interpolation"], tp + "/interpolation", &track.interpolation))
                return nullptr;
            if (!t.contains("keys"))
                return r.Fail(tp + "/keys", "expected an array of keys (missing)"), nullptr;
            const bool rot = track.property == TrackProperty::Rotation;
            if (!ReadKeys(r, t["keys"], tp + "/keys", track, clip->length, rot))
                return nullptr;
            // Needs the complete keys, so it follows ReadKeys. The arcs then move into the clip
            // together with the track.
            track.Prepare();
            clip->tracks.push_back(std::move(track));
        }
    }
    if (j.contains("events")) {
        const json& es = j["events"];
        if (!r.Array(es, "/events", "events {\"time\", \"operation\"}"))
            return nullptr;
        for (std::size_t i = 0; i < es.size(); ++i) {
            const std::string ep = "/events" + Token(i);
            if (!r.Object(es[i], ep, {"time", "operation"}))
                return nullptr;
            AnimationEvent e;
            if (!es[i].contains("time"))
                return r.Fail(ep + "/time", "expected the event time in seconds (missing)"), nullptr;
            if (!r.Number(es[i]["time"], ep + "/time", 0.0f, clip->length, &e.time,
                          "an event time within the clip length"))
                return nullptr;
            if (!es[i].contains("operation"))
                return r.Fail(ep + "/operation", "expected an operation name (missing)"), nullptr;
            if (!r.String(es[i]["operation"], ep + "/operation", &e.operation))
                return nullptr;
            clip->events.push_back(std::move(e));
        }
        // Events may stand in the file in any order and are kept by time. The stable sort leaves
        // events of the same time in the order of the file.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return clip;
}

// Builds a controller, or returns null with the reason left in the reader. Names become indices as
// they are read, so whatever is referred to has to be read first: the parameters before the
// layers, and the states of a layer before its default state and transitions. Because of this the
// order of keys in the file does not matter.
std::unique_ptr<AnimatorController> ReadController(Reader& r, std::string_view name, const json& j) {
    if (!r.Object(j, "", {"description", "parameters", "layers"}))
        return nullptr;
    auto ctl = std::make_unique<AnimatorController>();
    ctl->name = std::string(name);
    if (j.contains("parameters")) {
        const json& ps = j["parameters"];
        if (!r.Array(ps, "/parameters", "parameters {\"name\", \"type\"}"))
            return nullptr;
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const std::string pp = "/parameters" + Token(i);
            if (!r.Object(ps[i], pp, {"name", "type", "default"}))
                return nullptr;
            AnimatorParameter par;
            if (!ps[i].contains("name") || !r.String(ps[i]["name"], pp + "/name", &par.name))
                return r.Fail(pp + "/name", "expected a parameter name"), nullptr;
            par.id = AnimatorParameterId(par.name);
            // Later lookups go by id, so two names that share an id could not be told apart. The
            // message separates a true duplicate from two different names that happen to clash.
            for (const AnimatorParameter& o : ctl->parameters)
                if (o.id == par.id)
                    return r.Fail(pp + "/name", o.name == par.name
                                                    ? "duplicate parameter \"" + par.name + "\""
                                                    : "parameter \"" + par.name + "\" has the same id as \"" +
                                                          o.name + "\"; rename one"),
                           nullptr;
            std::string type;
            if (!ps[i].contains("type") || !r.String(ps[i]["type"], pp + "/type", &type) ||
                (type != "bool" && type != "trigger"))
                return r.Fail(pp + "/type", "expected \"bool\" or \"trigger\""), nullptr;
            par.type = type == "bool" ? ParameterType::Bool : ParameterType::Trigger;
            if (ps[i].contains("default")) {
                if (par.type == ParameterType::Trigger)
                    return r.Fail(pp + "/default", "a trigger has no default (it starts unset)"), nullptr;
                if (!r.Bool(ps[i]["default"], pp + "/default", &par.defaultValue))
                    return nullptr;
            }
            ctl->parameters.push_back(std::move(par));
        }
    }
    if (!j.contains("layers"))
        return r.Fail("/layers", "expected an array of layers (missing)"), nullptr;
    const json& ls = j["layers"];
    if (!r.Array(ls, "/layers", "layers", false))
        return nullptr;
    for (std::size_t li = 0; li < ls.size(); ++li) {
        const std::string lp = "/layers" + Token(li);
        const json& l = ls[li];
        if (!r.Object(l, lp, {"name", "weight", "mask", "defaultState", "states", "transitions"}))
            return nullptr;
        AnimatorLayer layer;
        // A layer without a name is called after its index, so the first is "Layer 0".
        layer.name = "Layer " + std::to_string(li);
        if (l.contains("name") && !r.String(l["name"], lp + "/name", &layer.name))
            return nullptr;
        if (l.contains("weight") &&
            !r.Number(l["weight"], lp + "/weight", 0.0f, 1.0f, &layer.defaultWeight, "a weight in 0..1"))
            return nullptr;
        if (l.contains("mask")) {
            if (!r.Array(l["mask"], lp + "/mask", "bone paths"))
                return nullptr;
            for (std::size_t m = 0; m < l["mask"].size(); ++m) {
                std::string bone;
                if (!r.String(l["mask"][m], lp + "/mask" + Token(m), &bone, true))
                    return nullptr;
                layer.mask.push_back(std::move(bone));
            }
        }
        if (!l.contains("states"))
            return r.Fail(lp + "/states", "expected an array of states (missing)"), nullptr;
        const json& ss = l["states"];
        if (!r.Array(ss, lp + "/states", "states", false))
            return nullptr;
        for (std::size_t si = 0; si < ss.size(); ++si) {
            const std::string sp = lp + "/states" + Token(si);
            if (!r.Object(ss[si], sp, {"name", "clip", "speed", "loop"}))
                return nullptr;
            AnimatorState st;
            if (!ss[si].contains("name") || !r.String(ss[si]["name"], sp + "/name", &st.name))
                return r.Fail(sp + "/name", "expected a state name"), nullptr;
            if (st.name == "any")
                return r.Fail(sp + "/name", "\"any\" names every state in transitions; choose another name"),
                       nullptr;
            // The new state is not in the list yet, so a match here is an earlier state of the
            // same layer. Other layers may reuse the name.
            if (layer.FindState(st.name) >= 0)
                return r.Fail(sp + "/name", "duplicate state \"" + st.name + "\""), nullptr;
            // A missing clip and an explicit null are both accepted and leave the state without a
            // clip.
            if (ss[si].contains("clip") && !ss[si]["clip"].is_null()) {
                std::string clipName;
                if (!r.String(ss[si]["clip"], sp + "/clip", &clipName))
                    return nullptr;
                if (!SceneLoader::IsValidName(clipName))
                    return r.Fail(sp + "/clip",
                                  "expected a clip name, got " + ReadContext::Describe(ss[si]["clip"])),
                           nullptr;
                std::string clipError;
                // Goes through the shared store, so states and controllers naming the same clip
                // share one copy, and a clip not yet loaded is read here. The state holds the clip
                // itself: replacing that name in the store later does not change a controller
                // already read.
                st.clip = AnimationLibrary::Clip(clipName, &clipError);
                if (!st.clip)
                    return r.Fail(sp + "/clip", "clip \"" + clipName + "\" cannot be used: " + clipError),
                           nullptr;
                // The clip's own setting is the default, so this has to come before the state's
                // "loop" is read, which may override it.
                st.loop = st.clip->loop;
            }
            if (ss[si].contains("speed") &&
                !r.Number(ss[si]["speed"], sp + "/speed", 0.0f, 100.0f, &st.speed, "a speed in 0..100"))
                return nullptr;
            if (ss[si].contains("loop") && !r.Bool(ss[si]["loop"], sp + "/loop", &st.loop))
                return nullptr;
            layer.states.push_back(std::move(st));
        }
        if (l.contains("defaultState")) {
            std::string def;
            if (!r.String(l["defaultState"], lp + "/defaultState", &def))
                return nullptr;
            layer.defaultState = layer.FindState(def);
            if (layer.defaultState < 0)
                return r.Fail(lp + "/defaultState", "no state named \"" + def + "\" in this layer"), nullptr;
        }
        if (l.contains("transitions")) {
            const json& ts = l["transitions"];
            if (!r.Array(ts, lp + "/transitions", "transitions"))
                return nullptr;
            for (std::size_t ti = 0; ti < ts.size(); ++ti) {
                const std::string tp = lp + "/transitions" + Token(ti);
                const json& t = ts[ti];
                if (!r.Object(t, tp,
                              {"from", "to", "conditions", "duration", "exitTime", "canTransitionToSelf"}))
                    return nullptr;
                AnimatorTransition tr;
                std::string from, to;
                if (!t.contains("from") || !r.String(t["from"], tp + "/from", &from))
                    return r.Fail(tp + "/from", "expected a state name or \"any\""), nullptr;
                // For "any" the from index is not set and stays negative, which the check at the
                // end of this loop reads as any state. This is why no state may be called "any".
                if (from != "any") {
                    tr.from = layer.FindState(from);
                    if (tr.from < 0)
                        return r.Fail(tp + "/from", "no state named \"" + from + "\" in this layer"), nullptr;
                }
                if (!t.contains("to") || !r.String(t["to"], tp + "/to", &to))
                    return r.Fail(tp + "/to", "expected a state name"), nullptr;
                // Unlike "from", the target must be a real state, so "any" fails here as an
                // unknown name.
                tr.to = layer.FindState(to);
                if (tr.to < 0)
                    return r.Fail(tp + "/to", "no state named \"" + to + "\" in this layer"), nullptr;
                if (t.contains("duration") &&
                    !r.Number(t["duration"], tp + "/duration", 0.0f, 60.0f, &tr.duration, "seconds in 0..60"))
                    return nullptr;
                if (t.contains("exitTime")) {
                    // Kept as a separate flag because 0 is a valid exit time and could not also
                    // stand for none.
                    tr.hasExitTime = true;
                    if (!r.Number(t["exitTime"], tp + "/exitTime", 0.0f, 1000.0f, &tr.exitTime,
                                  "a normalised time in 0..1000"))
                        return nullptr;
                }
                if (t.contains("canTransitionToSelf") &&
                    !r.Bool(t["canTransitionToSelf"], tp + "/canTransitionToSelf", &tr.canTransitionToSelf))
                    return nullptr;
                if (t.contains("conditions")) {
                    const json& cs = t["conditions"];
                    if (!r.Array(cs, tp + "/conditions", "conditions"))
                        return nullptr;
                    for (std::size_t ci = 0; ci < cs.size(); ++ci) {
                        const std::string cp = tp + "/conditions" + Token(ci);
                        const json& c = cs[ci];
                        if (!r.Object(c, cp, {"bool", "equals", "trigger"}))
                            return nullptr;
                        const bool isTrigger = c.contains("trigger");
                        // The first comparison is true when both "trigger" and "bool" are present
                        // or when neither is; the second part refuses "equals" beside a trigger. A
                        // "bool" without "equals" passes here and gets its own message below.
                        if (isTrigger == c.contains("bool") || (isTrigger && c.contains("equals")))
                            return r.Fail(cp, "expected {\"bool\": name, \"equals\": true|false} or "
                                              "{\"trigger\": name}, got " +
                                                  ReadContext::Describe(c)),
                                   nullptr;
                        std::string pname;
                        const std::string np = cp + (isTrigger ? "/trigger" : "/bool");
                        if (!r.String(c[isTrigger ? "trigger" : "bool"], np, &pname))
                            return nullptr;
                        AnimatorCondition cond;
                        cond.parameter = ctl->FindParameter(AnimatorParameterId(pname));
                        // A name that was never declared can still have the id of a declared
                        // parameter, so the name is compared too.
                        if (cond.parameter < 0 ||
                            ctl->parameters[static_cast<std::size_t>(cond.parameter)].name != pname)
                            return r.Fail(np, "no parameter named \"" + pname + "\""), nullptr;
                        const ParameterType want = isTrigger ? ParameterType::Trigger : ParameterType::Bool;
                        if (ctl->parameters[static_cast<std::size_t>(cond.parameter)].type != want)
                            return r.Fail(np, "parameter \"" + pname + "\" is not a " +
                                                  (isTrigger ? "trigger" : "bool")),
                                   nullptr;
                        if (!isTrigger) {
                            if (!c.contains("equals"))
                                return r.Fail(cp + "/equals", "expected true or false (missing)"), nullptr;
                            if (!r.Bool(c["equals"], cp + "/equals", &cond.equals))
                                return nullptr;
                        }
                        tr.conditions.push_back(cond);
                    }
                }
                // With neither a condition nor an exit time, nothing would say when the transition
                // is to happen.
                if (tr.conditions.empty() && !tr.hasExitTime)
                    return r.Fail(tp, "a transition needs conditions or an exit time"), nullptr;
                // An exit time alone is not enough when the transition can start from any state.
                if (tr.from < 0 && tr.conditions.empty())
                    return r.Fail(tp + "/conditions", "a transition from any state needs conditions"),
                           nullptr;
                layer.transitions.push_back(std::move(tr));
            }
        }
        ctl->layers.push_back(std::move(layer));
    }
    return ctl;
}

// ---- the kept data ----------------------------------------------------------------------------

template <class T> struct Entry {
    // Set on success; when it is null, error holds the message. Failures are kept like results, so
    // asking again gives the same answer without another read.
    std::shared_ptr<const T> data;
    std::string error;
};

struct Store {
    // The transparent comparison lets Lookup search with a string_view without building a string
    // first.
    std::map<std::string, Entry<AnimationClip>, std::less<>> clips;
    std::map<std::string, Entry<AnimatorController>, std::less<>> controllers;
};

Store& TheStore() {
    // Built on first use, so it exists even when a lookup comes during the start-up of other
    // static objects.
    static Store s;
    return s;
}

// A regular file within the cap of scene data; on failure says why ("file not found", ...).
bool ReadFile(const std::filesystem::path& path, std::string* text, std::string* problem) {
    switch (DataFile::ReadText(path, DataFile::kMaxSceneBytes, *text, *problem)) {
    case DataFile::Outcome::Read:
        return true;
    case DataFile::Outcome::Absent:
        *problem = "file not found";
        return false;
    case DataFile::Outcome::Refused:
        // The text that DataFile put in problem is passed on as it is.
        return false;
    }
    return false;
}

// Turns text into an entry that holds either the data or the reader's first error. It does not
// touch the store; the caller decides where the entry goes. The label stands in front of each
// error message in place of a real path.
template <class T, class ReadFn>
Entry<T> Parse(std::string_view name, const std::string& label, const std::string& text, ReadFn read) {
    Reader r(label);
    Entry<T> e;
    json j;
    if (ParseJson(r, text, &j))
        e.data = read(r, name, j);
    if (!e.data)
        e.error = r.error();
    return e;
}

// Answers from the map when the name is known, otherwise reads, parses and keeps the file. The
// caller's error text is written only on failure, so on success it keeps what it held before.
template <class T, class ReadFn>
std::shared_ptr<const T> Lookup(std::map<std::string, Entry<T>, std::less<>>& map, std::string_view name,
                                const std::string& label, const char* folder, std::string* error,
                                ReadFn read) {
    // A kept failure counts as known too: a file mended on disk is not noticed until Clear runs or
    // the name is added as text.
    if (auto it = map.find(name); it != map.end()) {
        if (error && !it->second.data)
            *error = it->second.error;
        return it->second.data;
    }
    Entry<T> e;
    std::string text, problem;
    // The name is checked before a path is made from it, so an invalid name never gets as far as
    // the disk.
    if (!SceneLoader::IsValidName(name)) {
        e.error = label + ": \"" + std::string(name) + "\" is not a valid asset name";
    } else if (!ReadFile(Assets::Path(std::string("animation/") + folder + "/" + std::string(name) + ".json"),
                         &text, &problem)) {
        e.error = label + ": " + problem;
    } else if (DataFile::TooDeepAt(text) != std::string::npos) {
        // Depth is measured on the raw text, so a file nested too deeply is turned away before the
        // JSON parser sees it.
        e.error = label + ": malformed JSON (nested more than " + std::to_string(DataFile::kMaxJsonDepth) +
                  " levels deep)";
    } else {
        e = Parse<T>(name, label, text, read);
    }
    // The slot is made only once the entry is complete, and for failures as well. Reading a
    // controller may add clips on the way, but those go into the other map.
    auto& slot = map[std::string(name)];
    slot = std::move(e);
    if (error && !slot.data)
        *error = slot.error;
    return slot.data;
}

} // namespace

// For messages only. The file itself is found through the path built in Lookup, so a change of
// folder has to be made in both places.
std::string AnimationLibrary::ClipFileLabel(std::string_view name) {
    return "assets/animation/clips/" + std::string(name) + ".json";
}
std::string AnimationLibrary::ControllerFileLabel(std::string_view name) {
    return "assets/animation/controllers/" + std::string(name) + ".json";
}

std::shared_ptr<const AnimationClip> AnimationLibrary::Clip(std::string_view name, std::string* error) {
    return Lookup(TheStore().clips, name, ClipFileLabel(name), "clips", error, ReadClip);
}

std::shared_ptr<const AnimatorController> AnimationLibrary::Controller(std::string_view name,
                                                                       std::string* error) {
    return Lookup(TheStore().controllers, name, ControllerFileLabel(name), "controllers", error,
                  ReadController);
}

// Parses the given text under the name as if it had come from the clip's file, and no file is
// read. The result replaces the entry of that name even when the text is faulty, so a clip that
// was usable before then fails to look up. Whoever already holds the old clip keeps it.
bool AnimationLibrary::AddClipText(std::string_view name, const std::string& text, std::string* error) {
    auto e = Parse<AnimationClip>(name, ClipFileLabel(name), text, ReadClip);
    // Taken before the entry is moved into the store, as e.data is no longer there afterwards.
    const bool ok = e.data != nullptr;
    if (error && !ok)
        *error = e.error;
    TheStore().clips[std::string(name)] = std::move(e);
    return ok;
}

// Works like AddClipText, but the states' clips are looked up while the text is parsed. Clips that
// are to come from text must therefore be added first, otherwise their files are sought.
bool AnimationLibrary::AddControllerText(std::string_view name, const std::string& text, std::string* error) {
    auto e = Parse<AnimatorController>(name, ControllerFileLabel(name), text, ReadController);
    const bool ok = e.data != nullptr;
    if (error && !ok)
        *error = e.error;
    TheStore().controllers[std::string(name)] = std::move(e);
    return ok;
}

// Forgets failures as well as data, so the next lookup reads the files again. Clips and
// controllers still held elsewhere live on until their last holder lets go.
void AnimationLibrary::Clear() {
    TheStore().clips.clear();
    TheStore().controllers.clear();
}

} // namespace Platform
