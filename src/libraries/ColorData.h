#pragma once
// The seven colours of one contestant, passed and returned by value.
#include "platform/core/FieldCodec.h"
#include "platform/core/Rgba8.h"

namespace Libraries::ColorBase {

struct ColorData {
    Platform::Rgba8 ragdollColor;        // characters' bodies, the flag, the leaderboard texts
    Platform::Rgba8 ammoColor;           // paint pickups
    Platform::Rgba8 bulletColor;         // paint bullets
    Platform::Rgba8 floorColor;          // captured floors
    Platform::Rgba8 textColor;           // carried with the record; nothing reads it
    Platform::Rgba8 bulletParticleColor; // the splash a bullet leaves
    Platform::Rgba8 bagColor;            // the backpack of a character that carries paint

    bool operator==(const ColorData&) const = default;
};

} // namespace Libraries::ColorBase

TT_RECORD(Libraries::ColorBase::ColorData) {
    using Libraries::ColorBase::ColorData;
    type.Field("ragdollColor", &ColorData::ragdollColor);
    type.Field("ammoColor", &ColorData::ammoColor);
    type.Field("bulletColor", &ColorData::bulletColor);
    type.Field("floorColor", &ColorData::floorColor);
    type.Field("textColor", &ColorData::textColor);
    type.Field("bulletParticleColor", &ColorData::bulletParticleColor);
    type.Field("bagColor", &ColorData::bagColor);
}
