/*
 * Publishes the scene's colour table and looks up a contestant's colours in it, with the player
 * kept apart from the opponents' list.
 */
#include "libraries/ColorLibrary.h"

#include "platform/core/FieldCodec.h"

#include <stdexcept>
#include <string>

namespace Libraries {

void ColorLibrary::Awake() {
    instance = this;
}

ColorBase::ColorData ColorLibrary::GetColorDataByContestantIndex(int contestantIndex) const {
    if (contestantIndex == 0)
        return playerColorData;
    // The size itself is a valid index because opponents count from 1: with three opponents, 3
    // reads entry 2 and 4 throws.
    if (contestantIndex < 0 || static_cast<std::size_t>(contestantIndex) > opponentColorData.size())
        throw std::out_of_range("no colours for contestant " + std::to_string(contestantIndex));
    return opponentColorData[static_cast<std::size_t>(contestantIndex - 1)];
}

} // namespace Libraries

TT_COMPONENT(Libraries::ColorLibrary) {
    using Libraries::ColorLibrary;
    type.Field("playerColorData", &ColorLibrary::playerColorData);
    type.Field("opponentColorData", &ColorLibrary::opponentColorData);
    type.Field("emptyBagColor", &ColorLibrary::emptyBagColor);
}
