#include "platform/render/Font.h"

#include "platform/core/Utf8.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace Platform {

struct Font::Impl {
    stbtt_fontinfo info{};
    float scale = 1;
};

Font::Font()
    : impl_(std::make_unique<Impl>()), atlas_(static_cast<std::size_t>(kAtlasSize * kAtlasSize), 0) {}
Font::~Font() = default;

std::vector<std::string> Font::DefaultPaths() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/TTF/DejaVuSans.ttf",
            "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
}

bool Font::LoadFirst(const std::vector<std::string>& paths) {
    for (const auto& p : paths)
        if (Load(p))
            return true;
    return false;
}

bool Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 12)
        return false;
    Impl impl;
    const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl.info, data.data(), offset))
        return false;
    fileData_ = std::move(data);
    // The font info points into the file data: initialise again on the kept buffer.
    stbtt_InitFont(&impl_->info, fileData_.data(), offset);
    impl_->scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, kBasePixelSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &asc, &desc, &gap);
    ascent_ = static_cast<float>(asc) * impl_->scale;
    descent_ = static_cast<float>(desc) * impl_->scale;
    glyphs_.clear();
    std::fill(atlas_.begin(), atlas_.end(), 0);
    shelfX_ = shelfY_ = 1;
    shelfH_ = 0;
    path_ = path;
    loaded_ = true;
    dirty_ = true;
    return true;
}

bool Font::Place(int w, int h, int& x, int& y) {
    if (w + 2 > kAtlasSize || h + 2 > kAtlasSize)
        return false;
    if (shelfX_ + w + 1 > kAtlasSize) {
        shelfY_ += shelfH_ + 1;
        shelfX_ = 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlasSize)
        return false; // full: the glyph draws as a blank
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

const Font::Glyph& Font::GetGlyph(char32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end())
        return it->second;
    Glyph g;
    if (loaded_) {
        stbtt_fontinfo* info = &impl_->info;
        int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        if (index == 0 && cp != kReplacementChar)
            index = stbtt_FindGlyphIndex(info, static_cast<int>(kReplacementChar));
        if (index == 0)
            index = stbtt_FindGlyphIndex(info, '?');
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(info, index, &adv, &lsb);
        g.advance = static_cast<float>(adv) * impl_->scale;
        int w = 0, h = 0, xo = 0, yo = 0;
        unsigned char* sdf =
            stbtt_GetGlyphSDF(info, impl_->scale, index, kPadding, static_cast<unsigned char>(kOnEdge),
                              kDistanceScale, &w, &h, &xo, &yo);
        if (sdf) {
            int ax = 0, ay = 0;
            if (Place(w, h, ax, ay)) {
                for (int row = 0; row < h; ++row)
                    std::memcpy(&atlas_[static_cast<std::size_t>((ay + row) * kAtlasSize + ax)],
                                sdf + static_cast<std::ptrdiff_t>(row * w), static_cast<std::size_t>(w));
                g.w = w;
                g.h = h;
                g.ax = ax;
                g.ay = ay;
                g.xoff = static_cast<float>(xo);
                g.yoff = static_cast<float>(yo);
                dirty_ = true;
            }
            stbtt_FreeSDF(sdf, nullptr);
        }
    }
    return glyphs_.emplace(cp, g).first->second;
}

float Font::Measure(std::string_view utf8, float pixelSize) {
    const float k = pixelSize / kBasePixelSize;
    float w = 0;
    for (std::size_t i = 0; i < utf8.size();)
        w += GetGlyph(DecodeUtf8(utf8, i)).advance * k;
    return w;
}

void Font::Layout(std::string_view utf8, Vec2 origin, float pixelSize, std::vector<GlyphQuad>& out) {
    const float k = pixelSize / kBasePixelSize;
    const float inv = 1.0f / static_cast<float>(kAtlasSize);
    float pen = origin.x;
    for (std::size_t i = 0; i < utf8.size();) {
        const Glyph& g = GetGlyph(DecodeUtf8(utf8, i));
        if (g.w > 0) {
            GlyphQuad q;
            q.x0 = pen + g.xoff * k;
            q.x1 = q.x0 + static_cast<float>(g.w) * k;
            q.y1 = origin.y - g.yoff * k;
            q.y0 = q.y1 - static_cast<float>(g.h) * k;
            q.u0 = static_cast<float>(g.ax) * inv;
            q.u1 = static_cast<float>(g.ax + g.w) * inv;
            q.v1 = static_cast<float>(g.ay) * inv;       // top row of the bitmap
            q.v0 = static_cast<float>(g.ay + g.h) * inv; // bottom row
            out.push_back(q);
        }
        pen += g.advance * k;
    }
}

} // namespace Platform
