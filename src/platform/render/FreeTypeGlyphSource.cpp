/*
 * Turns a code point into a distance-field bitmap with FreeType, finding a face for it on demand.
 * Open sets the main face; Render then looks through the open faces in order, widens the list
 * through fontconfig and the fallback files when none has the code point, and rescales FreeType's
 * field to the values the atlas uses. The face list grows as text needs it and starts afresh with
 * each successful Open. Without TT_HAVE_FREETYPE, only a factory returning null is built.
 */
#include "platform/render/FreeTypeGlyphSource.h"

#if TT_HAVE_FREETYPE

#include "platform/render/Font.h"
#include "platform/core/Utf8.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {
constexpr const char* kFontconfigDefault = "fontconfig:";
// The style asked of fontconfig: the game's type is a bold sans-serif.
constexpr const char* kPattern = "sans-serif:bold";
// Sources alive: fontconfig's process-wide state is let go with the last one (it is made again
// on the next search), so it does not outlive the fonts that needed it.
int liveSources = 0;
} // namespace

// Owns the FreeType handles. Each source has its own library and faces, as Render changes a face's
// pixel size and glyph slot while it works.
struct FreeTypeGlyphSource::Impl {
    FT_Library library = nullptr;
    struct Face {
        FT_Face face = nullptr;
        std::string file;
        int index = 0;
    };
    std::vector<Face> faces; // main first

    // Faces belong to the library, so they are released before it.
    ~Impl() {
        for (Face& f : faces)
            FT_Done_Face(f.face);
        if (library)
            FT_Done_FreeType(library);
    }

    bool Has(const std::string& file, int index) const {
        return std::any_of(faces.begin(), faces.end(),
                           [&](const Face& f) { return f.file == file && f.index == index; });
    }

    FT_Face OpenFace(const std::string& file, int index) {
        FT_Face face = nullptr;
        if (!library || FT_New_Face(library, file.c_str(), index, &face) != 0)
            return nullptr;
        // Bitmap-only fonts are refused: Render needs outlines, and Ascent and Descent divide by
        // units_per_EM.
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            return nullptr;
        }
        return face;
    }

    // False means nothing was appended, whether the face was already open or could not be opened.
    // After true, the new face is the last one.
    bool Add(const std::string& file, int index) {
        if (Has(file, index))
            return false;
        FT_Face face = OpenFace(file, index);
        if (!face)
            return false;
        faces.push_back({face, file, index});
        return true;
    }
};

std::unique_ptr<GlyphSource> GlyphSource::CreateFreeType() {
    return std::make_unique<FreeTypeGlyphSource>();
}

FreeTypeGlyphSource::FreeTypeGlyphSource() : impl_(std::make_unique<Impl>()) {
    // Counted before the early return below, because the destructor counts down even when FreeType
    // failed to start.
    ++liveSources;
    if (FT_Init_FreeType(&impl_->library) != 0) {
        impl_->library = nullptr;
        return;
    }
    // The distance field spans the atlas padding on both sides of the outline.
    FT_Int spread = Font::kPadding;
    FT_Property_Set(impl_->library, "sdf", "spread", &spread);
}

FreeTypeGlyphSource::~FreeTypeGlyphSource() {
    if (--liveSources == 0)
        FcFini();
}

std::string FreeTypeGlyphSource::FontconfigFileFor(char32_t cp, int& faceIndex) {
    faceIndex = 0;
    if (!FcInit())
        return {};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kPattern));
    if (!pattern)
        return {};
    FcCharSet* wanted = nullptr;
    if (cp != 0) {
        wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, static_cast<FcChar32>(cp));
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch, which expects a pattern completed by the
    // configuration and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        FcCharSet* covered = nullptr;
        int index = 0;
        // The best match need not cover the code point (fontconfig always answers): check.
        const bool covers =
            cp == 0 || (FcPatternGetCharSet(match, FC_CHARSET, 0, &covered) == FcResultMatch &&
                        FcCharSetHasChar(covered, static_cast<FcChar32>(cp)));
        // The path points into the match, so it is copied into the string before the match is
        // destroyed.
        if (covers && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            file = reinterpret_cast<const char*>(path);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                faceIndex = index;
        }
        FcPatternDestroy(match);
    }
    // The pattern holds its own reference to the set; this releases ours.
    if (wanted)
        FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return file;
}

bool FreeTypeGlyphSource::Open(const std::vector<std::string>& paths) {
    if (!impl_->library)
        return false;
    for (const std::string& p : paths) {
        std::string file = p;
        int index = 0;
        if (p == kFontconfigDefault)
            file = FontconfigFileFor(0, index);
        if (file.empty())
            continue;
        // The new face is opened before the old ones are closed, so when no path works the
        // previous faces and path stay in use.
        FT_Face face = impl_->OpenFace(file, index);
        if (!face)
            continue;
        for (Impl::Face& f : impl_->faces)
            FT_Done_Face(f.face);
        impl_->faces.clear();
        impl_->faces.push_back({face, file, index});
        // A code point that nothing covered before may be in the new main face or its fallbacks.
        uncovered_.clear();
        path_ = file;
        return true;
    }
    return false;
}

