#pragma once
// Glyphs rasterised by FreeType (its signed-distance renderer). A code point that no open face
// has is looked up with fontconfig (a bold sans-serif face that covers it), then in the named
// fallback files; each face found is opened once and kept, and a code point that nothing covers
// is remembered so it is not searched for again.
#include "platform/render/GlyphSource.h"

#include <unordered_set>

namespace Platform {

class FreeTypeGlyphSource final : public GlyphSource {
public:
    FreeTypeGlyphSource();
    ~FreeTypeGlyphSource() override;
    FreeTypeGlyphSource(const FreeTypeGlyphSource&) = delete;
    FreeTypeGlyphSource& operator=(const FreeTypeGlyphSource&) = delete;

    // Besides the named files, "fontconfig:" asks fontconfig for its default bold sans-serif face.
    bool Open(const std::vector<std::string>& paths) override;
    void SetFallbackFiles(std::vector<std::string> paths) override { fallbackFiles_ = std::move(paths); }
    const std::string& path() const override { return path_; }
    float Ascent(float pixelSize) const override;
    float Descent(float pixelSize) const override;
    void Render(char32_t cp, float pixelSize, GlyphBitmap& out) override;
    std::vector<std::string> FacesInUse() const override;
    std::string Rasteriser() const override;

private:
    // The file (and face index) fontconfig offers for `cp` (0: its default face); empty when
    // it offers none that covers it.
    static std::string FontconfigFileFor(char32_t cp, int& faceIndex);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::string> fallbackFiles_;
    std::unordered_set<char32_t> uncovered_;
    std::string path_;
};

} // namespace Platform
