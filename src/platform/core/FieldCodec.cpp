/*
 * Turns JSON values into typed fields and back, refusing wrong ones with a message of what was
 * expected and what came. Each reader checks the value in full before it touches `out`, so a
 * refused value leaves the field as it was. A null `out` asks for the checks alone, which lets the
 * same code validate data without storing anything. Failures go through the ReadContext, which
 * also resolves references to objects and components. Declared ranges apply to int, float and
 * Vec3; the other readers ignore them.
 */
#include "platform/core/FieldCodec.h"

#include <cstdio>

namespace Platform {

namespace {
// Prints six significant digits and no trailing zeros: 0.5 gives "0.5" and 1000000 gives "1e+06".
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Accepts minCount to maxCount numbers and leaves the slots past the array's end alone, so a
// caller can preset defaults there. `out` may be partly filled when a later element fails; callers
// pass a local array for that reason.
bool ReadFloats(const nlohmann::json& j, ReadContext& ctx, float* out, std::size_t minCount,
                std::size_t maxCount, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        return ctx.Fail(std::string("expected ") + what + ", got " + ReadContext::Describe(j));
    for (std::size_t i = 0; i < j.size(); ++i) {
        // Each channel is stored as a float, so it must fit in one.
        if (!j[i].is_number() || !(std::fabs(j[i].get<double>()) <= std::numeric_limits<float>::max()))
            return ctx.Fail(std::string("expected ") + what + ", got " + ReadContext::Describe(j));
        if (out)
            out[i] = j[i].get<float>();
    }
    return true;
}
} // namespace

// A range of 0 to 1 gives "0..1", and one with only a lower end of 0 gives "0 or more". The last
// line takes the upper end as finite, so callers ask r.bounded() first.
std::string RangeText(const NumericRange& r) {
    if (std::isfinite(r.lo) && std::isfinite(r.hi))
        return Num(r.lo) + ".." + Num(r.hi);
    if (std::isfinite(r.lo))
        return Num(r.lo) + " or more";
    return Num(r.hi) + " or less";
}

// The messages below are only put together for a value that is refused: scenes read thousands of
// numbers and nearly all of them are fine.
bool FieldCodec<int>::Read(const nlohmann::json& j, ReadContext& ctx, int* out, const NumericRange& r) {
    const auto fail = [&] {
        const std::string expected =
            r.bounded() ? "expected an integer in " + RangeText(r) : "expected an integer";
        return ctx.Fail(expected + ", got " + ReadContext::Describe(j));
    };
    // Goes by how the number is written: 2 is an integer, 2.0 is not.
    if (!j.is_number_integer())
        return fail();
    // Unsigned values are read as unsigned, since one above the signed 64-bit range would turn
    // negative. A double holds every int exactly, and what it rounds lies far outside the limits
    // below.
    const double v = j.is_number_unsigned() ? static_cast<double>(j.get<std::uint64_t>())
                                            : static_cast<double>(j.get<std::int64_t>());
    // The declared range is narrowed to what an int can hold, so the cast below cannot overflow:
    // 2147483648 is refused even with no range declared.
    const double lo = std::max(r.lo, static_cast<double>(std::numeric_limits<int>::min()));
    const double hi = std::min(r.hi, static_cast<double>(std::numeric_limits<int>::max()));
    if (v < lo || v > hi)
        return fail();
    if (out)
        *out = static_cast<int>(v);
    return true;
}

bool FieldCodec<float>::Read(const nlohmann::json& j, ReadContext& ctx, float* out, const NumericRange& r) {
    const auto fail = [&] {
        const std::string expected =
            r.bounded() ? "expected a number in " + RangeText(r) : "expected a number";
        return ctx.Fail(expected + ", got " + ReadContext::Describe(j));
    };
    if (!j.is_number())
        return fail();
    const double v = j.get<double>();
    // Tested as a double, before narrowing: with an upper end of 1, 1.00000001 is refused although
    // it would round to 1 as a float.
    if (!std::isfinite(v) || v < r.lo || v > r.hi || std::fabs(v) > std::numeric_limits<float>::max())
        return fail();
    if (out)
        *out = static_cast<float>(v);
    return true;
}

bool FieldCodec<Vec3>::Read(const nlohmann::json& j, ReadContext& ctx, Vec3* out, const NumericRange& r) {
    float v[3];
    const auto fail = [&] {
        const std::string what =
            r.bounded() ? "an array of 3 numbers in " + RangeText(r) : "an array of 3 numbers";
        return ctx.Fail("expected " + what + ", got " + ReadContext::Describe(j));
    };
    // The same test as ReadFloats, with the message made only when it is needed.
    if (!j.is_array() || j.size() != 3)
        return fail();
    for (std::size_t i = 0; i < 3; ++i) {
        // The negated comparison refuses NaN as well as numbers too large for a float.
        if (!j[i].is_number() || !(std::fabs(j[i].get<double>()) <= std::numeric_limits<float>::max()))
            return fail();
        v[i] = j[i].get<float>();
    }
    // A declared range holds for each channel (sizes: all positive).
    for (float c : v)
        if (c < r.lo || c > r.hi)
            return fail();
    if (out)
        *out = {v[0], v[1], v[2]};
    return true;
}

bool FieldCodec<Vec2>::Read(const nlohmann::json& j, ReadContext& ctx, Vec2* out, const NumericRange&) {
    float v[2];
    if (!ReadFloats(j, ctx, v, 2, 2, "an array of 2 numbers"))
        return false;
    if (out)
        *out = {v[0], v[1]};
    return true;
}

// Data holds three angles and the field holds a quaternion, so the conversion happens once, on
// reading.
bool FieldCodec<Quat>::Read(const nlohmann::json& j, ReadContext& ctx, Quat* out, const NumericRange&) {
    float v[3];
    if (!ReadFloats(j, ctx, v, 3, 3, "an array of 3 Euler angles in degrees"))
        return false;
    if (out)
        *out = Quat::Euler(v[0], v[1], v[2]);
    return true;
}

bool FieldCodec<Rgba8>::Read(const nlohmann::json& j, ReadContext& ctx, Rgba8* out, const NumericRange&) {
    const char* expected = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)] of 0..255";
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return ctx.Fail(std::string(expected) + ", got " + ReadContext::Describe(j));
        // Alpha starts at 255, so "#ff8000" reads as 255, 128, 0, 255.
        unsigned v[4] = {0, 0, 0, 255};
        // Two digits per channel after the '#': 7 characters give three rounds and 9 give four.
        for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            unsigned byte = 0;
            for (std::size_t k = 0; k < 2; ++k) {
                const char c = s[1 + i * 2 + k];
                unsigned d;
                if (c >= '0' && c <= '9')
                    d = static_cast<unsigned>(c - '0');
                else if (c >= 'a' && c <= 'f')
                    d = static_cast<unsigned>(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F')
                    d = static_cast<unsigned>(c - 'A' + 10);
                else
                    return ctx.Fail(std::string(expected) + ", got " + ReadContext::Describe(j));
                // The first digit is the high one: "80" becomes 8 * 16 + 0 = 128.
                byte = byte * 16 + d;
            }
            v[i] = byte;
        }
        if (out)
            *out = Rgba8(static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                         static_cast<std::uint8_t>(v[2]), static_cast<std::uint8_t>(v[3]));
        return true;
    }
    if (!j.is_array() || j.size() < 3 || j.size() > 4)
        return ctx.Fail(std::string(expected) + ", got " + ReadContext::Describe(j));
    std::uint8_t v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < j.size(); ++i) {
        // Checked at 64 bits before narrowing, so 256 is refused instead of wrapping to 0. An
        // unsigned value too large for 64 signed bits turns negative and is refused as well.
        if (!j[i].is_number_integer() || j[i].get<std::int64_t>() < 0 || j[i].get<std::int64_t>() > 255)
            return ctx.Fail(std::string(expected) + ", got " + ReadContext::Describe(j));
        v[i] = static_cast<std::uint8_t>(j[i].get<int>());
    }
    if (out)
        *out = Rgba8(v[0], v[1], v[2], v[3]);
    return true;
}

