// The timer's minutes-and-seconds text and the lose panel's message label.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Ui.h"
#include "presentation/LosePanel.h"
#include "presentation/TimePanel.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(HudPanels, TheTimerShowsMinutesAndTwoDigitSeconds) {
    Engine engine;
    GameObject* o = engine.scene().CreateObject("Timer");
    auto* timer = o->AddComponent<UI::TimePanel>();
    timer->remainingTimeText = o->AddComponent<Text>();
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
    panel->text = nullptr;
    panel->SetLoseScreenMessage("no label"); // a panel without its label is left alone
}
