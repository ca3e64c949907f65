#pragma once
// The 32 named layers of the current scene (from its settings; "Default" is layer 0 when the
// scene names none). Physics decides from layers which pairs meet.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

class Layers {
public:
    static constexpr int kCount = 32;
    // -1 when the scene has no layer of that name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int layer);
    // Mask of the named layers; unknown names add nothing.
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    static void Set(const std::array<std::string, kCount>& names) { names_ = names; }
    static void Reset();

private:
    static inline std::array<std::string, kCount> names_{"Default"};
};

} // namespace Platform
