// The timer's minutes-and-seconds text and the lose panel's message label.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Ui.h"
#include "presentation/LosePanel.h"
#include "presentation/TimePanel.h"

#include <gtest/gtest.h>

using namespace Platform;

// Drives the timer and lose panels directly: a test adds the panel and its Text to one object in a
// fresh engine, calls the panel's method and reads the label back. No frame is ticked, so the
// label must change inside the call itself.
TEST(HudPanels, TheTimerShowsMinutesAndTwoDigitSeconds) {
    Engine engine;
    GameObject* o = engine.scene().CreateObject("Timer");
    auto* timer = o->AddComponent<UI::TimePanel>();
    timer->remainingTimeText = o->AddComponent<Text>();
    // Seconds are padded to two digits and minutes are not: 61 is one minute and one second, shown
    // as "1:01", while 600 needs two minute digits and gives "10:00".
    const std::pair<int, const char*> cases[] = {{180, "3:00"}, {179, "2:59"}, {61, "1:01"}, {60, "1:00"},
                                                 {59, "0:59"},  {5, "0:05"},   {0, "0:00"},  {600, "10:00"}};
    for (const auto& [seconds, shown] : cases) {
        timer->ShowTime(seconds);
        EXPECT_EQ(timer->remainingTimeText->text, shown) << seconds;
    }
}

TEST(HudPanels, TheLosePanelSetsItsMessageLabel) {
    Engine engine;
    GameObject* o = engine.scene().CreateObject("LosePanel");
    auto* panel = o->AddComponent<UI::LosePanel>();
    panel->text = o->AddComponent<Text>();
    panel->SetLoseScreenMessage("YOU FINISHED 4th!");
    EXPECT_EQ(panel->text->text, "YOU FINISHED 4th!");
    // No assertion follows the second call. It passes by returning without using the null label.
    panel->text = nullptr;
    panel->SetLoseScreenMessage("no label"); // a panel without its label is left alone
}

TEST(HudPanels, TheLosePanelsSecondLineFollowsTheMarginBehindTheLeader) {
    Engine engine;
    GameObject* o = engine.scene().CreateObject("LosePanel");
    auto* panel = o->AddComponent<UI::LosePanel>();
    panel->marginText = o->AddComponent<Text>();
    // The limits and lines are set here so that the expected texts rest on known values: 4.9 is
    // below 5 and reads "close", while 5.0 already reads "near".
    panel->closeMargin = 5;
    panel->nearMargin = 20;
    panel->closeLine = "close";
    panel->nearLine = "near";
    panel->farLine = "far";
    // The split points belong to the wider margin.
    const std::pair<float, const char*> cases[] = {{0.0f, "close"}, {4.9f, "close"}, {5.0f, "near"},
                                                   {19.9f, "near"}, {20.0f, "far"},  {100.0f, "far"}};
    for (const auto& [behind, line] : cases) {
        panel->ShowMargin(behind);
        EXPECT_EQ(panel->marginText->text, line) << behind;
    }
}
