/*
 * Looks up layers by name or index in one static table and builds bit masks from names.
 */
#include "platform/core/Layers.h"

namespace Platform {

int Layers::NameToLayer(std::string_view name) {
    if (name.empty())
        return -1;
    for (int i = 0; i < kCount; ++i)
        if (names_[static_cast<std::size_t>(i)] == name)
            return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string none;
    if (layer < 0 || layer >= kCount)
        return none;
    return names_[static_cast<std::size_t>(layer)];
}

// Layer l sets bit l: names on layers 0 and 3 give 1 | 8 = 9, and an empty list gives 0.
std::uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t m = 0;
    for (std::string_view n : names)
        if (const int l = NameToLayer(n); l >= 0)
            m |= 1u << l;
    return m;
}

void Layers::Reset() {
    names_ = {};
    names_[0] = "Default";
}

} // namespace Platform
