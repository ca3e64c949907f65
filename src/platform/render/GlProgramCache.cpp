/*
 * Keeps the binaries of linked programs in a list that is read from and written to one file, tied
 * to a driver and to a hash of each source pair. Open comes first, since Load and Keep do nothing
 * until it has set the path and found binary support. Load links from a matching entry, and Keep
 * adds the binary of a program that had to be compiled. Save belongs after the programs are built,
 * because it drops entries that none of them used.
 */
#include "platform/render/GlProgramCache.h"

#include "platform/core/CacheFile.h"
#include "platform/core/Log.h"
#include "platform/render/Gl.h"

#include <cstring>

namespace Platform {

namespace {
// "TTPC", then a version that changes with the layout of an entry: its sources hash, binary format, length
// and bytes.
constexpr char kMagic[4] = {'T', 'T', 'P', 'C'};
constexpr std::uint32_t kVersion = 1;
// What a file must keep to be read: a handful of programs of at most a few megabytes each.
constexpr std::uint32_t kMaxEntries = 64;
constexpr std::uint32_t kMaxBinaryBytes = 4u << 20;

// FNV-1a over bytes, to tell pairs of shader sources apart.
std::uint64_t Fnv1a(const unsigned char* data, std::size_t n, std::uint64_t h = 0xCBF29CE484222325ull) {
    // Passing an earlier result as h continues that hash over more bytes, which is how SourcesHash
    // joins its parts.
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

const char* GlText(GLenum name) {
    // glGetString gives null on an error, and a std::string must not be built from null.
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace

std::string GlProgramCache::DriverKey() {
    // A change in any one of the four strings makes a different key, so the whole old file is
    // refused.
    return std::string(GlText(GL_VENDOR)) + "|" + GlText(GL_RENDERER) + "|" + GlText(GL_VERSION) + "|" +
           GlText(GL_SHADING_LANGUAGE_VERSION);
}

std::uint64_t GlProgramCache::SourcesHash(const char* vertexSource, const char* fragmentSource) {
    // The hash runs over the vertex source, one zero byte, then the fragment source. As strlen
    // stops at the first zero, neither text can contain the separator.
    const std::uint64_t h =
        Fnv1a(reinterpret_cast<const unsigned char*>(vertexSource), std::strlen(vertexSource));
    const unsigned char gap = 0; // "ab" + "c" is not "a" + "bc"
    return Fnv1a(reinterpret_cast<const unsigned char*>(fragmentSource), std::strlen(fragmentSource),
                 Fnv1a(&gap, 1, h));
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
    // Needs the context current. A driver may report 0 formats; keeping() then stays false and no
    // file is read.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    binaryFormats_ = formats > 0;
    if (!binaryFormats_)
        return;
    std::string why;
    // A missing file is normal on a first start and is not logged. In each failing case the list
    // stays empty, so programs are compiled.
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
    CacheFile::Reader r;
    std::uint32_t count = 0;
    // The size limit is 64 entries of 4,194,304 bytes plus 16 each for hash, format and length (8
    // + 4 + 4), with 65,536 bytes to spare: 268,502,016 in all.
    if (!CacheFile::Read(file_, kMagic, kVersion, key_,
                         static_cast<std::uintmax_t>(kMaxEntries) * (kMaxBinaryBytes + 16) + (1u << 16),
                         kMaxEntries, "made by another driver", r, count, why))
        return false;
    // Entries are gathered in a local list and moved over at the end, so a file damaged halfway
    // leaves entries_ untouched.
    std::vector<Entry> entries(count);
    for (Entry& e : entries) {
        std::uint32_t length = 0;
        // The length is checked against the limit and the bytes left before the resize, so a
        // damaged value cannot cause a huge allocation or a short read.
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
        // The driver may refuse a binary it made earlier; that shows in the link status. The entry
        // then stays unused until Keep replaces it.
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
    // The driver may write fewer bytes than it announced, so the buffer is trimmed to the written
    // count below.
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
    // With nothing new the file is left as it is, including entries this run did not use.
    if (!changed_ || file_.empty())
        return true;
    changed_ = false;
    // Only the programs of this run: those of sources changed since drop out.
    std::erase_if(entries_, [](const Entry& e) { return !e.used; });
    // The count goes in ahead of the entries, so the unused ones must be erased before this.
    CacheFile::Writer w =
        CacheFile::Begin(kMagic, kVersion, key_, static_cast<std::uint32_t>(entries_.size()));
    for (const Entry& e : entries_) {
        w.Value(e.sources);
        w.Value(e.format);
        w.Value(static_cast<std::uint32_t>(e.binary.size()));
        w.Bytes(e.binary.data(), e.binary.size());
    }
    return CacheFile::Write(file_, w);
}

} // namespace Platform
