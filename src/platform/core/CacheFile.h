#pragma once
// A file one start keeps for the starts after it (the font's glyph bitmaps, linked GL programs).
// Its layout: a four-letter magic, a layout version, the key of what its contents were made from,
// the count of its entries, the entries, and last a 64-bit hash of all that precedes. A file is read whole
// and checked before anything in it is used: one of another magic, version or key, or damaged in any way, is
// refused with the reason. It is written into a temporary file beside it and renamed over it, so a reader
// never sees half a file, and only a regular file is read or replaced (a folder or device of that
// name is left alone).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

class CacheFile {
public:
    // The body of a file that was read: its fields in order, never read past its end.
    class Reader {
    public:
        bool Bytes(void* p, std::size_t n);
        template <class T> bool Value(T& v) { return Bytes(&v, sizeof v); }
        std::size_t left() const { return end_ - at_; }

    private:
        friend class CacheFile;
        std::vector<unsigned char> data_;
        std::size_t at_ = 0;
        std::size_t end_ = 0;
    };

    // A file being made: its header is in from the start, the body is added field by field.
    class Writer {
    public:
        void Bytes(const void* p, std::size_t n);
        template <class T> void Value(const T& v) { Bytes(&v, sizeof v); }

    private:
        friend class CacheFile;
        std::vector<unsigned char> data_;
    };

    // Reads `file` (at most `maxBytes`). True with `body` at its first entry and `count` set when
    // the file is whole, of this magic, version and key, and has at most `maxCount` entries;
    // otherwise false with `why` saying what was wrong: "missing" when there is no file,
    // `otherKey` when it was made from something else.
    static bool Read(const std::filesystem::path& file, const char (&magic)[4], std::uint32_t version,
                     const std::string& key, std::uintmax_t maxBytes, std::uint32_t maxCount,
                     const char* otherKey, Reader& body, std::uint32_t& count, std::string& why);
    // A writer with the header of a file of this magic, version and key, and `count` entries.
    static Writer Begin(const char (&magic)[4], std::uint32_t version, const std::string& key,
                        std::uint32_t count);
    // Ends the file with its hash and puts it in place of `file`; false when it could not be.
    static bool Write(const std::filesystem::path& file, Writer& writer);

    // The whole of a regular file, read at once (at most `maxBytes`); false when it cannot be.
    static bool ReadAll(const std::filesystem::path& file, std::uintmax_t maxBytes,
                        std::vector<unsigned char>& out);
    // A 64-bit hash a word at a time (a font file of most of a megabyte is hashed at every start).
    static std::uint64_t Hash(const unsigned char* data, std::size_t n);
};

} // namespace Platform
