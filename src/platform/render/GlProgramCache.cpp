#include "platform/render/GlProgramCache.h"

#include "platform/core/Log.h"
#include "platform/render/Gl.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace Platform {

namespace {
// "TTPC", then a version that changes with the layout: the key, the entry count, each entry's
// sources hash, binary format, length and bytes, and last a hash of all that precedes.
constexpr char kMagic[4] = {'T', 'T', 'P', 'C'};
constexpr std::uint32_t kVersion = 1;
// What a file must keep to be read: a handful of programs of at most a few megabytes each.
constexpr std::uint32_t kMaxEntries = 64;
constexpr std::uint32_t kMaxBinaryBytes = 4u << 20;

std::uint64_t Hash(const unsigned char* data, std::size_t n, std::uint64_t h = 0xCBF29CE484222325ull) {
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

const char* GlText(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

void Put(std::vector<unsigned char>& out, const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
}

// Reads the file's fields in order, never past `end`.
class Reader {
public:
    Reader(const std::vector<unsigned char>& d, std::size_t end) : data_(d), end_(end) {}
    bool Bytes(void* p, std::size_t n) {
        if (n > end_ - at_)
            return false;
        if (n > 0)
            std::memcpy(p, data_.data() + at_, n);
        at_ += n;
        return true;
    }
    template <typename T> bool Value(T& v) { return Bytes(&v, sizeof v); }
    std::size_t left() const { return end_ - at_; }

private:
    const std::vector<unsigned char>& data_;
    std::size_t end_;
    std::size_t at_ = 0;
};
} // namespace

std::string GlProgramCache::DriverKey() {
    return std::string(GlText(GL_VENDOR)) + "|" + GlText(GL_RENDERER) + "|" + GlText(GL_VERSION) + "|" +
           GlText(GL_SHADING_LANGUAGE_VERSION);
}

std::uint64_t GlProgramCache::SourcesHash(const char* vertexSource, const char* fragmentSource) {
    const std::uint64_t h =
        Hash(reinterpret_cast<const unsigned char*>(vertexSource), std::strlen(vertexSource));
    const unsigned char gap = 0; // "ab" + "c" is not "a" + "bc"
    return Hash(reinterpret_cast<const unsigned char*>(fragmentSource), std::strlen(fragmentSource),
                Hash(&gap, 1, h));
}

void GlProgramCache::Open(const std::filesystem::path& file, std::string driverKey) {
    file_ = file;
    key_ = std::move(driverKey);
    entries_.clear();
    changed_ = false;
    loaded_ = 0;
    binaryFormats_ = false;
#if !defined(__EMSCRIPTEN__)
    if (file_.empty())
        return;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    binaryFormats_ = formats > 0;
    if (!binaryFormats_)
        return;
    std::string why;
    if (!Read(why) && why != "missing") {
        if (why == "made by another driver")
            Log::Debug("program cache %s not used (%s); it is made again", file_.string().c_str(),
                       why.c_str());
        else
            Log::Info("program cache %s not used (%s); it is made again", file_.string().c_str(),
                      why.c_str());
    }
#endif
}

bool GlProgramCache::Read(std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec)) {
        why = std::filesystem::exists(file_, ec) ? "not a regular file" : "missing";
        return false;
    }
    std::vector<unsigned char> data;
    {
        std::ifstream in(file_, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        if (size < 0 || size > static_cast<std::streamoff>(kMaxEntries) * kMaxBinaryBytes) {
            why = "unreadable";
            return false;
        }
        data.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(data.data()), size)) {
            why = "unreadable";
            return false;
        }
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
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0 || !r.Value(version) ||
        version != kVersion || !r.Value(keyLength) || keyLength > r.left()) {
        why = "of another format";
        return false;
    }
    std::string key(keyLength, '\0');
    r.Bytes(key.data(), keyLength);
    if (key != key_) {
        why = "made by another driver";
        return false;
    }
    if (!r.Value(count) || count > kMaxEntries) {
        why = "damaged (entry count)";
        return false;
    }
    std::vector<Entry> entries(count);
    for (Entry& e : entries) {
        std::uint32_t length = 0;
        if (!r.Value(e.sources) || !r.Value(e.format) || !r.Value(length) || length > kMaxBinaryBytes ||
            length > r.left()) {
            why = "damaged (a program entry)";
            return false;
        }
        e.binary.resize(length);
        r.Bytes(e.binary.data(), length);
    }
    if (r.left() != 0) {
        why = "damaged (bytes after the last program)";
        return false;
    }
    entries_ = std::move(entries);
    return true;
}

