/*
 * Holds materials as named values and keywords, and a library that hands them out. Setting certain
 * properties or keywords also updates separate members, so both forms must change together through
 * these methods. The library makes its base materials on first use, and Shared copies one for each
 * distinct look, returning the same object for equal requests. A change to a shared material
 * therefore reaches all its holders; Clone gives a separate copy.
 */
#include "platform/render/Material.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace Platform {

void Material::SetFloat(std::string_view property, float value) {
    auto it = std::find_if(properties_.begin(), properties_.end(),
                           [&](const auto& p) { return p.first == property; });
    if (it == properties_.end())
        properties_.emplace_back(std::string(property), value);
    else
        it->second = value;
    // Rounded rather than cut off, so 4.9999 becomes 5; GetInt rounds the same way.
    const int asInt = static_cast<int>(std::lround(value));
    if (property == "_SrcBlend")
        srcBlend_ = asInt;
    else if (property == "_DstBlend")
        dstBlend_ = asInt;
    else if (property == "z_Write")
        zWrite_ = asInt != 0;
    else if (property == "_Lumin")
        lumin_ = value;
    else if (property == "_Wave")
        wave_ = value;
}

float Material::GetFloat(std::string_view property) const {
    for (const auto& p : properties_)
        if (p.first == property)
            return p.second;
    // An unset property reads as 0; HasProperty tells it from a stored 0.
    return 0.0f;
}

int Material::GetInt(std::string_view property) const {
    return static_cast<int>(std::lround(GetFloat(property)));
}

bool Material::HasProperty(std::string_view property) const {
    return std::any_of(properties_.begin(), properties_.end(),
                       [&](const auto& p) { return p.first == property; });
}

void Material::EnableKeyword(std::string_view keyword) {
    // A keyword is listed once however often it is enabled, so one disable is enough.
    if (!IsKeywordEnabled(keyword))
        keywords_.emplace_back(keyword);
    if (keyword == "_ALPHABLEND_ON")
        alphaBlend_ = true;
}

void Material::DisableKeyword(std::string_view keyword) {
    std::erase_if(keywords_, [&](const std::string& k) { return k == keyword; });
    if (keyword == "_ALPHABLEND_ON")
        alphaBlend_ = false;
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(*this);
    // The suffix is added once, so a clone of a clone keeps the same name.
    if (!name_.ends_with(" (Instance)"))
        m->name_ += " (Instance)";
    return m;
}

namespace {
// The transparent comparator std::less<> lets Base look up a string_view without making a string.
struct Library {
    std::map<std::string, std::shared_ptr<Material>, std::less<>> bases;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> shared;
    Library() {
        bases["Standard"] = std::make_shared<Material>("Standard");
        auto transparent = std::make_shared<Material>("Transparent");
        transparent->SetInt("_SrcBlend", 5);
        transparent->SetInt("_DstBlend", 10);
        transparent->SetInt("z_Write", 0);
        transparent->EnableKeyword("_ALPHABLEND_ON");
        transparent->SetRenderQueue(Material::kTransparentQueue);
        bases["Transparent"] = transparent;
        auto unlit = std::make_shared<Material>("Unlit");
        unlit->SetFloat("_Lumin", 1.0f);
        bases["Unlit"] = unlit;
        auto cloth = std::make_shared<Material>("Cloth");
        cloth->SetFloat("_Wave", 0.12f);
        cloth->SetFloat("_Lumin", 0.2f);
        bases["Cloth"] = cloth;
    }
};
Library& Lib() {
    static Library lib;
    return lib;
}
} // namespace

std::shared_ptr<Material> MaterialLibrary::Base(std::string_view name) {
    auto it = Lib().bases.find(name);
    return it == Lib().bases.end() ? nullptr : it->second;
}

void MaterialLibrary::Register(const std::string& name, std::shared_ptr<Material> material) {
    // Replaces a base of the same name; shared copies made from the old one stay as they were.
    Lib().bases[name] = std::move(material);
}

std::shared_ptr<Material> MaterialLibrary::Shared(const std::string& base, RgbaF color, float lumin,
                                                  const std::vector<std::string>& keywords, int renderQueue) {
    char buf[160];
    // Values are keyed to four decimals, so reds of 0.50001 and 0.50004 share one material, with
    // the color of whichever came first. Keywords are joined in the given order, so another order
    // makes another entry.
    std::snprintf(buf, sizeof buf, "|%.4f,%.4f,%.4f,%.4f|%.4f|%d|", color.r, color.g, color.b, color.a, lumin,
                  renderQueue);
    std::string key = base + buf;
    for (const auto& k : keywords)
        key += k + ",";
    // Inserts an empty slot for a new key, which the block below fills; an unknown base falls back
    // to "Standard".
    auto& slot = Lib().shared[key];
    if (!slot) {
        auto proto = Base(base);
        if (!proto)
            proto = Base("Standard");
        slot = std::make_shared<Material>(*proto);
        slot->SetColor(color);
        // Zero means keep the base's value: "Cloth" asked for with 0 stays at 0.2.
        if (lumin != 0)
            slot->SetFloat("_Lumin", lumin);
        for (const auto& k : keywords)
            slot->EnableKeyword(k);
        if (renderQueue > 0)
            slot->SetRenderQueue(renderQueue);
    }
    return slot;
}

void MaterialLibrary::ClearShared() {
    // Holders keep their materials alive; later requests build new ones.
    Lib().shared.clear();
}

} // namespace Platform
