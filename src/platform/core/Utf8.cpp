/*
 * Walks strings from the front, one character at a time, to check, count and cut them without
 * splitting a valid character.
 */
#include "platform/core/Utf8.h"

namespace Platform {

bool Utf8::IsValid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = ValidLength(s, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::size_t Utf8::CharCount(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        ++n;
    return n;
}

bool Utf8::RemoveLastChar(std::string& s) {
    if (s.empty())
        return false;
    std::size_t last = 0;
    // Ends with the start of the last character: for a two-byte character after "a", last is 1 and
    // both its bytes go.
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        last = i;
    s.erase(last);
    return true;
}

std::string_view Utf8::Prefix(std::string_view s, std::size_t maxChars) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < maxChars && i < s.size(); ++n)
        i += CharLength(s, i);
    return s.substr(0, i);
}

} // namespace Platform
