// Per-frame counts kept as a tally of values: the same median as the run report's samples.
#include "platform/core/CountTally.h"
#include "platform/core/RunReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

using Platform::CountTally;

TEST(CountTally, FiguresMatchThoseOfTheSameSamplesKeptWhole) {
    const std::vector<std::vector<int>> cases = {
        {},
        {7},
        {3, 1},
        {0, 0, 5},
        {12, 9, 9, 40, 9, 11},
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 90}, // one busy frame moves the maximum, not the median
        {-3, 4},                         // a negative count is taken as none
    };
    for (const std::vector<int>& values : cases) {
        CountTally t;
        std::vector<double> whole;
        for (int v : values) {
            t.Add(v);
            // The reference samples follow the tally's rule for negative counts: {-3, 4} is kept
            // as 0 and 4, which gives a mean of 2 and a maximum of 4.
            whole.push_back(std::max(0, v));
        }
        const double sum = std::accumulate(whole.begin(), whole.end(), 0.0);
        EXPECT_EQ(t.frames(), static_cast<long long>(values.size()));
        EXPECT_DOUBLE_EQ(t.median(), Platform::RunReport::Median(whole)) << values.size();
        // For the empty case max_element returns end(), which must not be dereferenced, so 0 is
        // expected directly; the mean below likewise avoids dividing by zero.
        EXPECT_EQ(t.max(),
                  whole.empty() ? 0 : static_cast<int>(*std::max_element(whole.begin(), whole.end())));
        EXPECT_DOUBLE_EQ(t.mean(), whole.empty() ? 0 : sum / static_cast<double>(whole.size()));
    }
}

TEST(CountTally, ValuesBeyondItsSlotsKeepAnExactMaximumAndMean) {
    CountTally t;
    // Two of the three values lie beyond the slots, and the middle one, kValues + 500, would be
    // the true median. The tally reports kValues - 1 for it, while maximum and mean still use the
    // full values.
    for (int v : {10, CountTally::kValues + 500, CountTally::kValues * 3})
        t.Add(v);
    EXPECT_EQ(t.max(), CountTally::kValues * 3);
    EXPECT_DOUBLE_EQ(t.mean(), (10.0 + CountTally::kValues + 500 + CountTally::kValues * 3) / 3.0);
    EXPECT_DOUBLE_EQ(t.median(), CountTally::kValues - 1) << "the median of large values saturates";
    t.Clear();
    EXPECT_EQ(t.frames(), 0);
    EXPECT_EQ(t.max(), 0);
}
