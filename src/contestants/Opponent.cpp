#include "contestants/Opponent.h"

#include "contestants/AmmoDistributor.h"
#include "control/FollowersMotor.h"
#include "control/OpponentMotor.h"
#include "libraries/PlayerNameLibrary.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Random.h"
#include "ragdolls/FollowerRagdoll.h"

namespace Gameplay::ContestantBase {

void Opponent::Awake() {
    contestantNickname_ = GetRandomName();
}

void Opponent::Activate() {
    if (opponentMotor)
        opponentMotor->SetEnabled(true);
}

std::string Opponent::GetRandomName() {
    const std::vector<std::string>& names = Libraries::PlayerNameLibrary::testNicks();
    // An empty list has no entry to give.
    if (names.empty())
        return {};
    return names[static_cast<std::size_t>(Platform::Random::Range(0, static_cast<int>(names.size())))];
}

} // namespace Gameplay::ContestantBase

TT_COMPONENT(Gameplay::ContestantBase::Opponent) {
    using Gameplay::ContestantBase::Opponent;
    Opponent::DeclareFields(type);
    // Opponents draw their nicknames when created: the lists must be readable first.
    // The files are the same for every opponent: the scene's first opponent checks them.
    type.Check([](const Opponent& self, Platform::DataCheck& check) {
        if (const Opponent* first = check.Find<Opponent>(); first && first != &self)
            return true;
        std::string file, pointer, what;
        return Libraries::PlayerNameLibrary::CheckListFiles(file, pointer, what) ||
               check.FailInFile(file, pointer, what);
    });
    type.Field("opponentMotor", &Opponent::opponentMotor);
}
