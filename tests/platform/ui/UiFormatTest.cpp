// The number formats of the displays: "0.0" (score texts) and "{0:0}:{1:00}" (the timer).
#include "platform/ui/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Platform::NumberFormat;

// A float is first taken to seven significant decimal digits and then rounded to one decimal,
// halves away from zero. 0.35f is stored as about 0.34999999, becomes 0.3500000 and so gives 0.4,
// whereas 0.0499f stays below the half and gives 0.0. Rounding the stored value directly would
// fail the first of these.
TEST(UiFormat, OneDecimalOfAFloat) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {0.0f, "0.0"},
        {12.5f, "12.5"},         // one floor in eight
        {100.0f / 3.0f, "33.3"}, // one floor in three
        {100.0f, "100.0"},
        {87.5f, "87.5"},
        {0.25f, "0.3"}, // an exact half rounds away from zero
        {2.25f, "2.3"},
        {0.35f, "0.4"}, // stored just under the half, but its seven digits are 0.3500000
        {0.05f, "0.1"},
        {0.0499f, "0.0"},
        {2.45f, "2.5"},
        {99.95f, "100.0"}, // carries into a new digit
        {9.96f, "10.0"},
        {99.94f, "99.9"},
        {1e-8f, "0.0"},
        {123456.7f, "123456.7"},
        {1234567.8f, "1234568.0"}, // seven significant digits
        {-12.34f, "-12.3"},
        {-0.05f, "-0.1"},
        {-0.04f, "0.0"}, // no negative zero
        {-0.0f, "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::OneDecimal(c.value), c.expected) << c.value;
}

// Doubles follow the same two steps with fifteen digits: 0.15 is stored slightly low, comes back
// as 0.150000000000000 and gives 0.2. Large values are written out in full, without an exponent.
TEST(UiFormat, OneDecimalOfADouble) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.35, "0.4"},
        {0.15, "0.2"},
        {0.049999999999999996, "0.1"}, // fifteen digits:
                                       // 0.0500000000000000
        {0.0499999, "0.0"},
        {12.5, "12.5"},
        {1e20, "100000000000000000000.0"},
        {-2.25, "-2.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::OneDecimal(c.value), c.expected) << c.value;
}

TEST(UiFormat, OneDecimalOfValuesThatAreNotNumbers) {
    EXPECT_EQ(NumberFormat::OneDecimal(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(NumberFormat::OneDecimal(std::numeric_limits<float>::infinity()), "Infinity");
    EXPECT_EQ(NumberFormat::OneDecimal(-std::numeric_limits<double>::infinity()), "-Infinity");
}

// Minutes are not turned into hours. For -1 the minutes round down to -1, which leaves -1 + 60 =
// 59 seconds.
TEST(UiFormat, ClockOfWholeSeconds) {
    const struct {
        int seconds;
        const char* expected;
    } cases[] = {
        {180, "3:00"}, {179, "2:59"},  {61, "1:01"},    {60, "1:00"},     {59, "0:59"},  {5, "0:05"},
        {0, "0:00"},   {600, "10:00"}, {3599, "59:59"}, {6000, "100:00"}, {-1, "-1:59"}, // minutes are
                                                                                         // rounded down
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::Clock(c.seconds), c.expected) << c.seconds;
}

// The two numbers are formatted as given, with no carry from seconds to minutes. Two digits is a
// minimum width, and the zeros go after the sign.
TEST(UiFormat, MinutesAndSecondsFormat) {
    const struct {
        long long minutes, seconds;
        const char* expected;
    } cases[] = {
        {3, 0, "3:00"}, {0, 7, "0:07"}, {12, 34, "12:34"}, {0, 123, "0:123"}, {-2, -5, "-2:-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::MinutesSeconds(c.minutes, c.seconds), c.expected);
    // The smallest long long has no positive counterpart, so its digits cannot be had by simply
    // negating it.
    EXPECT_EQ(NumberFormat::ZeroPadded(std::numeric_limits<long long>::min(), 2), "-9223372036854775808");
    EXPECT_EQ(NumberFormat::Integer(120), "120");
}
