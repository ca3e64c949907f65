/*
 * Resolves a renderer's material and mesh choice when they are first asked for, and keeps the
 * lists of enabled renderers and blob shadows. Enabling adds a component to its list and disabling
 * takes it out, with the component's own listIndex_ handed to both calls. The registrations at the
 * end bind scene data keys to the public fields.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/FieldCodec.h"
#include "platform/render/ComponentList.h"

namespace Platform {

namespace {
// The list holds plain pointers and owns nothing, so a renderer must leave it before it is
// destroyed.
std::vector<MeshRenderer*>& Renderers() {
    static std::vector<MeshRenderer*> list;
    return list;
}
std::vector<BlobShadow*>& Shadows() {
    static std::vector<BlobShadow*> list;
    return list;
}
} // namespace

// The description is read only while shared_ is empty. Changing color or lumin afterwards has no
// effect on it until SetSharedMaterial(nullptr) forces a new lookup.
const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() {
    if (!shared_)
        shared_ = MaterialLibrary::Shared(materialName, color, lumin, keywords, renderQueue);
    return shared_;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    shared_ = std::move(m);
    // Without this, drawnMaterial() would keep returning the old instance and the new material
    // would not show.
    instance_.reset();
}

const std::shared_ptr<Material>& MeshRenderer::material() {
    if (!instance_)
        instance_ = sharedMaterial()->Clone();
    return instance_;
}

// mesh and size are public and can change without SetMesh, so they are compared with the values
// last resolved.
const MeshChoice& MeshRenderer::meshChoice() {
    if (!meshResolved_ || resolvedMesh_ != mesh || !resolvedSize_.Identical(size)) {
        choice_ = ChooseMesh(MeshShapeFromName(mesh), size);
        resolvedMesh_ = mesh;
        resolvedSize_ = size;
        meshResolved_ = true;
    }
    return choice_;
}

const std::vector<MeshRenderer*>& MeshRenderer::All() {
    return Renderers();
}

void MeshRenderer::OnEnable() {
    ListAdd(Renderers(), this, listIndex_);
}

void MeshRenderer::OnDisable() {
    ListRemove(Renderers(), listIndex_, [](MeshRenderer* r) -> std::size_t& { return r->listIndex_; });
}

const std::vector<BlobShadow*>& BlobShadow::All() {
    return Shadows();
}

void BlobShadow::OnEnable() {
    ListAdd(Shadows(), this, listIndex_);
}

void BlobShadow::OnDisable() {
    ListRemove(Shadows(), listIndex_, [](BlobShadow* r) -> std::size_t& { return r->listIndex_; });
}

} // namespace Platform

TT_COMPONENT(Platform::MeshRenderer) {
    using R = Platform::MeshRenderer;
    type.Field("mesh", &R::mesh);
    type.Field("size", &R::size);
    type.Field("offset", &R::offset);
    // The key "material" fills materialName; material() is the accessor for the instance.
    type.Field("material", &R::materialName);
    type.Field("color", &R::color);
    type.Field("lumin", &R::lumin, 0, 1);
    type.Field("keywords", &R::keywords);
    type.Field("renderQueue", &R::renderQueue, 0, 5000);
}

TT_COMPONENT(Platform::BlobShadow) {
    using S = Platform::BlobShadow;
    type.Field("radius", &S::radius, 0, 100);
    type.Field("opacity", &S::opacity, 0, 1);
    type.Field("height", &S::height);
    type.Field("useGroundY", &S::useGroundY);
    type.Field("groundY", &S::groundY);
}
