/*
 * Publishes the scene's template registry and holds the checks of its scene data. CheckTemplates
 * is registered on the registry itself and refuses a template that lacks its component;
 * CheckProvides is called from the checks of components that copy a template, as Building does for
 * its flag, and refuses a missing one.
 */
#include "libraries/PrefabLibrary.h"

#include "ammo/PaintAmmo.h"
#include "ammo/PaintBullet.h"
#include "map/Flag.h"
#include "map/FloorAnimation.h"
#include "platform/core/FieldCodec.h"
#include "presentation/ContestantRank.h"
#include "ragdolls/FollowerRagdoll.h"

#include <string>

namespace Libraries {

void PrefabLibrary::Awake() {
    instance = this;
}

namespace {
// An unset template passes, because only its users know whether they need it; CheckProvides covers
// that case. neededName is only for the message and must be kept matching Needed by hand.
template <class Needed>
bool Carries(const PrefabLibrary& library, const Platform::Ref<Platform::GameObject>& prefab,
             const char* field, const char* neededName, Platform::DataCheck& check) {
    if (!prefab || prefab->GetComponent<Needed>())
        return true;
    return check.Fail(library, field,
                      std::string("expected a template with a ") + neededName + ", got \"" + prefab->name +
                          "\" without one");
}
} // namespace

// The && chain stops at the first template that fails, so later ones are not reported in the same
// run.
bool PrefabLibrary::CheckTemplates(const PrefabLibrary& library, Platform::DataCheck& check) {
    return Carries<Gameplay::Shooting::PaintAmmo>(library, library.paintAmmoPrefab, "paintAmmoPrefab",
                                                  "Gameplay::Shooting::PaintAmmo", check) &&
           Carries<Gameplay::Shooting::PaintBullet>(library, library.bullet, "bullet",
                                                    "Gameplay::Shooting::PaintBullet", check) &&
           Carries<UI::Leaderboard::ContestantRank>(library, library.contestantRank, "contestantRank",
                                                    "UI::Leaderboard::ContestantRank", check);
}

bool PrefabLibrary::CheckProvides(const Platform::Component& user, bool (*isSet)(const PrefabLibrary&),
                                  const char* field, Platform::DataCheck& check) {
    // Looked up through the check, not through instance, which stays unset until Awake runs.
    const PrefabLibrary* library = check.Find<PrefabLibrary>();
    // With no registry the fault is put on the user; with an empty field, further down, on the
    // registry, where the data has to change.
    if (!library)
        return check.Fail(user, "",
                          std::string("expected a Libraries::PrefabLibrary in the scene for its \"") + field +
                              "\" template, got none");
    if (!isSet(*library))
        return check.Fail(*library, field,
                          std::string("expected a template (") + user.type()->name() +
                              " copies it), got null");
    return true;
}

} // namespace Libraries

TT_COMPONENT(Libraries::PrefabLibrary) {
    using Libraries::PrefabLibrary;
    type.Field("paintAmmoPrefab", &PrefabLibrary::paintAmmoPrefab);
    type.Field("bullet", &PrefabLibrary::bullet);
    type.Field("floorCaptureAnimation", &PrefabLibrary::floorCaptureAnimation);
    type.Field("contestantRank", &PrefabLibrary::contestantRank);
    type.Field("followerRagdoll", &PrefabLibrary::followerRagdoll);
    type.Field("bulletExp", &PrefabLibrary::bulletExp);
    type.Field("flag", &PrefabLibrary::flag);
    type.Check(&PrefabLibrary::CheckTemplates);
}
