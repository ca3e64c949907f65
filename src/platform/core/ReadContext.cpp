/*
 * Builds the one error message a read of scene data can leave behind, prefixed with the place
 * being read. Scopes append tokens to a shared pointer string and cut it back when they end, so
 * Fail finds the current position there. The finished text is shortened first and escaped
 * afterwards.
 */
#include "platform/core/ReadContext.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace Platform {

bool ReadContext::Fail(std::string_view what) {
    // A non-empty error_ marks the context as failed, so later calls leave the first message alone
    // and still return false.
    if (error_.empty()) {
        error_ = file_ ? *file_ : std::string("<data>");
        error_ += ' ';
        error_ += pointer_.empty() ? std::string("/") : pointer_;
        error_ += ": ";
        error_ += what;
        error_ = OneLine(error_);
    }
    return false;
}

std::string ReadContext::OneLine(std::string_view text) {
    // A long line keeps its start (file and pointer) and its end (what was expected); the middle
    // goes, cut on whole UTF-8 characters.
    constexpr std::size_t kKeep = kMaxMessageBytes / 2 - 16;
    std::string cutNote;
    std::string_view head = text, tail;
    if (text.size() > kMaxMessageBytes) {
        const auto continuation = [&](std::size_t at) {
            return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        };
        // kKeep is 2048 / 2 - 16 = 1008, so 3000 ASCII bytes keep 0..1007 and 1992..2999, with 984
        // reported as cut. Inside a character, the head moves back and the tail forward.
        std::size_t headEnd = kKeep;
        while (headEnd > 0 && continuation(headEnd))
            --headEnd;
        std::size_t tailStart = text.size() - kKeep;
        while (continuation(tailStart))
            ++tailStart;
        head = text.substr(0, headEnd);
        tail = text.substr(tailStart);
        cutNote = "...(" + std::to_string(tailStart - headEnd) + " bytes cut)...";
    }
    std::string out = Escape(head);
    if (!cutNote.empty())
        out += cutNote + Escape(tail);
    return out;
}

std::string ReadContext::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReadContext::EscapePointerToken(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    for (char c : token) {
        // Working in one pass keeps the '~' of an escape from being escaped again: "a/b~c" becomes
        // "a~1b~0c".
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

ReadContext::PointerScope::PointerScope(ReadContext& ctx, std::string_view token)
    : ctx_(ctx), size_(ctx.pointer_.size()) {
    // size_ was taken before this append, so scopes must end in reverse order of creation.
    ctx_.pointer_ += '/';
    ctx_.pointer_ += EscapePointerToken(token);
}

ReadContext::PointerScope::PointerScope(ReadContext& ctx, std::size_t index)
    : ctx_(ctx), size_(ctx.pointer_.size()) {
    ctx_.pointer_ += '/';
    ctx_.pointer_ += std::to_string(index);
}

std::string ReadContext::Describe(const nlohmann::json& value) {
    // The replace handler substitutes invalid UTF-8 instead of throwing while an error is being
    // described.
    std::string s = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (s.size() > 60)
        s = s.substr(0, 57) + "...";
    return s;
}

} // namespace Platform
