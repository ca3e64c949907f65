/*
 * Builds and checks cache files that are held whole in memory. Begin puts the header into a
 * Writer, the caller appends the entries, and Write adds the hash and swaps the file into place.
 * Read goes the other way: size, hash, header, key and count are checked in that order before the
 * Reader is handed over at its first entry. Values are stored as raw memory, so a change of byte
 * order or of a stored type's layout needs a new version or key.
 */
#include "platform/core/CacheFile.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace Platform {

bool CacheFile::Reader::Bytes(void* p, std::size_t n) {
    // Compares with what is left, because at_ + n could wrap round for a huge n taken from a file.
    // A refused read leaves the position where it was.
    if (n > end_ - at_)
        return false;
    if (n == 0)
        return true; // an empty field has no storage to copy into
    std::memcpy(p, data_.data() + at_, n);
    at_ += n;
    return true;
}

void CacheFile::Writer::Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    data_.insert(data_.end(), b, b + n);
}

std::uint64_t CacheFile::Hash(const unsigned char* data, std::size_t n) {
    // Mixing in the length gives inputs of different sizes different starting values.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        // Copied because data + i need not be aligned for a 64-bit read.
        std::memcpy(&w, data + i, sizeof w);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        // A multiplication carries changes only towards higher bits; this folds the upper half
        // back into the lower.
        h ^= h >> 32;
    }
    // The remainder goes in byte by byte: 20 bytes are two words and four single bytes.
    for (; i < n; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

bool CacheFile::ReadAll(const std::filesystem::path& file, std::uintmax_t maxBytes,
                        std::vector<unsigned char>& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // The stream was opened at its end, so the position is the size, or -1 on failure. An empty
    // file passes here and is refused by Read as too short.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > maxBytes)
        return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

bool CacheFile::Read(const std::filesystem::path& file, const char (&magic)[4], std::uint32_t version,
                     const std::string& key, std::uintmax_t maxBytes, std::uint32_t maxCount,
                     const char* otherKey, Reader& body, std::uint32_t& count, std::string& why) {
    body = Reader();
    count = 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        why = std::filesystem::exists(file, ec) ? "not a regular file" : "missing";
        return false;
    }
    Reader r;
    if (!ReadAll(file, maxBytes, r.data_)) {
        why = "unreadable";
        return false;
    }
    std::uint64_t stored = 0;
    // Needs at least 4 + 8 = 12 bytes; with fewer, the subtraction below would wrap round.
    if (r.data_.size() < sizeof magic + sizeof stored) {
        why = "damaged (too short)";
        return false;
    }
    // Ending the readable range before the hash keeps later field reads from taking its bytes for
    // entry data.
    r.end_ = r.data_.size() - sizeof stored;
    std::memcpy(&stored, r.data_.data() + r.end_, sizeof stored);
    if (Hash(r.data_.data(), r.end_) != stored) {
        why = "damaged (its check sum does not match)";
        return false;
    }
    char fileMagic[4];
    std::uint32_t fileVersion = 0, keyLength = 0;
    // The order matters: each value is compared only after it was read, and keyLength is held to
    // the bytes left before a string of that size is allocated. The key read that follows
    // therefore cannot fail.
    if (!r.Bytes(fileMagic, sizeof fileMagic) || std::memcmp(fileMagic, magic, sizeof fileMagic) != 0 ||
        !r.Value(fileVersion) || fileVersion != version || !r.Value(keyLength) || keyLength > r.left()) {
        why = "of another format";
        return false;
    }
    std::string fileKey(keyLength, '\0');
    r.Bytes(fileKey.data(), keyLength);
    if (fileKey != key) {
        why = otherKey;
        return false;
    }
    if (!r.Value(count) || count > maxCount) {
        count = 0;
        why = "damaged (entry count)";
        return false;
    }
    body = std::move(r);
    return true;
}

CacheFile::Writer CacheFile::Begin(const char (&magic)[4], std::uint32_t version, const std::string& key,
                                   std::uint32_t count) {
    Writer w;
    w.Bytes(magic, sizeof magic);
    w.Value(version);
    w.Value(static_cast<std::uint32_t>(key.size()));
    w.Bytes(key.data(), key.size());
    w.Value(count);
    return w;
}

bool CacheFile::Write(const std::filesystem::path& file, Writer& writer) {
    std::vector<unsigned char>& data = writer.data_;
    const std::uint64_t sum = Hash(data.data(), data.size());
    // The sum is appended to the writer's own buffer, which data refers to, so a Writer can be
    // written only once.
    writer.Bytes(&sum, sizeof sum);

    std::error_code ec;
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec))
        return false;
    std::filesystem::path temp = file;
    temp += ".tmp";
    // symlink_status does not follow links, so a link under the temporary name is refused rather
    // than written through.
    if (const auto st = std::filesystem::symlink_status(temp, ec);
        std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        return false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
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
