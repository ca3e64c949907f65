/*
 * Turns typed C++ members into runtime descriptions that can be read, copied and written through
 * void pointers. A declaration body calls TypeBuilder, whose Add picks the FieldCodec for a
 * member's type and wraps its Read, Copy and Write in closures, stored as a FieldInfo in the
 * RecordType. Records and lists recurse through the same codecs, carrying one ReadContext down and
 * stopping at the first false. A null `out` asks for a check only: the codecs with bodies here
 * then test the JSON and store nothing. TT_COMPONENT fills and registers its type during static
 * initialisation, while TT_RECORD builds its type on the first Get().
 */
#pragma once
// How each field type reads from scene data, copies and writes for the debug view.
// Supported: bool, int, float, std::string, Vec2, Vec3 (a declared range holds per channel), Quat (Euler
// degrees), Rgba8 ("#rrggbb",
// "#rrggbbaa" or [r, g, b(, a)] of 0..255), RgbaF ([r, g, b(, a)] of 0..1), std::vector of any
// of these, Ref<GameObject>, Ref<component>, OperationRef, and record types declared with
// TT_RECORD.
#include "platform/core/ComponentType.h"
#include "platform/core/GameObject.h"
#include "platform/core/Quat.h"
#include "platform/core/ReadContext.h"
#include "platform/core/Ref.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Scene.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace Platform {

// A control's or event's target: an operation declared by a component type.
struct OperationRef {
    Ref<Component> target;
    std::string operation;
    // Calls it; false when the target is gone or has no such operation.
    bool Call() const;
};

// Has no general definition, so a field whose type has neither its own codec nor a TT_RECORD stops
// the build rather than failing at load. The macro specialises it by qualified name, so it cannot
// stand inside an unrelated namespace, and it must come before the first use of that record's
// codec.
template <class T> struct RecordOf; // specialised by TT_RECORD

template <class T> T* DataCheck::Find() const {
    return scene().template FindObjectOfType<T>();
}

// Matches Ref alone: an OperationRef contains a reference but is false here, so the null test in
// the vector codec does not apply to a list of them.
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {};

// Limits for a numeric field. Both ends start infinite, which stands for no limit.
struct NumericRange {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    // One finite end is enough: 0 to infinity is bounded, the default range is not.
    bool bounded() const { return std::isfinite(lo) || std::isfinite(hi); }
};

std::string RangeText(const NumericRange& r);

