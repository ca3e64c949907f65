/*
 * Fills one leaderboard row from values pushed in by its owner. Prepare comes first and sets
 * identity and colour, then UpdateScore and SetRank refresh the row as shares change. The stored
 * score drives both the percentage text and the bar's inset.
 */
#include "presentation/ContestantRank.h"

#include "libraries/ColorLibrary.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/RgbaF.h"
#include "platform/ui/NumberFormat.h"

#include <algorithm>

namespace UI::Leaderboard {

void ContestantRank::Prepare(int contestantIndex, const std::string& name) {
    contestantIndex_ = contestantIndex;
    contestantName = name;
    // Only the stored value is reset; the score text and the bar keep their look until UpdateScore
    // runs.
    score_ = 0.0f;
    if (nameText)
        nameText->text = contestantName;
    const Libraries::ColorLibrary* colors = Libraries::ColorLibrary::instance.Get();
    // A contestant without an entry in the colour table keeps the template's colours.
    if (!colors || contestantIndex < 0 ||
        static_cast<std::size_t>(contestantIndex) > colors->opponentColorData.size())
        return;
    const Platform::RgbaF color =
        Platform::RgbaF::From(colors->GetColorDataByContestantIndex(contestantIndex).ragdollColor);
    if (nameText)
        nameText->color = color;
    if (scoreText)
        scoreText->color = color;
    // The bar is drawn in the same colour, so every row reads as its contestant's at a glance.
    if (rect)
        if (Platform::Image* bar = rect->gameObject().GetComponent<Platform::Image>())
            bar->color = color;
}

void ContestantRank::UpdateScore(float score) {
    score_ = score;
    if (scoreText)
        scoreText->text = Platform::NumberFormat::OneDecimal(score_) + "%";
    // Reads score_, so it has to come after the assignment above.
    AdjustLength();
}

void ContestantRank::SetRank(int newRank) {
    rank = newRank;
    transform().SetSiblingIndex(rank);
}

float ContestantRank::InsetFor(float score) {
    // A share of 12 gives 150 - 60 = 90. From 30 percent on the result is 0, so the bar stops
    // growing there while the text still counts up.
    return std::clamp(maxBarInset - barInsetPerPercent * score, 0.0f, maxBarInset);
}

void ContestantRank::AdjustLength() {
    if (rect)
        rect->offsetMin.x = InsetFor(score_);
}

} // namespace UI::Leaderboard

TT_COMPONENT(UI::Leaderboard::ContestantRank) {
    using UI::Leaderboard::ContestantRank;
    type.Field("rect", &ContestantRank::rect);
    type.Field("nameText", &ContestantRank::nameText);
    type.Field("scoreText", &ContestantRank::scoreText);
}
