/*
 * Puts the result message and a margin-dependent second line into two labels, each skipped when it
 * is not set.
 */
#include "presentation/LosePanel.h"

#include "platform/core/FieldCodec.h"

namespace UI {

void LosePanel::SetLoseScreenMessage(const std::string& msg) {
    if (text)
        text->text = msg;
}

const std::string& LosePanel::LineForMargin(float pointsBehind) const {
    // With margins 5 and 20, 4.9 points behind picks closeLine, exactly 5 picks nearLine and
    // exactly 20 picks farLine. The returned reference points into this panel.
    if (pointsBehind < closeMargin)
        return closeLine;
    if (pointsBehind < nearMargin)
        return nearLine;
    return farLine;
}

void LosePanel::ShowMargin(float pointsBehind) {
    if (marginText)
        marginText->text = LineForMargin(pointsBehind);
}

} // namespace UI

TT_COMPONENT(UI::LosePanel) {
    using UI::LosePanel;
    type.Field("text", &LosePanel::text);
    type.Field("marginText", &LosePanel::marginText);
    type.Field("closeMargin", &LosePanel::closeMargin, 0.0f, 100.0f);
    type.Field("nearMargin", &LosePanel::nearMargin, 0.0f, 100.0f);
    type.Field("closeLine", &LosePanel::closeLine);
    type.Field("nearLine", &LosePanel::nearLine);
    type.Field("farLine", &LosePanel::farLine);
}
