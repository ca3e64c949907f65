#pragma once
// The code points of one line in the order and forms they are drawn: Arabic letters take their
// joined forms (isolated, initial, medial, final, and the lam-alef ligatures) from the
// presentation-form block, and runs of right-to-left script (Arabic, Hebrew, Syriac, Thaana,
// N'Ko) are drawn right to left inside a left-to-right line. Enough for a nickname; not a full
// bidirectional algorithm or shaper.
#include <string_view>
#include <vector>

namespace Platform {

class TextShaping {
public:
    // Decodes `utf8` into `out` (cleared first) in drawing order.
    static void VisualOrder(std::string_view utf8, std::vector<char32_t>& out);
    static bool IsRightToLeft(char32_t cp);
};

} // namespace Platform