bool GlProgramCache::Load(unsigned program, const char* vertexSource, const char* fragmentSource) {
#if defined(__EMSCRIPTEN__)
    (void)program;
    (void)vertexSource;
    (void)fragmentSource;
    return false;
#else
    if (!keeping())
        return false;
    const std::uint64_t sources = SourcesHash(vertexSource, fragmentSource);
    for (Entry& e : entries_) {
        if (e.sources != sources)
            continue;
        glProgramBinary(program, e.format, e.binary.data(), static_cast<GLsizei>(e.binary.size()));
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
            return false;
        ++loaded_;
        e.used = true;
        return true;
    }
    return false;
#endif
}

void GlProgramCache::Keep(unsigned program, const char* vertexSource, const char* fragmentSource) {
#if defined(__EMSCRIPTEN__)
    (void)program;
    (void)vertexSource;
    (void)fragmentSource;
#else
    if (!keeping())
        return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || static_cast<std::uint32_t>(length) > kMaxBinaryBytes)
        return;
    Entry e;
    e.sources = SourcesHash(vertexSource, fragmentSource);
    e.binary.resize(static_cast<std::size_t>(length));
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(program, length, &written, &format, e.binary.data());
    if (written <= 0)
        return;
    e.binary.resize(static_cast<std::size_t>(written));
    e.format = format;
    e.used = true;
    // A binary the driver refused gives way to the new one.
    std::erase_if(entries_, [&e](const Entry& old) { return old.sources == e.sources; });
    if (entries_.size() >= kMaxEntries)
        return;
    entries_.push_back(std::move(e));
    changed_ = true;
#endif
}

bool GlProgramCache::Save() {
    if (!changed_ || file_.empty())
        return true;
    changed_ = false;
    std::vector<unsigned char> out;
    Put(out, kMagic, sizeof kMagic);
    // Only the programs of this run: those of sources changed since drop out.
    std::erase_if(entries_, [](const Entry& e) { return !e.used; });
    const std::uint32_t version = kVersion, keyLength = static_cast<std::uint32_t>(key_.size()),
                        count = static_cast<std::uint32_t>(entries_.size());
    Put(out, &version, sizeof version);
    Put(out, &keyLength, sizeof keyLength);
    Put(out, key_.data(), key_.size());
    Put(out, &count, sizeof count);
    for (const Entry& e : entries_) {
        const auto length = static_cast<std::uint32_t>(e.binary.size());
        Put(out, &e.sources, sizeof e.sources);
        Put(out, &e.format, sizeof e.format);
        Put(out, &length, sizeof length);
        Put(out, e.binary.data(), e.binary.size());
    }
    const std::uint64_t sum = Hash(out.data(), out.size());
    Put(out, &sum, sizeof sum);

    std::error_code ec;
    // Only a regular file of ours is replaced: a folder or device of that name is left alone.
    if (std::filesystem::exists(file_, ec) && !std::filesystem::is_regular_file(file_, ec))
        return false;
    std::filesystem::path temp = file_;
    temp += ".tmp";
    if (const auto st = std::filesystem::symlink_status(temp, ec);
        std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        return false;
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        if (!f.good()) {
            f.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // Written whole, then renamed over the old: a reader never sees half a file.
    std::filesystem::rename(temp, file_, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace Platform