// The fallback for a type with no specialisation below. The unnamed second parameter exists so
// that a partial specialisation can switch itself on with enable_if, as the one for component
// references does.
template <class T, class = void> struct FieldCodec {
    // Record types: a JSON object of their declared fields.
    static std::string TypeName() { return RecordOf<T>::Get().name(); }
    // Walks the keys found in the JSON, not the declared fields, so a field the JSON leaves out
    // keeps the value `out` already had. A failure part way leaves the earlier fields written.
    static bool Read(const nlohmann::json& j, ReadContext& ctx, T* out, const NumericRange&) {
        const RecordType& rt = RecordOf<T>::Get();
        if (!j.is_object())
            return ctx.Fail("expected an object of " + rt.name() + ", got " + ReadContext::Describe(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Opened before the lookup, so that an unknown key is also reported from inside its
            // own scope.
            ReadContext::PointerScope p(ctx, it.key());
            const FieldInfo* f = rt.FindField(it.key());
            if (!f)
                return ctx.Fail("unknown field \"" + it.key() + "\" of " + rt.name());
            // A null `out` goes through as it is; the closure made in TypeBuilder::Add tests it
            // before taking a member's address.
            if (!f->read(out, it.value(), ctx))
                return false;
        }
        return true;
    }
    // Goes field by field because a plain assignment would leave nested references pointing into
    // the source tree instead of passing them through ctx.Remap. Members that were never declared
    // are not copied and keep the value they have in `dst`.
    static void Copy(const T& src, T& dst, const CopyContext& ctx) {
        for (const FieldInfo& f : RecordOf<T>::Get().fields())
            f.copy(&src, &dst, ctx);
    }
    static nlohmann::json Write(const T& v) {
        // A default json value is null; starting from an object makes a record without fields
        // write {}.
        nlohmann::json j = nlohmann::json::object();
        for (const FieldInfo& f : RecordOf<T>::Get().fields())
            j[f.name] = f.write(&v);
        return j;
    }
};

template <> struct FieldCodec<bool> {
    static std::string TypeName() { return "bool"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, bool* out, const NumericRange&) {
        // Strict about type: 0, 1 and "true" are refused, not converted.
        if (!j.is_boolean())
            return ctx.Fail("expected a boolean, got " + ReadContext::Describe(j));
        if (out)
            *out = j.get<bool>();
        return true;
    }
    static void Copy(const bool& s, bool& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const bool& v) { return v; }
};

template <> struct FieldCodec<int> {
    static std::string TypeName() { return "int"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, int* out, const NumericRange& r);
    static void Copy(const int& s, int& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const int& v) { return v; }
};

template <> struct FieldCodec<float> {
    static std::string TypeName() { return "float"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, float* out, const NumericRange& r);
    static void Copy(const float& s, float& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const float& v) { return v; }
};

template <> struct FieldCodec<std::string> {
    static std::string TypeName() { return "string"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, std::string* out, const NumericRange&) {
        if (!j.is_string())
            return ctx.Fail("expected a string, got " + ReadContext::Describe(j));
        if (out)
            *out = j.get<std::string>();
        return true;
    }
    static void Copy(const std::string& s, std::string& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const std::string& v) { return v; }
};

template <> struct FieldCodec<Vec3> {
    static std::string TypeName() { return "Vec3"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, Vec3* out, const NumericRange&);
    static void Copy(const Vec3& s, Vec3& d, const CopyContext&) { d = s; }
    // nlohmann turns this braced list of numbers into an array, [x, y, z].
    static nlohmann::json Write(const Vec3& v) { return {v.x, v.y, v.z}; }
};

template <> struct FieldCodec<Vec2> {
    static std::string TypeName() { return "Vec2"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, Vec2* out, const NumericRange&);
    static void Copy(const Vec2& s, Vec2& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const Vec2& v) { return {v.x, v.y}; }
};

template <> struct FieldCodec<Quat> {
    static std::string TypeName() { return "rotation (Euler degrees)"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, Quat* out, const NumericRange&);
    static void Copy(const Quat& s, Quat& d, const CopyContext&) { d = s; }
    // Writes angles, the unit the type name announces, while Copy assigns the quaternion itself
    // and so loses nothing to the conversion.
    static nlohmann::json Write(const Quat& v) {
        const Vec3 e = v.EulerAngles();
        return {e.x, e.y, e.z};
    }
};

template <> struct FieldCodec<Rgba8> {
    static std::string TypeName() { return "colour"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, Rgba8* out, const NumericRange&);
    static void Copy(const Rgba8& s, Rgba8& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const Rgba8& v);
};

template <> struct FieldCodec<RgbaF> {
    static std::string TypeName() { return "colour (0..1)"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, RgbaF* out, const NumericRange&);
    static void Copy(const RgbaF& s, RgbaF& d, const CopyContext&) { d = s; }
    // Alpha is written even when the value was read from three channels.
    static nlohmann::json Write(const RgbaF& v) { return {v.r, v.g, v.b, v.a}; }
};

template <class E> struct FieldCodec<std::vector<E>> {
    static std::string TypeName() { return "array of " + FieldCodec<E>::TypeName(); }
    // The range goes to each element and says nothing about the list's length: a list declared
    // with 0 and 10 hands 0..10 to the Read of every entry.
    static bool Read(const nlohmann::json& j, ReadContext& ctx, std::vector<E>* out, const NumericRange& r) {
        if (!j.is_array())
            return ctx.Fail("expected an array of " + FieldCodec<E>::TypeName() + ", got " +
                            ReadContext::Describe(j));
        // Clearing before resizing gives freshly made elements. With resize alone, a default list
        // of two records read from an array of three would keep its first two, and any field the
        // JSON omits would show the old default. The old content is gone even if an element then
        // fails.
        if (out) {
            out->clear();
            out->resize(j.size());
        }
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadContext::PointerScope p(ctx, i);
            // A list of references never holds a gap: whoever walks it would meet nothing.
            if constexpr (IsRef<E>::value)
                if (j[i].is_null())
                    return ctx.Fail("expected a reference, got null");
            // The list got its full size above, so the element's address stays valid during the
            // nested Read.
            if (!FieldCodec<E>::Read(j[i], ctx, out ? &(*out)[i] : nullptr, r))
                return false;
        }
        return true;
    }
    // Copies element by element so that references inside the list are remapped too. Elements
    // already in `d` are reused, not rebuilt.
    static void Copy(const std::vector<E>& s, std::vector<E>& d, const CopyContext& ctx) {
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            FieldCodec<E>::Copy(s[i], d[i], ctx);
    }
    static nlohmann::json Write(const std::vector<E>& v) {
        // Makes an empty list write [] where a default json value would write null.
        nlohmann::json j = nlohmann::json::array();
        for (const E& e : v)
            j.push_back(FieldCodec<E>::Write(e));
        return j;
    }
};

