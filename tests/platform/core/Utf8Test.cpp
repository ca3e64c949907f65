// The one UTF-8 rule that the settings store, text input and text drawing share. Every short
// byte string (all of one and two bytes, and of three and four bytes over the bytes where the
// rule has an edge) is checked against an encoder written here: a string is valid exactly when
// decoding it and encoding the code points again gives back the same bytes, and the character
// counts and cuts agree with the decoding.
#include "platform/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Platform;

namespace {

// The shortest encoding of a scalar value, or false for a surrogate or a value past U+10FFFF.
bool Encode(char32_t cp, std::string& out) {
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return false;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        return false;
    }
    return true;
}

void Check(const std::string& s) {
    std::string again;
    bool roundTrip = true;
    std::size_t points = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t before = i;
        const char32_t cp = DecodeUtf8(s, i);
        ASSERT_GT(i, before); // always moves on
        ASSERT_LE(i, s.size());
        ++points;
        if (cp == kReplacementChar || !Encode(cp, again))
            roundTrip = false;
    }
    const bool valid = roundTrip && again == s;
    ASSERT_EQ(Utf8::IsValid(s), valid) << testing::PrintToString(s);
    if (valid) {
        EXPECT_EQ(Utf8::CharCount(s), points) << testing::PrintToString(s);
    } else {
        // Text input counts an invalid byte as a character: at least as many as drawn.
        EXPECT_GE(Utf8::CharCount(s), points) << testing::PrintToString(s);
    }
    // Cutting after every character and erasing the last one stay on character boundaries.
    const std::size_t count = Utf8::CharCount(s);
    EXPECT_EQ(Utf8::Prefix(s, count), s);
    std::string erased = s;
    ASSERT_EQ(Utf8::RemoveLastChar(erased), !s.empty());
    if (!s.empty()) {
        EXPECT_EQ(erased, Utf8::Prefix(s, count - 1)) << testing::PrintToString(s);
        EXPECT_EQ(Utf8::CharCount(erased), count - 1);
    }
}

TEST(Utf8, EveryShortByteStringAgreesWithTheEncoder) {
    for (int a = 0; a < 256; ++a) {
        Check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b)
            Check({static_cast<char>(a), static_cast<char>(b)});
    }
    const std::vector<unsigned char> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                              0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                              0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
    for (unsigned char a : edges)
        for (unsigned char b : edges)
            for (unsigned char c : edges) {
                const std::string three{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
                Check(three);
                for (unsigned char d : edges)
                    Check(three + static_cast<char>(d));
            }
}

TEST(Utf8, CharactersOfEveryLengthAndBadBytesCountAsTheGameShowsThem) {
    struct Case {
        std::string bytes;
        bool valid;
        std::size_t chars;    // as text input counts them
        std::size_t firstLen; // bytes of the first character
    };
    const Case cases[] = {
        {"", true, 0, 0},
        {"Ab", true, 2, 1},
        {"\xc3\xa9t\xc3\xa9", true, 3, 2}, // "été"
        {"\xe2\x82\xac", true, 1, 3},      // euro sign
        {"\xf0\x9f\x8e\xa8!", true, 2, 4}, // an emoji and a letter
        {"\xef\xbf\xbd", true, 1, 3},      // U+FFFD itself is valid text
        {"\xf4\x8f\xbf\xbf", true, 1, 4},  // U+10FFFF, the last one
        {"\xc0\xaf", false, 2, 1},         // overlong
        {"\xed\xa0\x80", false, 3, 1},     // surrogate
        {"\xe2\x82", false, 2, 1},         // cut short
        {"a\xff", false, 2, 1},            // never a UTF-8 byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8::IsValid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
        EXPECT_EQ(Utf8::CharCount(c.bytes), c.chars) << testing::PrintToString(c.bytes);
        EXPECT_EQ(Utf8::CharLength(c.bytes, 0), c.firstLen) << testing::PrintToString(c.bytes);
    }
}

} // namespace
