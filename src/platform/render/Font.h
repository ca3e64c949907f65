#pragma once
// A TrueType font rasterised on demand into a signed-distance-field atlas (one channel), so
// one set of glyphs draws crisply at any size. Glyphs are added the first time they are used,
// from the main face or the first fallback face that has them (GlyphSource); a code point no
// face has draws as U+FFFD (or '?'). Works without a GL context: the renderer uploads the atlas
// when it has changed.
#include "platform/core/Vec2.h"
#include "platform/render/GlyphSource.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Platform {

struct GlyphQuad {
    float x0, y0, x1, y1; // pixels, y up (y0 bottom)
    float u0, v0, u1, v1; // atlas coordinates (v0 at the bottom edge)
};

class Font {
public:
    static constexpr int kAtlasSize = 1024;
    static constexpr float kBasePixelSize = 40.0f;
    static constexpr int kPadding = 5;
    static constexpr float kOnEdge = 180.0f;
    static constexpr float kDistanceScale = kOnEdge / kPadding; // atlas value steps per pixel at base size

    Font();
    // With a rasteriser of the caller's choice (tests; the default is GlyphSource::Create()).
    explicit Font(std::unique_ptr<GlyphSource> source);
    ~Font();
    // The first file of `paths` that loads; false when none does (text then draws nothing).
    bool LoadFirst(const std::vector<std::string>& paths);
    bool Load(const std::string& path);
    // The faces in use, main first (fallback faces appear as they are first needed).
    std::vector<std::string> FacesInUse() const;
    bool loaded() const { return loaded_; }
    // Rasterises the glyphs of `codePoints` ahead on helper threads, one for each rasteriser of
    // `helpers` (more rasterisers of the same backend, opened here on the loaded face), sharing
    // the set out between them (each takes the next glyph nobody has yet), while the program goes
    // on starting: a glyph first used after its turn is taken from there, one used before is
    // rasterised at once as always, so text never waits and looks the same either way. Call after
    // loading; does nothing in the browser build (one thread) or without a loaded face.
    // With a cache file set (UseCacheFile), glyphs of `codePoints` kept there from an earlier
    // start are taken from it and only the others are rasterised ahead; once the helpers have made
    // them all, the last writes the file again with the whole set. With `startNow` false the
    // helpers wait for StartPreparing (on one processor they would only slow what is drawn
    // first); glyphs of the set used before then are rasterised at once as always and go into the
    // file too.
    void PrepareInBackground(std::vector<std::unique_ptr<GlyphSource>> helpers, std::u32string codePoints,
                             bool startNow = true);
    // Starts the helpers that PrepareInBackground set up without starting; nothing otherwise.
    void StartPreparing();
    // Where glyphs rasterised ahead are kept between starts (GlyphCache); none by default. Set
    // before PrepareInBackground.
    void UseCacheFile(std::filesystem::path file) { cacheFile_ = std::move(file); }
    // Glyphs taken from the cache file (for tests and figures).
    std::size_t CachedCount() const { return cached_.size(); }
    // Glyphs the helper has rasterised so far, and whether it has passed over all it was given
    // (for tests and figures).
    std::size_t PreparedCount() const;
    bool PreparingDone() const;
    const std::string& path() const { return path_; }

    // Width of a line of text at pixelSize (em height). Lines are shaped and ordered for drawing
    // (TextShaping): Arabic joins, right-to-left runs run right to left.
    float Measure(std::string_view utf8, float pixelSize);
    // Glyph quads of one line whose baseline starts at `origin`.
    void Layout(std::string_view utf8, Vec2 origin, float pixelSize, std::vector<GlyphQuad>& out);
    float ascent(float pixelSize) const { return ascent_ * pixelSize / kBasePixelSize; }
    float descent(float pixelSize) const { return descent_ * pixelSize / kBasePixelSize; }

    const std::vector<std::uint8_t>& atlas() const { return atlas_; }
    // Set when glyphs were added since the last ClearDirty.
    bool dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }

    // Fonts in the usual places: DejaVu Sans Bold first, then Book, then the system's default
    // bold sans-serif face where the backend can search for one.
    static std::vector<std::string> DefaultPaths();
    // Named fallback files for other scripts (CJK, Thai, Arabic, Hebrew, Devanagari, ...), tried
    // after the backend's own search.
    static std::vector<std::string> FallbackPaths();

private:
    struct Glyph {
        float advance = 0;                // at base size
        float xoff = 0, yoff = 0;         // top-left of the bitmap from the pen, y down, base size
        int w = 0, h = 0, ax = 0, ay = 0; // atlas rect (ay from the top row)
    };
    const Glyph& GetGlyph(char32_t cp);
    bool Place(int w, int h, int& x, int& y);
    // The ahead-of-time bitmap of `cp` when the helper has made it (waiting if it is on it); null
    // when `cp` is not in the set or the helper has not reached it (it then passes over it).
    // `claimed` is set to the glyph's place in the set when this thread claimed it (the bitmap it
    // then rasterises is handed to the helper for the cache file, ShareClaimed).
    const GlyphBitmap* PreparedBitmap(char32_t cp, std::size_t& claimed);
    void ShareClaimed(std::size_t claimed, const GlyphBitmap& bitmap);
    void StopPreparing();

    struct Prepared;
    // One helper thread's work: its share of the set, and the cache file when it is the last.
    static void PrepareWith(GlyphSource& source, Prepared& p,
                            const std::unordered_map<char32_t, GlyphBitmap>& cached);
    std::shared_ptr<Prepared> prepared_;

    std::unique_ptr<GlyphSource> source_;
    std::filesystem::path cacheFile_;
    // Bitmaps read from the cache file; not changed while the helper runs (it writes them back).
    std::unordered_map<char32_t, GlyphBitmap> cached_;
    GlyphBitmap scratch_;
    std::vector<char32_t> codePoints_; // the line being measured or laid out, in drawing order
    std::vector<std::uint8_t> atlas_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::string path_;
    float ascent_ = 0, descent_ = 0;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    bool loaded_ = false;
    bool dirty_ = true;
};

} // namespace Platform