// Takes the common base class, so object, component and operation targets share one writer.
// Callers pass the result of Get() without testing it.
nlohmann::json WriteObjectRef(const Object* o);

template <> struct FieldCodec<Ref<GameObject>> {
    static std::string TypeName() { return "object reference"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, Ref<GameObject>* out, const NumericRange&);
    static void Copy(const Ref<GameObject>& s, Ref<GameObject>& d, const CopyContext& ctx) {
        // Remap returns a plain Object, so the cast brings back the type; anything that is not a
        // GameObject becomes an unset reference.
        d = Ref<GameObject>(dynamic_cast<GameObject*>(ctx.Remap(s.Get())));
    }
    static nlohmann::json Write(const Ref<GameObject>& v) { return WriteObjectRef(v.Get()); }
};

// Chosen for Ref of Component or a class derived from it. The base test needs C to be complete, so
// a field cannot refer to a component class that is only forward declared.
template <class C> struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static std::string TypeName() { return "component reference"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, Ref<C>* out, const NumericRange&) {
        // Null is a valid value for a single reference and clears it. The vector codec refuses
        // null entries before they get here.
        if (j.is_null()) {
            if (out)
                out->Reset();
            return true;
        }
        if (!j.is_string())
            return ctx.Fail("expected a reference string like \"@id:Type\", got " + ReadContext::Describe(j));
        Component* c = nullptr;
        // Accepts C and classes derived from it, so a reference to a base class can name any
        // component that implements it.
        const auto accept = [](const Component& k) { return dynamic_cast<const C*>(&k) != nullptr; };
        // get_ref throws on a value that is not a string, which is why the type test comes first.
        // In a check-only read the resolver gets no place to store the component.
        if (!ctx.ResolveComponent(j.get_ref<const std::string&>(), accept, out ? &c : nullptr))
            return false;
        if (out)
            out->Reset(dynamic_cast<C*>(c));
        return true;
    }
    static void Copy(const Ref<C>& s, Ref<C>& d, const CopyContext& ctx) {
        d = Ref<C>(dynamic_cast<C*>(ctx.Remap(s.Get())));
    }
    static nlohmann::json Write(const Ref<C>& v) { return WriteObjectRef(v.Get()); }
};

template <> struct FieldCodec<OperationRef> {
    static std::string TypeName() { return "operation"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, OperationRef* out, const NumericRange&);
    // The name is copied unchanged but the target is remapped, so a control inside a copied tree
    // can call its own copy's component.
    static void Copy(const OperationRef& s, OperationRef& d, const CopyContext& ctx) {
        d.operation = s.operation;
        d.target = Ref<Component>(dynamic_cast<Component*>(ctx.Remap(s.target.Get())));
    }
    static nlohmann::json Write(const OperationRef& v) {
        // nlohmann makes an object here, not an array, because each inner list is a pair that
        // starts with a string.
        return {{"target", WriteObjectRef(v.target.Get())}, {"operation", v.operation}};
    }
};

