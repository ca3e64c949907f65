/*
 * Drawing calls only record: every shape becomes triangles in one vertex list, and a segment marks
 * each stretch of it that shares a clip. Flush uploads the list once, issues one draw per segment
 * that holds vertices, then empties everything for the next frame. A single shader serves all
 * shapes by reading a kind from the vertex, so mixing text, rectangles and rings costs no extra
 * draw calls and keeps call order. GL objects are created in the first Flush that has something to
 * draw, so recording itself needs no GL context.
 */
#include "platform/render/Draw2DRenderer.h"

#include "platform/core/SettingsStore.h"

#include "platform/render/GlProgram.h"

#include "platform/render/Gl.h"

#include <algorithm>
#include <cmath>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif

namespace Platform {

namespace {
// Helper threads rasterising the font's common glyphs ahead at most.
constexpr int kFontHelpers = 3;

// Processors this program may run on (its affinity where the system tells it).
int ProcessorsAvailable() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
#endif
    // hardware_concurrency may return 0 when the count is unknown, so at least one processor is
    // reported.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Maps pixels to clip space with the origin at the lower left: on a 1280 wide screen, x = 0 gives
// -1, 640 gives 0 and 1280 gives 1. The shape values are flat because all corners of a shape carry
// the same ones.
const char* kVertex2D = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// The kind is a float, so it is tested against halfway values. Rectangles and rings compute a
// signed distance in pixels, negative inside, and 0.5 - d turns it into coverage: half on the
// edge, full half a pixel inside, none half a pixel outside. Text compares the atlas distance with
// the edge value in vShape.z, softened by vShape.y. Kind 3 passes all tests by and keeps full
// alpha.
const char* kFragment2D = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    float kind = vShape.x;
    float a = 1.0;
    if (kind < 0.5) {
        vec2 halfSize = vShape.yz;
        float r = vShape.w;
        vec2 q = abs(vUv) - halfSize + vec2(r);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        a = clamp(0.5 - d, 0.0, 1.0);
    } else if (kind < 1.5) {
        float dist = texture(uAtlas, vUv).r;
        float w = vShape.y;
        a = smoothstep(vShape.z - w, vShape.z + w, dist);
    } else if (kind < 2.5) {
        float len = length(vUv);
        float d = max(len - vShape.y, vShape.z - len);
        a = clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";
} // namespace

// A zero name means the object was never created and is skipped on destruction. Destroying this
// calls GL when names exist, so the context must still be current then. When ok stays false the
// program did not build, and Flush drops its input from then on.
struct Draw2DRenderer::Gl {
    GlProgram program;
    GLuint vao = 0, vbo = 0, atlas = 0;
    GLint uScreen = -1, uAtlas = -1;
    bool ok = false;
    ~Gl() {
        if (vbo)
            glDeleteBuffers(1, &vbo);
        if (vao)
            glDeleteVertexArrays(1, &vao);
        if (atlas)
            glDeleteTextures(1, &atlas);
    }
};

// Constructor and destructor are defined here because unique_ptr needs the complete Gl type, which
// the header only declares.
Draw2DRenderer::Draw2DRenderer() = default;
Draw2DRenderer::~Draw2DRenderer() = default;

// The reference points into segments_, so it holds only until the next segment is pushed. Callers
// must fetch it before adding vertices, since a new segment starts at the current end of the list.
Draw2DRenderer::Segment& Draw2DRenderer::CurrentSegment() {
    if (segments_.empty()) {
        Segment s;
        s.first = vertices_.size();
        if (!clipStack_.empty()) {
            s.clipped = true;
            s.clip = clipStack_.back();
        }
        segments_.push_back(s);
    }
    return segments_.back();
}

// The clip is intersected with its parent before being stored, so the top of the stack alone is
// the full effective clip. A parent spanning x 0 to 100 and a clip spanning 80 to 150 store x =
// 80, w = 20.
void Draw2DRenderer::PushClip(const Rect2D& clip) {
    Rect2D c = clip;
    if (!clipStack_.empty()) {
        const Rect2D& p = clipStack_.back();
        const float x0 = std::max(c.x, p.x), y0 = std::max(c.y, p.y);
        const float x1 = std::min(c.x + c.w, p.x + p.w), y1 = std::min(c.y + c.h, p.y + p.h);
        // Clips that do not overlap get size zero rather than a negative one, which glScissor
        // would reject.
        c = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clipStack_.push_back(c);
    Segment s;
    s.first = vertices_.size();
    s.clipped = true;
    s.clip = c;
    segments_.push_back(s);
}

// A pop without a matching push does nothing. Otherwise a new segment returns to the enclosing
// clip, or to no clip at the outermost level.
void Draw2DRenderer::PopClip() {
    if (clipStack_.empty())
        return;
    clipStack_.pop_back();
    Segment s;
    s.first = vertices_.size();
    if (!clipStack_.empty()) {
        s.clipped = true;
        s.clip = clipStack_.back();
    }
    segments_.push_back(s);
}

void Draw2DRenderer::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                          RgbaF c, float kind, float p0, float p1, float p2) {
    Segment& seg = CurrentSegment();
    const Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, kind, p0, p1, p2};
    const Vertex b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, kind, p0, p1, p2};
    const Vertex d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, kind, p0, p1, p2};
    const Vertex e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, kind, p0, p1, p2};
    // Two triangles share the diagonal from a to d. There is no index buffer, so the two shared
    // corners are stored twice and the count grows by six.
    vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
    seg.count += 6;
}

