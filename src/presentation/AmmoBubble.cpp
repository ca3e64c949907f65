#include "presentation/AmmoBubble.h"

#include "platform/core/FieldCodec.h"

#include <string>

void AmmoBubble::UpdateCount(int ammoCount) {
    count_ = ammoCount;
    if (countText)
        countText->text = std::to_string(ammoCount);
}

void AmmoBubble::SetTarget(Platform::GameObject* newTarget) {
    target = newTarget;
}

TT_COMPONENT(AmmoBubble) {
    type.Field("countText", &AmmoBubble::countText);
    type.Field("cam", &AmmoBubble::cam);
    type.Field("offset", &AmmoBubble::offset);
    type.Field("target", &AmmoBubble::target);
}