// Builds a type's declaration; handed to the body of TT_COMPONENT / TT_RECORD.
template <class T> class TypeBuilder {
public:
    // Keeps a reference, so `type` must outlive the builder. The closures capture no part of the
    // builder, which can go once the declaration has run.
    explicit TypeBuilder(RecordType& type) : type_(type) {}

    template <class F> TypeBuilder& Field(const char* name, F T::*member) { return Add(name, member, {}); }
    // Both limits share the type N, so 0 with 1.0f does not compile; write 0.0f and 1.0f.
    template <class F, class N> TypeBuilder& Field(const char* name, F T::*member, N lo, N hi) {
        return Add(name, member, NumericRange{static_cast<double>(lo), static_cast<double>(hi)});
    }
    template <class F, class N> TypeBuilder& FieldAtLeast(const char* name, F T::*member, N lo) {
        return Add(name, member,
                   NumericRange{static_cast<double>(lo), std::numeric_limits<double>::infinity()});
    }
    // The field declared last must hold something once loaded (a set reference, a non-empty list).
    TypeBuilder& Required() {
        type_.MarkLastFieldRequired();
        return *this;
    }
    // A rule over the loaded component (and the scene around it); see DataCheck.
    TypeBuilder& Check(bool (*fn)(const T&, DataCheck&)) {
        // type_ really is a ComponentType only when RegisterComponentType made it, so a component
        // class must not be declared with TT_RECORD. For a plain record this branch is compiled
        // out and no rule is added.
        if constexpr (std::is_base_of_v<Component, T>)
            static_cast<ComponentType&>(type_).AddCheck(
                [fn](const Component& c, DataCheck& check) { return fn(static_cast<const T&>(c), check); });
        return *this;
    }
    // Wraps a member function without arguments as a call on Component&. The static_cast is
    // unchecked, so the caller must pass a component that is a T.
    TypeBuilder& Operation(const char* name, void (T::*fn)()) {
        if constexpr (std::is_base_of_v<Component, T>)
            static_cast<ComponentType&>(type_).AddOperation(
                name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); });
        return *this;
    }

private:
    // Where the static type F is last known: afterwards the field is reached only through the
    // three closures, and each void pointer given to them must point to a T.
    template <class F> TypeBuilder& Add(const char* name, F T::*member, NumericRange range) {
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<F>::TypeName() + (range.bounded() ? " in " + RangeText(range) : "");
        f.read = [member, range](void* obj, const nlohmann::json& j, ReadContext& ctx) {
            // Forming a member's address from a null object would be undefined, so a check-only
            // read passes null on explicitly.
            return FieldCodec<F>::Read(j, ctx, obj ? &(static_cast<T*>(obj)->*member) : nullptr, range);
        };
        f.copy = [member](const void* s, void* d, const CopyContext& ctx) {
            FieldCodec<F>::Copy(static_cast<const T*>(s)->*member, static_cast<T*>(d)->*member, ctx);
        };
        f.write = [member](const void* obj) {
            return FieldCodec<F>::Write(static_cast<const T*>(obj)->*member);
        };
        // Appended at once, which lets Required() find the field when chained straight after it.
        type_.AddField(std::move(f));
        return *this;
    }
    RecordType& type_;
};

// Fills the type completely before handing it to the registry. The result is always true and
// carries no news: it gives TT_COMPONENT a static bool whose initialiser runs this call.
template <class T> bool RegisterComponentType(const char* name, void (*declare)(TypeBuilder<T>&)) {
    auto type = std::make_unique<ComponentType>(
        name, []() -> std::unique_ptr<Component> { return std::make_unique<T>(); },
        Component::HookMaskOf<T>(), typeid(T));
    TypeBuilder<T> builder(*type);
    declare(builder);
    TypeRegistry::Instance().Add(std::move(type));
    return true;
}

} // namespace Platform

#define TT_CONCAT_INNER(a, b) a##b
#define TT_CONCAT(a, b) TT_CONCAT_INNER(a, b)

// Declares a component type; the block that follows receives `type` (a TypeBuilder).
#define TT_COMPONENT(Type)                                                                                   \
    static void TT_CONCAT(ttDeclare_, __LINE__)(::Platform::TypeBuilder<Type> & type);                       \
    [[maybe_unused]] static const bool TT_CONCAT(ttRegistered_, __LINE__) =                                  \
        ::Platform::RegisterComponentType<Type>(#Type, &TT_CONCAT(ttDeclare_, __LINE__));                    \
    static void TT_CONCAT(ttDeclare_, __LINE__)([[maybe_unused]] ::Platform::TypeBuilder<Type> & type)

// Declares a plain record type's fields (header-visible: put it in the record's header).
#define TT_RECORD(Type)                                                                                      \
    template <> struct Platform::RecordOf<Type> {                                                            \
        static const ::Platform::RecordType& Get() {                                                         \
            static const ::Platform::RecordType t = [] {                                                     \
                ::Platform::RecordType r(#Type);                                                             \
                ::Platform::TypeBuilder<Type> type(r);                                                       \
                Declare(type);                                                                               \
                return r;                                                                                    \
            }();                                                                                             \
            return t;                                                                                        \
        }                                                                                                    \
        static void Declare(::Platform::TypeBuilder<Type>& type);                                            \
    };                                                                                                       \
    inline void Platform::RecordOf<Type>::Declare([[maybe_unused]] ::Platform::TypeBuilder<Type>& type)