void Draw2DRenderer::FillRect(const Rect2D& r, RgbaF color, float cornerRadius) {
    if (r.w <= 0 || r.h <= 0 || color.a <= 0)
        return;
    const float hw = r.w * 0.5f, hh = r.h * 0.5f;
    // The radius cannot exceed half the shorter side: a 40 by 10 rectangle asked for radius 20
    // gets 5, which makes a pill.
    const float rad = std::clamp(cornerRadius, 0.0f, std::min(hw, hh));
    // One pixel of margin so the antialiased edge is not cut.
    Quad(r.x - 1, r.y - 1, r.x + r.w + 1, r.y + r.h + 1, -hw - 1, -hh - 1, hw + 1, hh + 1, color, 0, hw, hh,
         rad);
}

// A square whose corner radius is half its side is a circle, so this shares the rectangle path and
// its smooth edge.
void Draw2DRenderer::FillCircle(Vec2 c, float radius, RgbaF color) {
    FillRect({c.x - radius, c.y - radius, radius * 2, radius * 2}, color, radius);
}

void Draw2DRenderer::DrawRing(Vec2 c, float outer, float inner, RgbaF color) {
    if (outer <= 0 || color.a <= 0)
        return;
    // One extra pixel on each side leaves room for the outer edge's fade.
    const float m = outer + 1;
    Quad(c.x - m, c.y - m, c.x + m, c.y + m, -m, -m, m, m, color, 2, outer, std::max(0.0f, inner), 0);
}

// These edges get no smoothing, so triangles sharing an edge join without a faint seam, as the
// crown's fan needs.
void Draw2DRenderer::FillTriangle(Vec2 a, Vec2 b, Vec2 c, RgbaF color) {
    Segment& seg = CurrentSegment();
    for (Vec2 p : {a, b, c})
        vertices_.push_back({p.x, p.y, 0, 0, color.r, color.g, color.b, color.a, 3, 0, 0, 0});
    seg.count += 3;
}

