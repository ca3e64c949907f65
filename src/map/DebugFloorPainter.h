#pragma once
// A debugging helper of the map: paints floors as if paint bullets of the contestants had
// landed on them, so that captures, colours, flags, the neutral crowd leaving, fading and the
// score can be watched without playing. While the debug view (F3) is on, each press of F5
// paints the lowest floor that the next contestant (round robin) may still take on the next
// building (round robin) that has one; in ordinary play F5 does nothing.
// Scene data may also paint a few floors per contestant and fade one building on the first
// frame (a showcase of the map).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Gameplay::MapBase {

class MapManager;

namespace Buildings {
class Floor;
}

class DebugFloorPainter : public Platform::Component {
public:
    // The map whose buildings are painted.
    Platform::Ref<MapManager> map;
    // Contestants painted in turn: 0 (the player), 1, 2, ...
    int contestantCount = 4;
    // Floors painted for every contestant on the first frame (0: none).
    int paintOnStart = 0;
    // On the first frame contestant c starts painting on building c × startBuildingStride (in
    // the map's order) and goes on to the next buildings when one has no floor left.
    int startBuildingStride = 1;
    // Index in the map's buildings of a building faded on the first frame (-1: none).
    int fadeBuildingOnStart = -1;

    // Paints the next floor for the next contestant; the floor painted, or null when no
    // building has a floor left for that contestant.
    Buildings::Floor* PaintNext();
    // Paints the lowest floor that `contestantIndex` may still take, trying the map's buildings
    // from `firstBuilding` on; the building index used, or -1 when none had a floor left.
    // The floor painted is lastPainted().
    int PaintFloorFor(int contestantIndex, int firstBuilding);

    Buildings::Floor* lastPainted() const { return lastPainted_.Get(); }
    int nextContestant() const { return nextContestant_; }
    int nextBuilding() const { return nextBuilding_; }

    // The first frame's painting and fading run in the first Update, once every building of
    // the map has been made on the map's own first frame.
    void Update() override;

private:
    void PaintOnStart();
    // Makes sure the map keeps a count for every contestant painted here.
    void EnsureCounts();

    Platform::Ref<Buildings::Floor> lastPainted_;
    int nextContestant_ = 0;
    int nextBuilding_ = 0;
    bool started_ = false;
};

} // namespace Gameplay::MapBase
