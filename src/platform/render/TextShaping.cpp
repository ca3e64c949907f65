#include "platform/render/TextShaping.h"

#include "platform/core/Utf8.h"

#include <algorithm>

namespace Platform {

namespace {

// Arabic letters U+0621..U+064A: the first presentation form (isolated) and the number of forms:
// 1 none joins, 2 joins the letter before it only (isolated, final), 4 joins both sides
// (isolated, final, initial, medial). 0: no form of its own (kept as it is).
struct ArabicForms {
    char16_t first;
    unsigned char count;
};
constexpr ArabicForms kForms[] = {
    {0xFE80, 1}, {0xFE81, 2}, {0xFE83, 2}, {0xFE85, 2}, {0xFE87, 2}, {0xFE89, 4}, {0xFE8D, 2}, // 0621-0627
    {0xFE8F, 4}, {0xFE93, 2}, {0xFE95, 4}, {0xFE99, 4}, {0xFE9D, 4}, {0xFEA1, 4}, {0xFEA5, 4}, // 0628-062E
    {0xFEA9, 2}, {0xFEAB, 2}, {0xFEAD, 2}, {0xFEAF, 2}, {0xFEB1, 4}, {0xFEB5, 4}, {0xFEB9, 4}, // 062F-0635
    {0xFEBD, 4}, {0xFEC1, 4}, {0xFEC5, 4}, {0xFEC9, 4}, {0xFECD, 4}, {0, 0},      {0, 0},      // 0636-063C
    {0, 0},      {0, 0},      {0, 0},      {0, 4},      {0xFED1, 4}, {0xFED5, 4}, {0xFED9, 4}, // 063D-0643
    {0xFEDD, 4}, {0xFEE1, 4}, {0xFEE5, 4}, {0xFEE9, 4}, {0xFEED, 2}, {0xFEEF, 2}, {0xFEF1, 4}, // 0644-064A
};

const ArabicForms* FormsOf(char32_t cp) {
    if (cp < 0x0621 || cp > 0x064A)
        return nullptr;
    const ArabicForms& f = kForms[cp - 0x0621];
    return f.count ? &f : nullptr;
}

// Marks that sit on a letter and do not break its joining.
bool IsTransparent(char32_t cp) {
    return (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670;
}

bool JoinsForward(char32_t cp) {
    const ArabicForms* f = FormsOf(cp);
    return f && f->count == 4;
}

bool JoinsBackward(char32_t cp) {
    const ArabicForms* f = FormsOf(cp);
    return f && f->count >= 2;
}

// Lam followed by an alef: one ligature glyph (isolated form, final form is +1).
char32_t LamAlef(char32_t alef) {
    switch (alef) {
    case 0x0622:
        return 0xFEF5;
    case 0x0623:
        return 0xFEF7;
    case 0x0625:
        return 0xFEF9;
    case 0x0627:
        return 0xFEFB;
    default:
        return 0;
    }
}

void ShapeArabic(std::vector<char32_t>& cps) {
    const std::size_t n = cps.size();
    const auto neighbour = [&](std::size_t i, int step) -> char32_t {
        for (std::size_t j = i; step < 0 ? j-- > 0 : ++j < n;)
            if (!IsTransparent(cps[j]))
                return cps[j];
        return 0;
    };
    // Kept between calls: labels are laid out every frame.
    static std::vector<char32_t> shaped;
    shaped.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t cp = cps[i];
        const ArabicForms* f = FormsOf(cp);
        if (!f || f->first == 0) {
            shaped.push_back(cp);
            continue;
        }
        const bool fromPrevious = JoinsBackward(cp) && JoinsForward(neighbour(i, -1));
        if (cp == 0x0644) {
            const char32_t next = neighbour(i, 1);
            if (const char32_t lig = LamAlef(next)) {
                shaped.push_back(lig + (fromPrevious ? 1 : 0));
                // Skip the alef (and any marks before it stay dropped with it).
                while (++i < n && cps[i] != next) {
                }
                continue;
            }
        }
        const bool toNext = JoinsForward(cp) && JoinsBackward(neighbour(i, 1));
        int form = 0; // isolated
        if (fromPrevious && toNext)
            form = 3;
        else if (fromPrevious)
            form = 1;
        else if (toNext)
            form = 2;
        if (form >= f->count)
            form = fromPrevious ? 1 : 0;
        shaped.push_back(static_cast<char32_t>(f->first + form));
    }
    cps.assign(shaped.begin(), shaped.end());
}

} // namespace

bool TextShaping::IsRightToLeft(char32_t cp) {
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

void TextShaping::VisualOrder(std::string_view utf8, std::vector<char32_t>& out) {
    out.clear();
    bool anyArabic = false, anyRtl = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = DecodeUtf8(utf8, i);
        anyArabic = anyArabic || (cp >= 0x0600 && cp <= 0x06FF);
        anyRtl = anyRtl || IsRightToLeft(cp);
        out.push_back(cp);
    }
    if (anyArabic)
        ShapeArabic(out);
    if (!anyRtl)
        return;
    // Reverse each right-to-left run; spaces and marks between two right-to-left letters belong
    // to the run, those at its ends stay where they are.
    for (std::size_t i = 0; i < out.size();) {
        if (!IsRightToLeft(out[i])) {
            ++i;
            continue;
        }
        std::size_t end = i + 1, lastRtl = i;
        for (; end < out.size(); ++end) {
            if (IsRightToLeft(out[end]))
                lastRtl = end;
            else if (out[end] != U' ' && !IsTransparent(out[end]))
                break;
        }
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i),
                     out.begin() + static_cast<std::ptrdiff_t>(lastRtl) + 1);
        i = lastRtl + 1;
    }
}

} // namespace Platform