void Draw2DRenderer::DrawIcon(std::string_view name, const Rect2D& r, RgbaF color) {
    const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    const float radius = std::min(r.w, r.h) * 0.5f;
    if (name == "circle") {
        FillCircle(c, radius, color);
    } else if (name == "ring") {
        DrawRing(c, radius, radius * 0.78f, color);
    } else if (name == "joystick-base") {
        FillCircle(c, radius, {color.r, color.g, color.b, color.a * 0.25f});
        DrawRing(c, radius, radius * 0.9f, color);
    } else if (name == "joystick-knob") {
        FillCircle(c, radius, color);
        // A white highlight up and to the left of the centre; its alpha follows the icon's, so
        // both fade together.
        FillCircle({c.x - radius * 0.22f, c.y + radius * 0.22f}, radius * 0.45f, {1, 1, 1, color.a * 0.35f});
    } else if (name == "person") {
        // A head over rounded shoulders, filling the rectangle's height.
        const float h = r.h;
        // All sizes follow the height: at h = 100 the head spans 54 to 94 and the shoulders are 60
        // wide and 44 tall.
        FillCircle({c.x, r.y + h * 0.74f}, h * 0.2f, color);
        FillRect({c.x - h * 0.3f, r.y, h * 0.6f, h * 0.44f}, color, h * 0.2f);
    } else if (name == "crown") {
        // A three-pointed crown on a band, filling the rectangle.
        const auto P = [&](float u, float v) { return Vec2{r.x + u * r.w, r.y + v * r.h}; };
        const Vec2 pts[] = {P(0.05f, 0.3f), P(0.05f, 0.78f), P(0.3f, 0.52f), P(0.5f, 0.88f),
                            P(0.7f, 0.52f), P(0.95f, 0.78f), P(0.95f, 0.3f)};
        // The outline is filled as a fan around this point on its base line. Seven points give six
        // triangles, and moved points must stay in angular order around the hub or the triangles
        // would overlap.
        const Vec2 hub = P(0.5f, 0.3f);
        for (std::size_t i = 0; i + 1 < std::size(pts); ++i)
            FillTriangle(hub, pts[i], pts[i + 1], color);
        // The band reaches from 0.12 to 0.30 of the height, so it meets the fan's base exactly.
        FillRect({r.x + r.w * 0.05f, r.y + r.h * 0.12f, r.w * 0.9f, r.h * 0.18f}, color, r.h * 0.04f);
        const float tip = std::min(r.w, r.h) * 0.07f;
        // Points 1, 3 and 5 are the crown's tips, each capped with a small ball.
        FillCircle(pts[1], tip, color);
        FillCircle(pts[3], tip, color);
        FillCircle(pts[5], tip, color);
    } else {
        FillRect(r, color, radius * 0.2f); // unknown icon: a plain tile
    }
}

// The attempt is noted before loading, so a failed load is not repeated on each text call.
bool Draw2DRenderer::EnsureFont() {
    if (!fontTried_) {
        fontTried_ = true;
        font_.LoadFirst(Font::DefaultPaths());
    }
    return font_.loaded();
}

void Draw2DRenderer::PrepareFont() {
    if (!EnsureFont())
        return;
    // The printable ASCII letters, the most used in text first, so that those the first frame
    // needs are likelier to be ready in time.
    const std::string_view order =
        " etaoinsrhldcumwfgypbvkjxqzETAOINSRHLDCUMWFGYPBVKJXQZ0123456789.,!?:;'\"-+%/()&#*@$=<>[]\\^_`{|}~";
    // Each byte is widened to one code point, which is right only while the list stays pure ASCII.
    std::u32string ascii(order.begin(), order.end());
    // Kept between starts beside the settings, as the player's other local files: a start after
    // the first reads them instead of rasterising them.
    font_.UseCacheFile(SettingsStore::Current().FileBeside(kGlyphCacheFileName));
    // A few rasterisers share the set out, so that it is ready before the first frame wants it;
    // a single processor keeps one, started after the first frame.
    const int processors = ProcessorsAvailable();
    // One processor is left for the main work: 1 gives one helper that waits, 2 gives one that
    // starts now, and 4 or more give three.
    font_.PrepareInBackground(GlyphSource::CreateMany(std::clamp(processors - 1, 1, kFontHelpers)),
                              std::move(ascii), processors > 1);
}

// Without a font the width is estimated at 0.6 em per byte, so layout still gets usable sizes: 10
// bytes at 20 pixels measure 120 by 20.
Vec2 Draw2DRenderer::MeasureText(std::string_view utf8, float pixelSize) {
    if (!EnsureFont())
        return {static_cast<float>(utf8.size()) * pixelSize * 0.6f, pixelSize};
    return {font_.Measure(utf8, pixelSize), font_.ascent(pixelSize) - font_.descent(pixelSize)};
}

void Draw2DRenderer::DrawText(std::string_view utf8, const Rect2D& box, float pixelSize, RgbaF color,
                              TextAlign align) {
    if (pixelSize <= 0 || utf8.empty() || color.a <= 0)
        return;
    // Measuring comes first because it also loads the font on first use; the loaded check below
    // depends on that.
    const Vec2 size = MeasureText(utf8, pixelSize);
    if (!font_.loaded())
        return;
    float x = box.x;
    if (align == TextAlign::Center)
        x = box.x + (box.w - size.x) * 0.5f;
    else if (align == TextAlign::Right)
        x = box.x + box.w - size.x;
    // Descent counts as negative here. With ascent 16 and descent -4 the baseline lies 6 below the
    // box centre, so the text reaches 10 above and 10 below it.
    const float baseline = box.y + box.h * 0.5f - (font_.ascent(pixelSize) + font_.descent(pixelSize)) * 0.5f;
    glyphScratch_.clear();
    font_.Layout(utf8, {x, baseline}, pixelSize, glyphScratch_);
    // Edge softness: half a screen pixel, in atlas units; the glyph edge sits at kOnEdge.
    const float scale = pixelSize / Font::kBasePixelSize;
    // Larger text spreads the distance field over more pixels, so doubling the size halves the
    // softness. The lower bound keeps smoothstep's two edges apart, and the upper one limits the
    // blur of tiny text.
    const float softness = std::clamp(0.5f * Font::kDistanceScale / (scale * 255.0f), 0.005f, 0.3f);
    for (const GlyphQuad& q : glyphScratch_)
        Quad(q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1, color, 1, softness, Font::kOnEdge / 255.0f, 0);
}

