/*
 * Ties the navigation components to scene JSON. The codecs turn strings into shapes, roles and
 * area names and back, and the two component blocks list the fields with their allowed ranges. A
 * codec's Read first checks the value and then stores it only if it was given a target, so the
 * same code serves for checking alone. Area names are also compared with those of the scene under
 * check, which relies on the navigation settings having been validated before the components.
 */
#include "platform/navigation/NavMeshComponents.h"

#include "platform/core/FieldCodec.h"
#include "platform/navigation/NavigationWorld.h"

#include <algorithm>

namespace Platform {

template <> struct FieldCodec<NavShape> {
    static std::string TypeName() { return "\"box\" or \"cylinder\""; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, NavShape* out, const NumericRange&) {
        const bool box = j.is_string() && j.get_ref<const std::string&>() == "box";
        // The type test comes first in both lines because get_ref throws on a value that is not a
        // string.
        const bool cylinder = j.is_string() && j.get_ref<const std::string&>() == "cylinder";
        if (!box && !cylinder)
            return ctx.Fail("expected \"box\" or \"cylinder\", got " + ReadContext::Describe(j));
        // A null `out` means the value is only being checked.
        if (out)
            *out = box ? NavShape::Box : NavShape::Cylinder;
        return true;
    }
    static void Copy(const NavShape& s, NavShape& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const NavShape& v) { return v == NavShape::Box ? "box" : "cylinder"; }
};

template <> struct FieldCodec<NavSourceRole> {
    static std::string TypeName() { return "\"walkable\" or \"obstacle\""; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, NavSourceRole* out, const NumericRange&) {
        const bool walkable = j.is_string() && j.get_ref<const std::string&>() == "walkable";
        const bool obstacle = j.is_string() && j.get_ref<const std::string&>() == "obstacle";
        if (!walkable && !obstacle)
            return ctx.Fail("expected \"walkable\" or \"obstacle\", got " + ReadContext::Describe(j));
        if (out)
            *out = walkable ? NavSourceRole::Walkable : NavSourceRole::Obstacle;
        return true;
    }
    static void Copy(const NavSourceRole& s, NavSourceRole& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const NavSourceRole& v) {
        return v == NavSourceRole::Walkable ? "walkable" : "obstacle";
    }
};

template <> struct FieldCodec<NavAreaName> {
    static std::string TypeName() { return "navigation area name"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, NavAreaName* out, const NumericRange&) {
        if (!j.is_string())
            return ctx.Fail("expected a navigation area name, got " + ReadContext::Describe(j));
        const std::string& name = j.get_ref<const std::string&>();
        // While a scene is checked, its navigation settings are known: the name must be one
        // of them. Otherwise the build refuses the volume.
        if (ctx.checking())
            if (const NavigationWorld* world = NavigationWorld::Current()) {
                // These are the names from the settings last validated, not those of the mesh in
                // use, which may belong to another scene.
                const auto& names = world->checkedAreaNames();
                if (std::find(names.begin(), names.end(), name) == names.end()) {
                    // Builds the quoted list for the message, for example "Walkable", "Not
                    // Walkable", "Road".
                    std::string list;
                    for (const std::string& n : names)
                        list += (list.empty() ? "\"" : ", \"") + n + "\"";
                    return ctx.Fail("expected an area name of the scene's navigation settings (" + list +
                                    "), got " + ReadContext::Describe(j));
                }
            }
        if (out)
            out->value = name;
        return true;
    }
    static void Copy(const NavAreaName& s, NavAreaName& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const NavAreaName& v) { return v.value; }
};

namespace {
// The lower bound keeps a shape from being flat or inside out before its object's scale is
// applied; NavigationWorld still has to deal with what the scale does.
constexpr float kMinSize = 0.01f;
constexpr float kMaxSize = 10000.0f;
} // namespace

TT_COMPONENT(Platform::NavMeshSource) {
    type.Field("shape", &NavMeshSource::shape);
    // The range goes with the field; `center` has none because an offset may be zero or negative.
    type.Field("size", &NavMeshSource::size, kMinSize, kMaxSize);
    type.Field("radius", &NavMeshSource::radius, kMinSize, kMaxSize);
    type.Field("height", &NavMeshSource::height, kMinSize, kMaxSize);
    type.Field("center", &NavMeshSource::center);
    type.Field("role", &NavMeshSource::role);
}

TT_COMPONENT(Platform::NavMeshAreaVolume) {
    type.Field("shape", &NavMeshAreaVolume::shape);
    type.Field("size", &NavMeshAreaVolume::size, kMinSize, kMaxSize);
    type.Field("radius", &NavMeshAreaVolume::radius, kMinSize, kMaxSize);
    type.Field("height", &NavMeshAreaVolume::height, kMinSize, kMaxSize);
    type.Field("center", &NavMeshAreaVolume::center);
    // Stored as a name and turned into an index at each build, so reordering the scene's area list
    // does not change what a volume means.
    type.Field("area", &NavMeshAreaVolume::area);
}

} // namespace Platform
