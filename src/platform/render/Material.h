#pragma once
// A material: colour, named float and integer properties, keywords and a render queue.
// The standard shader reads:
//   "_Lumin"      float, 0..1: lifts the colour towards its unshaded brightness (0 = fully lit
//                 shading, 1 = flat colour);
//   "_SrcBlend", "_DstBlend"  blend factor codes (0 zero, 1 one, 2 destination colour,
//                 3 source colour, 4 one minus destination colour, 5 source alpha, 6 one minus
//                 source colour, 7 destination alpha, 8 one minus destination alpha,
//                 10 one minus source alpha); 1 / 0 is opaque;
//   "z_Write"     1 writes depth, 0 does not;
//   "_Wave"       float: waving amplitude of cloth meshes (flags);
//   keyword "_ALPHABLEND_ON"  the colour's alpha reaches the blend (otherwise alpha is 1).
// Render queue: up to 2500 is opaque geometry, drawn front to back; above 2500 is transparent
// geometry, drawn back to front after it. Integer and float properties share one store (an
// integer property read as a float gives its value, and the other way round, rounded).
// Materials are shared through std::shared_ptr: renderers, their instances and the fader of a
// building can all hold the same material.
#include "platform/core/RgbaF.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

class Material {
public:
    static constexpr int kOpaqueQueue = 2000;
    static constexpr int kTransparentQueue = 3000;
    static constexpr int kLastOpaqueQueue = 2500;
    // Queues from here on draw after the transparent ones and batch like opaque ones: for solid
    // things that must stay in sight through see-through geometry, which writes no depth.
    static constexpr int kFirstOverlayQueue = 4000;

    Material() = default;
    explicit Material(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    RgbaF color() const { return color_; }
    void SetColor(RgbaF c) { color_ = c; }

    void SetFloat(std::string_view property, float value);
    // 0 for a property never set.
    float GetFloat(std::string_view property) const;
    void SetInt(std::string_view property, int value) { SetFloat(property, static_cast<float>(value)); }
    int GetInt(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& keywords() const { return keywords_; }
    // Room for `count` more keywords, for a material that is switched between looks during play
    // (a see-through building turns a keyword on and off) without taking memory then.
    void ReserveKeywords(std::size_t count) { keywords_.reserve(keywords_.size() + count); }

    int renderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }
    bool transparentQueue() const { return renderQueue_ > kLastOpaqueQueue; }

    // A new material with the same settings (a renderer's own instance).
    std::shared_ptr<Material> Clone() const;

    // Read by the renderer every frame; kept in step with the property store.
    int srcBlend() const { return srcBlend_; }
    int dstBlend() const { return dstBlend_; }
    bool zWrite() const { return zWrite_; }
    bool alphaBlend() const { return alphaBlend_; }
    float lumin() const { return lumin_; }
    float wave() const { return wave_; }

private:
    std::string name_ = "Standard";
    RgbaF color_{1, 1, 1, 1};
    std::vector<std::pair<std::string, float>> properties_{
        {"_SrcBlend", 1.0f}, {"_DstBlend", 0.0f}, {"z_Write", 1.0f}, {"_Lumin", 0.0f}};
    std::vector<std::string> keywords_;
    int renderQueue_ = kOpaqueQueue;
    int srcBlend_ = 1, dstBlend_ = 0;
    bool zWrite_ = true;
    bool alphaBlend_ = false;
    float lumin_ = 0;
    float wave_ = 0;
};

// Named base materials for scene data ("Standard", "Transparent", "Unlit", "Cloth"), and the
// shared materials that renderers with the same description use.
class MaterialLibrary {
public:
    // The base material of this name; null for an unknown name.
    static std::shared_ptr<Material> Base(std::string_view name);
    // Adds or replaces a base material.
    static void Register(const std::string& name, std::shared_ptr<Material> material);
    // One shared material per distinct description (base name, colour, lumin, keywords, queue):
    // renderers described alike draw with the same material object. An unknown base name
    // falls back to "Standard".
    static std::shared_ptr<Material> Shared(const std::string& base, RgbaF color, float lumin,
                                            const std::vector<std::string>& keywords, int renderQueue);
    // Forgets the shared materials (materials still held elsewhere live on).
    static void ClearShared();
};

} // namespace Platform
