#pragma once
// A file of glyph bitmaps rasterised at an earlier start, so that later starts take the common
// glyphs from disk instead of rasterising them again (a distance field costs a few milliseconds
// a glyph, and the first frame shows some forty). The file names what its bitmaps were made
// from: the rasteriser and its version, the size and margin of the field, and the font file's
// length and content hash. A file made from anything else, or damaged in any way, is not used;
// the glyphs are rasterised as on a first start and the file is written again.
#include "platform/render/GlyphSource.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

class GlyphCache {
public:
    struct Entry {
        char32_t codePoint = 0;
        GlyphBitmap bitmap;
    };

    // What bitmaps of `fontFile` rasterised by `rasteriser` at an em of `pixelSize` with a field
    // margin of `padding` depend on; empty when the font file cannot be read.
    static std::string KeyOf(const std::filesystem::path& fontFile, const std::string& rasteriser,
                             float pixelSize, int padding);

    // The entries of `file` when it was written for `key` and is whole; otherwise false, with
    // `out` empty and `why` saying what was wrong ("missing" when there is no file).
    static bool Read(const std::filesystem::path& file, const std::string& key, std::vector<Entry>& out,
                     std::string& why);
    // Writes `entries` for `key`: into a temporary file beside `file`, then renamed over it, so a
    // reader never sees half a file. False when it could not be written.
    static bool Write(const std::filesystem::path& file, const std::string& key,
                      const std::vector<Entry>& entries);

    // Limits a file must keep to be read: no bitmap above kMaxSide pixels a side, no more than
    // kMaxEntries glyphs.
    static constexpr int kMaxSide = 512;
    static constexpr std::size_t kMaxEntries = 4096;
};

} // namespace Platform
