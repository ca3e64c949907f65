#pragma once
// The renderer's Draw2D: collects rectangles, icons and text into one vertex list (with clip
// segments) and draws it over the 3D scene in call order when the frame ends.
#include "platform/render/Draw2D.h"
#include "platform/render/Font.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

class GlProgramCache;

class Draw2DRenderer : public Draw2D {
public:
    struct Vertex {
        float x, y;       // pixels
        float u, v;       // shape-local pixels, or atlas coordinates for text
        float r, g, b, a; // colour
        float kind;       // 0 rounded rect, 1 text, 2 ring, 3 flat
        float p0, p1, p2; // rect: half width, half height, radius; ring: outer, inner; text: edge softness
    };
    struct Segment {
        std::size_t first = 0, count = 0;
        bool clipped = false;
        Rect2D clip;
    };

    Draw2DRenderer();
    ~Draw2DRenderer() override;

    void SetScreenSize(Vec2 s) { screen_ = s; }
    Vec2 ScreenSize() const override { return screen_; }
    void PushClip(const Rect2D& clip) override;
    void PopClip() override;
    void FillRect(const Rect2D& r, RgbaF color, float cornerRadius = 0.0f) override;
    void DrawIcon(std::string_view name, const Rect2D& r, RgbaF color) override;
    void DrawText(std::string_view utf8, const Rect2D& box, float pixelSize, RgbaF color,
                  TextAlign align) override;
    Vec2 MeasureText(std::string_view utf8, float pixelSize) override;

    // A filled circle and a ring (for icons and the UI).
    void FillCircle(Vec2 centre, float radius, RgbaF color);
    void DrawRing(Vec2 centre, float outerRadius, float innerRadius, RgbaF color);
    void FillTriangle(Vec2 a, Vec2 b, Vec2 c, RgbaF color);

    Font& font() { return font_; }
    // Loads the font on first use (later calls only answer); false when no font file loads.
    bool EnsureFont();
    // Loads the font now and rasterises the Latin letters, digits and signs ahead in the
    // background, so that the first frame's text does not wait for them (see Font); with a
    // settings file, they are kept in kGlyphCacheFileName beside it for the next start. With
    // one processor to run on, the helper waits until the first frame is drawn.
    void PrepareFont();
    static constexpr const char* kGlyphCacheFileName = "glyphs.cache";
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<Segment>& segments() const { return segments_; }
    // Where the 2D program is kept between starts (none: compiled every start). Set before the
    // first Flush.
    void SetProgramCache(GlProgramCache* cache) { programCache_ = cache; }
    // Draws everything collected (needs a current GL context) and clears the lists.
    // Returns the number of draw calls made.
    int Flush();
    void Clear();

private:
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, RgbaF c,
              float kind, float p0, float p1, float p2);
    Segment& CurrentSegment();

    Vec2 screen_{1280, 720};
    Font font_;
    bool fontTried_ = false;
    int flushes_ = 0; // on one processor the font's helper starts with the second frame
    std::vector<Vertex> vertices_;
    std::vector<Segment> segments_;
    std::vector<Rect2D> clipStack_;
    std::vector<GlyphQuad> glyphScratch_;
    struct Gl;
    std::unique_ptr<Gl> gl_;
    GlProgramCache* programCache_ = nullptr;
};

} // namespace Platform
