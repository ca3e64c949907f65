#include "platform/render/GlyphSource.h"

namespace Platform {

std::unique_ptr<GlyphSource> GlyphSource::Create() {
    if (std::unique_ptr<GlyphSource> freeType = CreateFreeType())
        return freeType;
    return CreateStb();
}

} // namespace Platform
