/*
 * Chooses the glyph backend, FreeType when the build has it and stb_truetype otherwise, and makes
 * sets of separate sources by repeating that choice.
 */
#include "platform/render/GlyphSource.h"

namespace Platform {

std::unique_ptr<GlyphSource> GlyphSource::Create() {
    if (std::unique_ptr<GlyphSource> freeType = CreateFreeType())
        return freeType;
    return CreateStb();
}

std::vector<std::unique_ptr<GlyphSource>> GlyphSource::CreateMany(int count) {
    std::vector<std::unique_ptr<GlyphSource>> sources;
    for (int i = 0; i < count; ++i)
        sources.push_back(Create());
    return sources;
}

} // namespace Platform
