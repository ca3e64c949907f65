/*
 * Builds label text from numbers. Fixed prints the value once in scientific form and then rounds
 * and places the point on the digit string, so no binary arithmetic disturbs a tie. OneDecimal
 * only chooses the precision for its type. Clock splits the seconds and passes them through
 * MinutesSeconds to ZeroPadded.
 */
#include "platform/ui/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Platform {

namespace {

// Adds one to a string of decimal digits ("199" -> "200", "99" -> "100").
void IncrementDigits(std::string& digits) {
    // The carry moves left through the nines and stops at the first other digit; the string grows
    // only when every digit was 9.
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

std::string NumberFormat::Fixed(double value, int decimals, int significantDigits) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    if (decimals < 0)
        decimals = 0;
    if (significantDigits < 1)
        significantDigits = 1;
    // Seventeen digits are enough to tell any two doubles apart, and the cap also bounds the text
    // written to buf below.
    if (significantDigits > 17)
        significantDigits = 17;
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    // The value cut to its significant digits: digits d0 d1 ... and exponent e, value = d0.d1... * 10^e.
    std::string digits;
    int exponent = 0;
    if (magnitude != 0.0) {
        char buf[64];
        // This print does the first rounding: 0.35f with 7 digits gives 3.500000e-01, so digits is
        // 3500000 and exponent is -1.
        std::snprintf(buf, sizeof buf, "%.*e", significantDigits - 1, magnitude);
        const char* p = buf;
        // Taking digits only also drops the decimal separator, whichever one the C locale uses.
        for (; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9')
                digits.push_back(*p);
        if (*p == 'e')
            exponent = std::atoi(p + 1);
    } else {
        digits = "0";
    }

    // The digits of round(value * 10^decimals): the first `keep` digits, rounded up when the next
    // one is 5 or more (half away from zero).
    const long long keep = static_cast<long long>(exponent) + 1 + decimals;
    // For 12.35 with one decimal, exponent 1 makes keep 3: the digits give 123, the next digit 5
    // raises it to 124, and the text is 12.4.
    std::string whole;
    if (magnitude == 0.0 || keep < 0) {
        whole = "0";
    } else if (keep == 0) {
        // The first digit lies just after the last place shown: 0.05 with one decimal has exponent
        // -2 and keep 0, and its 5 rounds up to 0.1.
        whole = digits[0] >= '5' ? "1" : "0";
    } else if (keep >= static_cast<long long>(digits.size())) {
        whole = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
    } else {
        whole = digits.substr(0, static_cast<std::size_t>(keep));
        if (digits[static_cast<std::size_t>(keep)] >= '5')
            IncrementDigits(whole);
    }
    // Leading zeros away, then at least one digit before the point.
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
    const bool isZero = whole == "0";
    // Guarantees a digit before the point: "1" with one decimal becomes "01" and then 0.1.
    if (whole.size() < static_cast<std::size_t>(decimals) + 1)
        whole.insert(0, static_cast<std::size_t>(decimals) + 1 - whole.size(), '0');

    std::string out;
    if (negative && !isZero)
        out.push_back('-');
    out.append(whole, 0, whole.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) {
        out.push_back('.');
        out.append(whole, whole.size() - static_cast<std::size_t>(decimals), std::string::npos);
    }
    return out;
}

std::string NumberFormat::OneDecimal(float value) {
    return Fixed(static_cast<double>(value), 1, 7);
}

std::string NumberFormat::OneDecimal(double value) {
    return Fixed(value, 1, 15);
}

std::string NumberFormat::Integer(long long value) {
    return std::to_string(value);
}

std::string NumberFormat::ZeroPadded(long long value, int minDigits) {
    // Magnitude through unsigned arithmetic, so the most negative value has one too.
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    if (minDigits > 0 && digits.size() < static_cast<std::size_t>(minDigits))
        digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string NumberFormat::MinutesSeconds(long long minutes, long long seconds) {
    return ZeroPadded(minutes, 1) + ":" + ZeroPadded(seconds, 2);
}

std::string NumberFormat::Clock(int totalSeconds) {
    const long long minutes = static_cast<long long>(std::floor(static_cast<float>(totalSeconds) / 60.0f));
    // The seconds are what the whole minutes leave over: 125 gives 2 minutes and 125 - 120 = 5,
    // which reads 2:05.
    const long long seconds = static_cast<long long>(totalSeconds) - minutes * 60;
    return MinutesSeconds(minutes, seconds);
}

} // namespace Platform
