/*
 * Turns code points into signed distance field bitmaps with stb_truetype. Open chooses the main
 * face, which stays first in faces_ and supplies the ascent and descent. Render asks FaceFor for a
 * face that has the glyph, and FaceFor loads further fallback files only when the open faces lack
 * it. The face list and the count of fallback files tried move together, so whatever replaces the
 * font or the fallback list resets both. Until Open succeeds, metrics are 0 and Render gives an
 * empty bitmap.
 */
#include "platform/render/StbGlyphSource.h"

#include "platform/render/Font.h"
#include "platform/core/Utf8.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace Platform {

// stb_truetype keeps a pointer into data inside info, so the bytes must not move or change while
// the face is in use. Holding faces through unique_ptr keeps them in place when faces_ grows.
struct StbGlyphSource::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    std::string path;
    float unitsPerEmScale = 1; // font units to pixels for an em of 1 pixel

    bool Load(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return false;
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (data.size() < 12)
            return false;
        // A collection (.ttc) gives its first face.
        const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset))
            return false;
        // With 2048 units to the em this is 1/2048, so at 32 pixels an advance of 1024 units
        // becomes 16 pixels.
        unitsPerEmScale = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
        path = file;
        return true;
    }
};

std::unique_ptr<GlyphSource> GlyphSource::CreateStb() {
    return std::make_unique<StbGlyphSource>();
}

StbGlyphSource::StbGlyphSource() = default;
StbGlyphSource::~StbGlyphSource() = default;

bool StbGlyphSource::Open(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        auto face = std::make_unique<Face>();
        if (!face->Load(p))
            continue;
        // The old faces go only once a new one has loaded, so a failed Open leaves the previous
        // font working. Resetting the count lets the fallback files be opened again behind the new
        // main face.
        faces_.clear();
        faces_.push_back(std::move(face));
        fallbacksOpened_ = 0;
        path_ = p;
        return true;
    }
    return false;
}

void StbGlyphSource::SetFallbackFiles(std::vector<std::string> paths) {
    fallbackFiles_ = std::move(paths);
    fallbacksOpened_ = 0;
    // Faces from the old list are dropped and the main one kept.
    if (faces_.size() > 1)
        faces_.resize(1);
}

float StbGlyphSource::Ascent(float pixelSize) const {
    return VerticalMetric(pixelSize, true);
}

float StbGlyphSource::Descent(float pixelSize) const {
    return VerticalMetric(pixelSize, false);
}

float StbGlyphSource::VerticalMetric(float pixelSize, bool ascent) const {
    if (faces_.empty())
        return 0;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&faces_[0]->info, &asc, &desc, &gap);
    return static_cast<float>(ascent ? asc : desc) * faces_[0]->unitsPerEmScale * pixelSize;
}

StbGlyphSource::Face* StbGlyphSource::FaceFor(char32_t cp, int& glyph) {
    for (std::size_t i = 0;; ++i) {
        // No open face has the glyph. A newly opened file lands at index i, so the lookup below
        // tries it next.
        if (i == faces_.size()) {
            // Open the next fallback file, if any is left.
            bool opened = false;
            while (!opened && fallbacksOpened_ < fallbackFiles_.size()) {
                auto face = std::make_unique<Face>();
                // The count advances even when loading fails, so a bad file is skipped for good
                // instead of being read again for each missing glyph.
                if (face->Load(fallbackFiles_[fallbacksOpened_++])) {
                    faces_.push_back(std::move(face));
                    opened = true;
                }
            }
            if (!opened)
                return nullptr;
        }
        glyph = stbtt_FindGlyphIndex(&faces_[i]->info, static_cast<int>(cp));
        if (glyph != 0)
            return faces_[i].get();
    }
}

void StbGlyphSource::Render(char32_t cp, float pixelSize, GlyphBitmap& out) {
    out = {};
    if (faces_.empty())
        return;
    int glyph = 0;
    Face* face = FaceFor(cp, glyph);
    if (!face) {
        // No face has the character: draw U+FFFD from the main face, then '?', and failing both,
        // glyph 0, the font's own missing-glyph shape.
        face = faces_[0].get();
        glyph = stbtt_FindGlyphIndex(&face->info, static_cast<int>(kReplacementChar));
        if (glyph == 0)
            glyph = stbtt_FindGlyphIndex(&face->info, '?');
    }
    const float scale = face->unitsPerEmScale * pixelSize;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&face->info, glyph, &adv, &lsb);
    out.advance = static_cast<float>(adv) * scale;
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* sdf =
        stbtt_GetGlyphSDF(&face->info, scale, glyph, Font::kPadding,
                          static_cast<unsigned char>(Font::kOnEdge), Font::kDistanceScale, &w, &h, &xo, &yo);
    // A glyph without an outline, such as a space, has no bitmap, but its advance is already set
    // and still moves the pen.
    if (!sdf)
        return;
    out.w = w;
    out.h = h;
    out.xoff = static_cast<float>(xo);
    out.yoff = static_cast<float>(yo);
    out.pixels.assign(sdf, sdf + static_cast<std::ptrdiff_t>(w) * h);
    stbtt_FreeSDF(sdf, nullptr);
}

std::vector<std::string> StbGlyphSource::FacesInUse() const {
    std::vector<std::string> names;
    for (const auto& f : faces_)
        names.push_back(f->path);
    return names;
}

std::string StbGlyphSource::Rasteriser() const {
    // The library is built into the program: its output changes only with the program.
    return "stb_truetype-sdf";
}

} // namespace Platform
