/*
 * Stores rasterised glyphs in a file and reads them back under a key that describes how they were
 * made. KeyOf builds that key, Read accepts a file only for the same key, and Write produces one.
 * Read and Write must handle the values of an entry in the same order, and both apply the same
 * limits on count and bitmap side.
 */
#include "platform/render/GlyphCache.h"

#include "platform/core/CacheFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Platform {

namespace {
// "TTGC", then a version that changes with the layout of an entry: the code point, advance, offsets, width,
// height and w * h bytes.
constexpr char kMagic[4] = {'T', 'T', 'G', 'C'};
constexpr std::uint32_t kVersion = 2;
// Far above what kMaxEntries glyphs of kMaxSide a side can fill.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 31;
constexpr std::uintmax_t kMaxFontBytes = std::uintmax_t{1} << 30;

// Also refuses NaN and infinity, which damaged bytes can form.
bool F32(CacheFile::Reader& r, float& v) {
    return r.Value(v) && std::isfinite(v);
}
} // namespace

std::string GlyphCache::KeyOf(const std::filesystem::path& fontFile, const std::string& rasteriser,
                              float pixelSize, int padding) {
    std::vector<unsigned char> bytes;
    if (!CacheFile::ReadAll(fontFile, kMaxFontBytes, bytes))
        return {};
    // Sixteen hex digits and the closing null.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(CacheFile::Hash(bytes.data(), bytes.size())));
    // A size of 48 and a padding of 6 give "rasteriser|48.000000|6|", then the font's length and
    // hash.
    return rasteriser + "|" + std::to_string(pixelSize) + "|" + std::to_string(padding) + "|" +
           std::to_string(bytes.size()) + "|" + hash;
}

bool GlyphCache::Read(const std::filesystem::path& file, const std::string& key, std::vector<Entry>& out,
                      std::string& why) {
    // Emptied first, so each failing return leaves out empty.
    out.clear();
    CacheFile::Reader r;
    std::uint32_t count = 0;
    if (!CacheFile::Read(file, kMagic, kVersion, key, kMaxFileBytes, kMaxEntries,
                         "made from another font or rasteriser", r, count, why))
        return false;
    std::vector<Entry> entries(count);
    for (Entry& e : entries) {
        std::uint32_t cp = 0;
        std::int32_t w = 0, h = 0;
        GlyphBitmap& b = e.bitmap;
        // The checks run left to right and stop at the first failure. With both sides at most 512
        // the product is at most 262,144, so it cannot overflow, and it is held against the bytes
        // left before anything is allocated.
        if (!r.Value(cp) || cp > 0x10FFFF || !F32(r, b.advance) || !F32(r, b.xoff) || !F32(r, b.yoff) ||
            !r.Value(w) || !r.Value(h) || w < 0 || h < 0 || w > kMaxSide || h > kMaxSide ||
            static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > r.left()) {
            why = "damaged (a glyph entry)";
            return false;
        }
        e.codePoint = cp;
        b.w = w;
        b.h = h;
        b.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        r.Bytes(b.pixels.data(), b.pixels.size());
    }
    if (r.left() != 0) {
        why = "damaged (bytes after the last glyph)";
        return false;
    }
    out = std::move(entries);
    return true;
}

bool GlyphCache::Write(const std::filesystem::path& file, const std::string& key,
                       const std::vector<Entry>& entries) {
    if (entries.size() > kMaxEntries)
        return false;
    CacheFile::Writer w = CacheFile::Begin(kMagic, kVersion, key, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        const GlyphBitmap& b = e.bitmap;
        // A pixel count other than w * h would shift everything read after it. One bad entry fails
        // the whole call before the file is touched.
        if (b.w < 0 || b.h < 0 || b.w > kMaxSide || b.h > kMaxSide ||
            b.pixels.size() != static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h))
            return false;
        w.Value(static_cast<std::uint32_t>(e.codePoint));
        w.Value(b.advance);
        w.Value(b.xoff);
        w.Value(b.yoff);
        w.Value(static_cast<std::int32_t>(b.w));
        w.Value(static_cast<std::int32_t>(b.h));
        w.Bytes(b.pixels.data(), b.pixels.size());
    }
    return CacheFile::Write(file, w);
}

} // namespace Platform
