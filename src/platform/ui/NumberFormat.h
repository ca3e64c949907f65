#pragma once
// Number formatting for labels, matching the formats the game's displays use:
//   "0.0"           one digit after the decimal point (score texts such as "12.5");
//   "{0:0}:{1:00}"  minutes with no leading zero, a colon, seconds as at least two digits
//                   (the match timer, "3:00", "0:59").
// One decimal: the value is first cut to its significant digits (7 for a float, 15 for a
// double) and the result is then rounded half away from zero on those decimal digits, so
// 0.25f reads "0.3" and 0.35f (stored as 0.3499999940...) also reads "0.4". A negative value
// that rounds to zero reads "0.0" (never "-0.0"). The decimal separator is always ".".
#include <string>

namespace Platform {

class NumberFormat {
public:
    // Format "0.0".
    static std::string OneDecimal(float value);
    static std::string OneDecimal(double value);
    // Format "{0:0}:{1:00}" of two whole numbers.
    static std::string MinutesSeconds(long long minutes, long long seconds);
    // A whole number of seconds as a timer text: minutes = floor(seconds / 60) computed in single
    // precision, the rest are the seconds; 180 reads "3:00", 61 "1:01", 0 "0:00".
    static std::string Clock(int totalSeconds);
    // A plain decimal integer ("0", "7", "-12").
    static std::string Integer(long long value);
    // At least `minDigits` digits, zero-padded after the sign ("05", "-05", "123").
    static std::string ZeroPadded(long long value, int minDigits);
    // Rounds to `decimals` places after cutting to `significantDigits` digits (see above).
    static std::string Fixed(double value, int decimals, int significantDigits);
};

} // namespace Platform
