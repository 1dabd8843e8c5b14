#include "Platform/MainQueue.h"
#include "System/Alerts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tovik::Alerts;

// Headless there is nobody to ask: the cancel button answers, unless the
// script chose the next answer; the answer comes on the main queue.
TEST(AlertsTest, HeadlessAlertsAnswerWithTheCancelButtonOrTheScriptedOne) {
    Tovik::MainQueue queue;
    Alerts alerts(&queue);
    struct Case {
        const char* name;
        int scripted;  // -1: none
        int cancel;
        int answer;
    } cases[] = {
        {"cancel button", -1, 1, 1},
        {"scripted", 0, 1, 0},
        {"scripted out of range", 5, 1, 1},
        {"cancel out of range", -1, 9, 2},
    };
    for (const Case& c : cases) {
        if (c.scripted >= 0) alerts.setNextAnswer(c.scripted);
        std::vector<int> answers;
        alerts.show({"Title", "Body", {"Yes", "Maybe", "No"}, c.cancel}, [&answers](int button) { answers.push_back(button); });
        EXPECT_TRUE(answers.empty()) << c.name;
        queue.pump();
        EXPECT_EQ(answers, std::vector<int>{c.answer}) << c.name;
        EXPECT_EQ(alerts.recorded().back().answer, c.answer) << c.name;
        EXPECT_EQ(alerts.recorded().back().alert.title, "Title") << c.name;
    }
    // A scripted answer is for one alert only.
    std::vector<int> answers;
    alerts.show({"Again", "", {"OK", "Cancel"}, 1}, [&answers](int button) { answers.push_back(button); });
    queue.pump();
    EXPECT_EQ(answers, std::vector<int>{1});
    EXPECT_EQ(alerts.recorded().size(), 5u);
}

}  // namespace
