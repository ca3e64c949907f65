#pragma once
// Draws a mesh made in code (see Mesh.h) at its object's pose, with a material.
// Scene data (type "MeshRenderer"):
//   mesh         "box" | "sphere" | "capsule" | "cylinder" | "plane" | "flag" | "blob"  ("box")
//   size         Vec3 size parameters of the mesh ([1, 1, 1])
//   offset       Vec3 local offset of the mesh from the object's pivot ([0, 0, 0])
//   material     base material name: "Standard", "Transparent", "Unlit", "Cloth" ("Standard")
//   color        RgbaF colour ([1, 1, 1, 1])
//   lumin        float "_Lumin" of the material (0 keeps the base material's)
//   keywords     array of keyword strings enabled on the material
//   renderQueue  int, 0 keeps the base material's queue
// Renderers described alike share one material (sharedMaterial()). material() makes the
// renderer's own instance on first access, a copy of the shared one; from then on the
// renderer draws with its instance.
#include "platform/core/Component.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Vec3.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace Platform {

class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    Vec3 size{1, 1, 1};
    Vec3 offset{};
    std::string materialName = "Standard";
    RgbaF color{1, 1, 1, 1};
    float lumin = 0;
    std::vector<std::string> keywords;
    int renderQueue = 0;

    // The material shared with renderers described alike; never makes an instance.
    const std::shared_ptr<Material>& sharedMaterial();
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // The renderer's own material, made from the shared one on first access.
    const std::shared_ptr<Material>& material();
    bool hasMaterialInstance() const { return instance_ != nullptr; }
    // The material drawn: the instance if one was made, else the shared material.
    const std::shared_ptr<Material>& drawnMaterial() { return instance_ ? instance_ : sharedMaterial(); }

    void SetMesh(const std::string& name, Vec3 sizeParams) {
        mesh = name;
        size = sizeParams;
        meshResolved_ = false;
    }
    const MeshChoice& meshChoice();

    // Every renderer that is active and enabled, in the order they became so.
    static const std::vector<MeshRenderer*>& All();

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Material> shared_;
    std::shared_ptr<Material> instance_;
    MeshChoice choice_;
    std::string resolvedMesh_;
    Vec3 resolvedSize_{};
    bool meshResolved_ = false;
    std::size_t listIndex_ = static_cast<std::size_t>(-1);
};

// A soft dark disc on the ground under the object (characters).
// Scene data (type "BlobShadow"): radius (0.45), opacity (0.35), height: the disc's height
// above the object's pivot (0.03); groundY: when useGroundY is true the disc stays at this
// world height instead (the object may jump).
class BlobShadow : public Component {
public:
    float radius = 0.45f;
    float opacity = 0.35f;
    float height = 0.03f;
    bool useGroundY = false;
    float groundY = 0;

    static const std::vector<BlobShadow*>& All();
    void OnEnable() override;
    void OnDisable() override;

private:
    std::size_t listIndex_ = static_cast<std::size_t>(-1);
};

} // namespace Platform
