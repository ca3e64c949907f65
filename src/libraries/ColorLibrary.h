#pragma once
// The colour table of the scene: contestant 0 (the player) has playerColorData, contestant k
// the entry k - 1 of opponentColorData. Publishes itself when created.
#include "libraries/ColorData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Rgba8.h"

#include <vector>

namespace Libraries {

class ColorLibrary : public Platform::Component {
public:
    static inline Platform::Ref<ColorLibrary> instance;

    ColorBase::ColorData playerColorData;
    std::vector<ColorBase::ColorData> opponentColorData;
    Platform::Rgba8 emptyBagColor;

    void Awake() override;

    // A copy of the contestant's colours. Valid indices are 0 .. opponentColorData.size();
    // any other index (-1, "no owner", included) has no colours: std::out_of_range is thrown.
    ColorBase::ColorData GetColorDataByContestantIndex(int contestantIndex) const;
};

} // namespace Libraries