// The clip stack is emptied too, so a push left open cannot clip the next frame.
void Draw2DRenderer::Clear() {
    vertices_.clear();
    segments_.clear();
    clipStack_.clear();
}

// Calls are counted before the early returns, so a frame without 2D content also brings the
// waiting font helper closer to its start.
int Draw2DRenderer::Flush() {
    // The first frame is drawn: a helper left waiting may start (nothing if it already runs).
    if (++flushes_ == 2)
        font_.StartPreparing();
    // Clips pushed without any drawing still leave segments behind, so the lists are cleared even
    // here.
    if (vertices_.empty()) {
        Clear();
        return 0;
    }
    // This runs once: gl_ stays set after a failed build, so the program is not compiled again
    // every frame.
    if (!gl_) {
        gl_ = std::make_unique<Gl>();
        gl_->ok = gl_->program.Build(kVertex2D, kFragment2D, programCache_);
        if (gl_->ok) {
            gl_->uScreen = gl_->program.Uniform("uScreen");
            gl_->uAtlas = gl_->program.Uniform("uAtlas");
            glGenVertexArrays(1, &gl_->vao);
            glGenBuffers(1, &gl_->vbo);
            glBindVertexArray(gl_->vao);
            glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo);
            // The attribute offsets 0, 8, 16 and 32 mirror Vertex, twelve floats or 48 bytes; kind
            // and p0 to p2 travel together as aShape. A change to Vertex must be matched here and
            // in the shader.
            const GLsizei stride = sizeof(Vertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
            glBindVertexArray(0);
            glGenTextures(1, &gl_->atlas);
            glBindTexture(GL_TEXTURE_2D, gl_->atlas);
            // No mipmaps are supplied, and the default minifying filter would need them for the
            // texture to be complete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED,
                         GL_UNSIGNED_BYTE, font_.atlas().data());
            // The texture was just filled with the whole atlas, so the update below need not send
            // it again.
            font_.ClearDirty();
        }
    }
    if (!gl_->ok) {
        Clear();
        return 0;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl_->atlas);
    // The atlas is sent again, in full, only when it has changed, before any draw that may use its
    // new glyphs.
    if (font_.dirty()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlasSize, Font::kAtlasSize, GL_RED, GL_UNSIGNED_BYTE,
                        font_.atlas().data());
        font_.ClearDirty();
    }
    glUseProgram(gl_->program.id());
    // At least one pixel, because the vertex shader divides by this.
    glUniform2f(gl_->uScreen, std::max(1.0f, screen_.x), std::max(1.0f, screen_.y));
    glUniform1i(gl_->uAtlas, 0);
    glBindVertexArray(gl_->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    // Order alone decides what covers what, so depth is neither tested nor written. Culling is off
    // because FillTriangle accepts either winding.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha is blended with factor one so an opaque target stays opaque: half-transparent over 1
    // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    int calls = 0;
    for (const Segment& s : segments_) {
        if (s.count == 0)
            continue;
        if (s.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // Scissor coordinates also start at the lower left, so the clip needs no vertical
            // flip.
            glScissor(static_cast<GLint>(std::floor(s.clip.x)), static_cast<GLint>(std::floor(s.clip.y)),
                      static_cast<GLsizei>(std::ceil(s.clip.w)), static_cast<GLsizei>(std::ceil(s.clip.h)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(s.first), static_cast<GLsizei>(s.count));
        ++calls;
    }
    // The scissor test and depth mask also affect glClear, so both are put back before the next
    // frame. Depth test, culling and blending stay as set above.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    Clear();
    return calls;
}

} // namespace Platform
