#pragma once
// UTF-8, strictly (RFC 3629): no overlong forms, no surrogates, nothing past U+10FFFF, no
// sequence cut short. One rule of what is valid serves every reader of text:
//   - the settings store keeps valid text as it is and any other bytes as hex (IsValid);
//   - text input counts, cuts and erases characters, an invalid byte counting as one character
//     of its own, so backspace always removes something (CharLength, CharCount, Prefix,
//     RemoveLastChar);
//   - text drawing decodes code points, a malformed sequence (as far as its lead byte announced
//     continuation bytes that are there) becoming one U+FFFD (DecodeUtf8).
// Any byte string is handled without fault by all of them.
#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

constexpr char32_t kReplacementChar = 0xFFFD;

class Utf8 {
public:
    // Length in bytes of the valid character that starts at `i`, or 0 when the bytes there are
    // not one (and at the end).
    static std::size_t ValidLength(std::string_view s, std::size_t i) {
        if (i >= s.size())
            return 0;
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
        const unsigned char b0 = byte(i);
        if (b0 < 0x80)
            return 1;
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            if (b0 == 0xE0)
                lo = 0xA0; // no overlong forms
            if (b0 == 0xED)
                hi = 0x9F; // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            if (b0 == 0xF0)
                lo = 0x90;
            if (b0 == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            return 0;
        }
        if (s.size() - i < len)
            return 0;
        if (byte(i + 1) < lo || byte(i + 1) > hi)
            return 0;
        for (std::size_t k = 2; k < len; ++k)
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
                return 0;
        return len;
    }
    // Whether the whole of `s` is valid UTF-8.
    static bool IsValid(std::string_view s);

    // Length in bytes of the character starting at `i` (1 for an invalid byte; 0 at the end).
    static std::size_t CharLength(std::string_view s, std::size_t i) {
        if (i >= s.size())
            return 0;
        const std::size_t len = ValidLength(s, i);
        return len == 0 ? 1 : len;
    }
    static std::size_t CharCount(std::string_view s);
    // Removes the last character; false when the string was empty.
    static bool RemoveLastChar(std::string& s);
    // The first `maxChars` characters of `s`.
    static std::string_view Prefix(std::string_view s, std::size_t maxChars);
};

// Decodes the code point at text[pos] (pos < text.size()) and advances pos past it: a valid
// character, or a malformed sequence as U+FFFD. A malformed sequence is its lead byte and the
// continuation bytes that follow it, up to as many as the lead byte announced; a byte that
// cannot lead is one on its own. At least one byte is consumed.
inline char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    const std::size_t len = Utf8::ValidLength(text, pos);
    if (len == 1) {
        ++pos;
        return b0;
    }
    if (len > 1) {
        char32_t cp = len == 2 ? (b0 & 0x1F) : (len == 3 ? (b0 & 0x0F) : (b0 & 0x07));
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (byte(pos + k) & 0x3F);
        pos += len;
        return cp;
    }
    const std::size_t announced =
        (b0 & 0xE0) == 0xC0 ? 2 : ((b0 & 0xF0) == 0xE0 ? 3 : ((b0 & 0xF8) == 0xF0 ? 4 : 1));
    std::size_t i = pos + 1;
    while (i < pos + announced && i < text.size() && (byte(i) & 0xC0) == 0x80)
        ++i;
    pos = i;
    return kReplacementChar;
}

} // namespace Platform
