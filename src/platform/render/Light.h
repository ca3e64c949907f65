#pragma once
// A directional light shining along its object's forward, with the scene's ambient light.
// Scene data (type "Light"): color (RgbaF, warm white), intensity (1), ambientColor (RgbaF:
// the light from the sky; the ground side gets a little less).
// Without any light the renderer uses a default sun from the upper left.
#include "platform/core/Component.h"
#include "platform/core/RgbaF.h"

#include <vector>

namespace Platform {

class Light : public Component {
public:
    RgbaF color{1.0f, 0.97f, 0.92f, 1};
    float intensity = 1.0f;
    RgbaF ambientColor{0.58f, 0.60f, 0.66f, 1};

    // The first active light; null when none.
    static Light* Main();

    void OnEnable() override;
    void OnDisable() override;

private:
    std::size_t listIndex_ = static_cast<std::size_t>(-1);
};

} // namespace Platform
