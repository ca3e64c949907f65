/*
 * Keeps the enabled lights in one list, entered on enable and left on disable, and registers the
 * scene fields.
 */
#include "platform/render/Light.h"

#include "platform/core/FieldCodec.h"
#include "platform/render/ComponentList.h"

namespace Platform {

namespace {
std::vector<Light*>& Lights() {
    // Built on first use, so it exists whichever code asks first during static construction.
    static std::vector<Light*> list;
    return list;
}
} // namespace

Light* Light::Main() {
    return Lights().empty() ? nullptr : Lights().front();
}

void Light::OnEnable() {
    ListAdd(Lights(), this, listIndex_);
}

void Light::OnDisable() {
    ListRemove(Lights(), listIndex_, [](Light* l) -> std::size_t& { return l->listIndex_; });
}

} // namespace Platform

TT_COMPONENT(Platform::Light) {
    using L = Platform::Light;
    type.Field("color", &L::color);
    type.Field("intensity", &L::intensity, 0, 100);
    type.Field("ambientColor", &L::ambientColor);
}