float FreeTypeGlyphSource::Ascent(float pixelSize) const {
    if (impl_->faces.empty())
        return 0;
    const FT_Face f = impl_->faces[0].face;
    // Font units scaled to pixels: an ascender of 1536 with 2048 units per em gives 30 at size 40.
    return static_cast<float>(f->ascender) * pixelSize / static_cast<float>(f->units_per_EM);
}

float FreeTypeGlyphSource::Descent(float pixelSize) const {
    if (impl_->faces.empty())
        return 0;
    const FT_Face f = impl_->faces[0].face;
    return static_cast<float>(f->descender) * pixelSize / static_cast<float>(f->units_per_EM);
}

void FreeTypeGlyphSource::Render(char32_t cp, float pixelSize, GlyphBitmap& out) {
    out = {};
    std::vector<Impl::Face>& faces = impl_->faces;
    if (faces.empty())
        return;
    FT_Face face = nullptr;
    FT_UInt glyph = 0;
    // Looks only at faces from the given position on, so faces already asked are not asked again
    // after an addition.
    const auto findIn = [&](std::size_t from) {
        for (std::size_t i = from; i < faces.size(); ++i)
            if (const FT_UInt g = FT_Get_Char_Index(faces[i].face, cp); g != 0) {
                face = faces[i].face;
                glyph = g;
                return true;
            }
        return false;
    };
    if (!findIn(0) && !uncovered_.contains(cp)) {
        // Search once: fontconfig first, then the named files.
        const std::size_t before = faces.size();
        int index = 0;
        const std::string file = FontconfigFileFor(cp, index);
        if (!file.empty())
            impl_->Add(file, index);
        // If fontconfig's file added no face, this range is empty and the fallback files are
        // tried. A fallback opened here stays open even if it lacks this code point, and later
        // lookups search it too.
        if (!findIn(before))
            for (const std::string& f : fallbackFiles_)
                if (impl_->Add(f, 0) && findIn(faces.size() - 1))
                    break;
        if (!face)
            uncovered_.insert(cp);
    }
    if (!face) {
        face = faces[0].face;
        glyph = FT_Get_Char_Index(face, kReplacementChar);
        if (glyph == 0)
            glyph = FT_Get_Char_Index(face, '?');
    }
    const FT_UInt px = static_cast<FT_UInt>(std::max(1.0f, std::round(pixelSize)));
    if (FT_Set_Pixel_Sizes(face, 0, px) != 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING) != 0)
        return;
    // Advances are in 64ths of a pixel: 1472 becomes 23.
    out.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    if (face->glyph->outline.n_points == 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) != 0)
        return; // a space, or an outline FreeType could not render: advance only
    const FT_Bitmap& b = face->glyph->bitmap;
    out.w = static_cast<int>(b.width);
    out.h = static_cast<int>(b.rows);
    out.xoff = static_cast<float>(face->glyph->bitmap_left);
    // FreeType measures the top upwards from the baseline, the glyph offset runs downwards: 30
    // becomes -30.
    out.yoff = -static_cast<float>(face->glyph->bitmap_top);
    out.pixels.resize(static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h));
    // FreeType's field is 128 on the outline and 128 / spread steps per pixel, greater inside;
    // the atlas keeps kOnEdge on the outline and kDistanceScale steps per pixel.
    const float perStep = static_cast<float>(Font::kPadding) / 128.0f * Font::kDistanceScale;
    for (int y = 0; y < out.h; ++y) {
        // Source rows are pitch bytes apart, which may differ from the width; the output rows are
        // packed.
        const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
        for (int x = 0; x < out.w; ++x) {
            // A step is 5 / 128 * 36 = 1.40625, so 128 maps to 180, 0 to 0, and 255 to about
            // 358.6, clamped to 255. Clamping before adding the half keeps the rounded result
            // within a byte.
            const float v = Font::kOnEdge + (static_cast<float>(row[x]) - 128.0f) * perStep;
            out.pixels[static_cast<std::size_t>(y * out.w + x)] =
                static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
        }
    }
}

std::vector<std::string> FreeTypeGlyphSource::FacesInUse() const {
    std::vector<std::string> names;
    for (const Impl::Face& f : impl_->faces)
        names.push_back(f.file);
    return names;
}

std::string FreeTypeGlyphSource::Rasteriser() const {
    FT_Int major = 0, minor = 0, patch = 0;
    if (impl_->library)
        FT_Library_Version(impl_->library, &major, &minor, &patch);
    // Font makes this part of its glyph cache key, so it carries the version of the library that
    // drew the bitmaps.
    return "freetype-sdf " + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(patch);
}

} // namespace Platform

#else

namespace Platform {

// Built without FreeType: the stb_truetype backend serves alone.
std::unique_ptr<GlyphSource> GlyphSource::CreateFreeType() {
    return nullptr;
}

} // namespace Platform

#endif
