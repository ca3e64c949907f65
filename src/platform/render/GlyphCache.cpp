#include "platform/render/GlyphCache.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace Platform {

namespace {
// "TTGC", then a version that changes with the layout below.
constexpr char kMagic[4] = {'T', 'T', 'G', 'C'};
constexpr std::uint32_t kVersion = 2;

// A 64-bit hash a word at a time (the font file is most of a megabyte, read at every start).
std::uint64_t Hash(const unsigned char* data, std::size_t n) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, sizeof w);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; i < n; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// The whole file, read at once; false when it cannot be read.
bool ReadAll(const std::filesystem::path& file, std::vector<unsigned char>& out) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

// The file's layout: magic, version, key length and key, entry count, then per entry the code
// point, advance, offsets, width, height and w * h bytes, and last a hash of all that precedes.
class Writer {
public:
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        data.insert(data.end(), b, b + n);
    }
    void U32(std::uint32_t v) { Bytes(&v, sizeof v); }
    void I32(std::int32_t v) { Bytes(&v, sizeof v); }
    void F32(float v) { Bytes(&v, sizeof v); }
    std::vector<unsigned char> data;
};

class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& d, std::size_t end) : data_(d), end_(end) {}
    bool Bytes(void* p, std::size_t n) {
        if (n > end_ - at_)
            return false;
        if (n == 0)
            return true; // an empty bitmap has no storage to copy into
        std::memcpy(p, data_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool U32(std::uint32_t& v) { return Bytes(&v, sizeof v); }
    bool I32(std::int32_t& v) { return Bytes(&v, sizeof v); }
    bool F32(float& v) { return Bytes(&v, sizeof v) && std::isfinite(v); }
    std::size_t left() const { return end_ - at_; }

private:
    const std::vector<unsigned char>& data_;
    std::size_t end_;
    std::size_t at_ = 0;
};
} // namespace

std::string GlyphCache::KeyOf(const std::filesystem::path& fontFile, const std::string& rasteriser,
                              float pixelSize, int padding) {
    std::vector<unsigned char> bytes;
    if (!ReadAll(fontFile, bytes))
        return {};
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Hash(bytes.data(), bytes.size())));
    return rasteriser + "|" + std::to_string(pixelSize) + "|" + std::to_string(padding) + "|" +
           std::to_string(bytes.size()) + "|" + hash;
}

bool GlyphCache::Read(const std::filesystem::path& file, const std::string& key, std::vector<Entry>& out,
                      std::string& why) {
    out.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        why = std::filesystem::exists(file, ec) ? "not a regular file" : "missing";
        return false;
    }
    std::vector<unsigned char> data;
    if (!ReadAll(file, data)) {
        why = "unreadable";
        return false;
    }
    std::uint64_t stored = 0;
    if (data.size() < sizeof kMagic + sizeof stored) {
        why = "damaged (too short)";
        return false;
    }
    const std::size_t body = data.size() - sizeof stored;
    std::memcpy(&stored, data.data() + body, sizeof stored);
    if (Hash(data.data(), body) != stored) {
        why = "damaged (its check sum does not match)";
        return false;
    }
    Reader r(data, body);
    char magic[4];
    std::uint32_t version = 0, keyLength = 0, count = 0;
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0 || !r.U32(version) ||
        version != kVersion || !r.U32(keyLength) || keyLength > r.left()) {
        why = "of another format";
        return false;
    }
    std::string fileKey(keyLength, '\0');
    r.Bytes(fileKey.data(), keyLength);
    if (fileKey != key) {
        why = "made from another font or rasteriser";
        return false;
    }
    if (!r.U32(count) || count > kMaxEntries) {
        why = "damaged (entry count)";
        return false;
    }
    std::vector<Entry> entries(count);
    for (Entry& e : entries) {
        std::uint32_t cp = 0;
        std::int32_t w = 0, h = 0;
        GlyphBitmap& b = e.bitmap;
        if (!r.U32(cp) || cp > 0x10FFFF || !r.F32(b.advance) || !r.F32(b.xoff) || !r.F32(b.yoff) ||
            !r.I32(w) || !r.I32(h) || w < 0 || h < 0 || w > kMaxSide || h > kMaxSide ||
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
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.U32(kVersion);
    w.U32(static_cast<std::uint32_t>(key.size()));
    w.Bytes(key.data(), key.size());
    w.U32(static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        const GlyphBitmap& b = e.bitmap;
        if (b.w < 0 || b.h < 0 || b.w > kMaxSide || b.h > kMaxSide ||
            b.pixels.size() != static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h))
            return false;
        w.U32(static_cast<std::uint32_t>(e.codePoint));
        w.F32(b.advance);
        w.F32(b.xoff);
        w.F32(b.yoff);
        w.I32(b.w);
        w.I32(b.h);
        w.Bytes(b.pixels.data(), b.pixels.size());
    }
    const std::uint64_t sum = Hash(w.data.data(), w.data.size());
    w.Bytes(&sum, sizeof sum);

    std::error_code ec;
    // Only a regular file of ours is replaced: a folder or device of that name is left alone.
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec))
        return false;
    std::filesystem::path temp = file;
    temp += ".tmp";
    if (const auto st = std::filesystem::symlink_status(temp, ec);
        std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        return false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(w.data.data()), static_cast<std::streamsize>(w.data.size()));
        if (!out.good()) {
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace Platform