// Alpha is written even when opaque, as in "#ff8000ff"; Read takes that nine-character form back.
nlohmann::json FieldCodec<Rgba8>::Write(const Rgba8& v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", v.r, v.g, v.b, v.a);
    return buf;
}

bool FieldCodec<RgbaF>::Read(const nlohmann::json& j, ReadContext& ctx, RgbaF* out, const NumericRange&) {
    // Three numbers leave alpha at 1, opaque. Values outside 0..1 are refused below, not clamped.
    float v[4] = {0, 0, 0, 1};
    if (!ReadFloats(j, ctx, v, 3, 4, "an array of 3 or 4 numbers in 0..1"))
        return false;
    for (float c : v)
        if (c < 0.0f || c > 1.0f)
            return ctx.Fail("expected an array of 3 or 4 numbers in 0..1, got " + ReadContext::Describe(j));
    if (out)
        *out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool FieldCodec<Ref<GameObject>>::Read(const nlohmann::json& j, ReadContext& ctx, Ref<GameObject>* out,
                                       const NumericRange&) {
    // Null is a valid value meaning no object, and it clears what the field held.
    if (j.is_null()) {
        if (out)
            out->Reset();
        return true;
    }
    if (!j.is_string())
        return ctx.Fail("expected a reference string like \"@id\" or \"template:Name\", got " +
                        ReadContext::Describe(j));
    GameObject* o = nullptr;
    // Without `out` there is no object to hand back, so the resolver gets null in its place.
    if (!ctx.ResolveObject(j.get_ref<const std::string&>(), out ? &o : nullptr))
        return false;
    if (out)
        out->Reset(o);
    return true;
}

bool FieldCodec<OperationRef>::Read(const nlohmann::json& j, ReadContext& ctx, OperationRef* out,
                                    const NumericRange&) {
    if (j.is_null()) {
        if (out)
            *out = {};
        return true;
    }
    // The order matters: both keys are known to exist before they are indexed, as indexing a const
    // object by a missing key is undefined. The size test then refuses extra keys.
    if (!j.is_object() || !j.contains("target") || !j.contains("operation") || !j["target"].is_string() ||
        !j["operation"].is_string() || j.size() != 2)
        return ctx.Fail("expected {\"target\": \"@id:Type\", \"operation\": \"Name\"}, got " +
                        ReadContext::Describe(j));
    const std::string& target = j["target"].get_ref<const std::string&>();
    const std::string& op = j["operation"].get_ref<const std::string&>();
    Component* c = nullptr;
    {
        ReadContext::PointerScope p(ctx, "target");
        // The predicate accepts any component; whether it has the operation is checked next.
        if (!ctx.ResolveComponent(
                target, [](const Component&) { return true; }, out ? &c : nullptr))
            return false;
    }
    {
        ReadContext::PointerScope p(ctx, "operation");
        // Goes by the target string and not by `c`, which stays null when only checking.
        if (!ctx.CheckOperation(target, op))
            return false;
    }
    // Filled in only after both parts have passed, so the field never pairs a new target with an
    // old operation.
    if (out) {
        out->target = Ref<Component>(c);
        out->operation = op;
    }
    return true;
}

// Looks the target up at each call. False when there is no component or it has no type; otherwise
// the result is that of the type's CallOperation.
bool OperationRef::Call() const {
    Component* c = target.Get();
    if (!c || !c->type())
        return false;
    return c->type()->CallOperation(*c, operation);
}

// Writes a description for people, such as "component Door on Gate", not the "@id" form that
// references are read from. A null pointer becomes JSON null.
nlohmann::json WriteObjectRef(const Object* o) {
    if (!o)
        return nullptr;
    if (auto* g = dynamic_cast<const GameObject*>(o))
        return "object " + g->name;
    if (auto* c = dynamic_cast<const Component*>(o))
        return "component " + (c->type() ? c->type()->name() : std::string("?")) + " on " +
               c->gameObject().name;
    return "object";
}

} // namespace Platform
