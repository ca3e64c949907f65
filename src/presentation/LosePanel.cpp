#include "presentation/LosePanel.h"

#include "platform/core/FieldCodec.h"

namespace UI {

void LosePanel::SetLoseScreenMessage(const std::string& msg) {
    if (text)
        text->text = msg;
}

} // namespace UI

TT_COMPONENT(UI::LosePanel) {
    type.Field("text", &UI::LosePanel::text);
}
