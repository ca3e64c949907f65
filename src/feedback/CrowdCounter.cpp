/*
 * Recounts contestant 0's ragdoll list on each update, leaving out empty references, and passes
 * the number to the text when it differs from the last.
 */
#include "feedback/CrowdCounter.h"

#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "platform/core/FieldCodec.h"

#include <string>

namespace Feedback {

void CrowdCounter::Update() {
    const auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get();
    if (!roster || roster->contestans.empty() || !roster->contestans[0])
        return;
    int count = 0;
    for (const auto& ragdoll : roster->contestans[0]->Ragdolls())
        count += ragdoll ? 1 : 0;
    if (count == count_)
        return;
    // Stored even when there is no countText, so Count() stays right.
    count_ = count;
    if (countText)
        countText->text = std::to_string(count);
}

} // namespace Feedback

TT_COMPONENT(Feedback::CrowdCounter) {
    type.Field("countText", &Feedback::CrowdCounter::countText);
}
