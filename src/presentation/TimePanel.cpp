/*
 * Turns the seconds passed in into clock text on the label, and does nothing when no label is set.
 */
#include "presentation/TimePanel.h"

#include "platform/core/FieldCodec.h"
#include "platform/ui/NumberFormat.h"

namespace UI {

void TimePanel::ShowTime(int time) {
    if (remainingTimeText)
        remainingTimeText->text = Platform::NumberFormat::Clock(time);
}

} // namespace UI

TT_COMPONENT(UI::TimePanel) {
    type.Field("remainingTimeText", &UI::TimePanel::remainingTimeText);
}
