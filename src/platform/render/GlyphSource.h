#pragma once
// Where the font's glyphs come from: a backend that opens font files and rasterises one code
// point at a time into a signed-distance field (the atlas format of Font: kOnEdge on the outline,
// kDistanceScale steps per pixel, kPadding pixels of margin). A code point the main face lacks
// comes from the first fallback face that has it, so names in any script draw as their letters.
//
// Backends, chosen when the program is built: FreeType with fontconfig to find fallback fonts
// (the desktop), and stb_truetype with named font files (builds without FreeType, such as the
// browser's). Font calls Render once per code point and caches the result.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

struct GlyphBitmap {
    float advance = 0;                // pixels
    float xoff = 0, yoff = 0;         // top-left of the bitmap from the pen, pixels, y down
    int w = 0, h = 0;                 // 0 x 0: nothing to draw (a space)
    std::vector<std::uint8_t> pixels; // w * h, rows top first
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // Opens the first of `paths` that loads as the main face; false when none does.
    virtual bool Open(const std::vector<std::string>& paths) = 0;
    // Faces tried, in order, for code points the main face lacks (named files).
    virtual void SetFallbackFiles(std::vector<std::string> paths) = 0;
    virtual const std::string& path() const = 0;
    // The main face's ascent and descent (negative) at an em of `pixelSize` pixels.
    virtual float Ascent(float pixelSize) const = 0;
    virtual float Descent(float pixelSize) const = 0;
    // The glyph of `cp` at an em of `pixelSize` pixels from the first face that has it; the
    // main face's replacement glyph (U+FFFD, else '?') when none has.
    virtual void Render(char32_t cp, float pixelSize, GlyphBitmap& out) = 0;
    // Names of the faces in use, main first (for messages).
    virtual std::vector<std::string> FacesInUse() const = 0;
    // The rasteriser and its version, as bitmaps made earlier are told apart by (GlyphCache).
    virtual std::string Rasteriser() const = 0;

    // The backend this program was built with.
    static std::unique_ptr<GlyphSource> Create();
    // `count` rasterisers of that backend, one for each helper thread that shares out a set.
    static std::vector<std::unique_ptr<GlyphSource>> CreateMany(int count);
    // The stb_truetype backend (always built; the browser's).
    static std::unique_ptr<GlyphSource> CreateStb();
    // The FreeType backend; null when the program was built without it.
    static std::unique_ptr<GlyphSource> CreateFreeType();
};

} // namespace Platform
