#pragma once
// Glyphs rasterised by stb_truetype from font files named by the program (no font search).
#include "platform/render/GlyphSource.h"

namespace Platform {

class StbGlyphSource final : public GlyphSource {
public:
    StbGlyphSource();
    ~StbGlyphSource() override;

    bool Open(const std::vector<std::string>& paths) override;
    void SetFallbackFiles(std::vector<std::string> paths) override;
    const std::string& path() const override { return path_; }
    float Ascent(float pixelSize) const override;
    float Descent(float pixelSize) const override;
    void Render(char32_t cp, float pixelSize, GlyphBitmap& out) override;
    std::vector<std::string> FacesInUse() const override;
    std::string Rasteriser() const override;

private:
    struct Face;
    // The fallback files are opened on first need, once each.
    Face* FaceFor(char32_t cp, int& glyph);
    // The main face's ascent (or descent) at an em of `pixelSize` pixels.
    float VerticalMetric(float pixelSize, bool ascent) const;

    std::vector<std::unique_ptr<Face>> faces_; // main first
    std::vector<std::string> fallbackFiles_;
    std::size_t fallbacksOpened_ = 0;
    std::string path_;
};

} // namespace Platform
