#pragma once
// Figures of a small whole number counted once a frame (draw calls, instances): the count of
// frames that had each value, so recording a frame is one increment and never allocates. The
// median follows RunReport::Median (the mean of the two middle values of an even count); values
// of kValues and more share the last slot for the median, while the maximum and mean stay exact.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Platform {

class CountTally {
public:
    static constexpr int kValues = 4096;

    void Add(int value) {
        value = std::max(0, value);
        ++perValue_[static_cast<std::size_t>(std::min(value, kValues - 1))];
        if (frames_ == 0 || value > max_)
            max_ = value;
        sum_ += value;
        ++frames_;
    }
    void Clear() { *this = CountTally{}; }

    long long frames() const { return frames_; }
    int max() const { return max_; }
    double mean() const { return frames_ > 0 ? static_cast<double>(sum_) / static_cast<double>(frames_) : 0; }
    double median() const {
        if (frames_ == 0)
            return 0;
        // 0-based ranks of the middle frames in ascending order.
        const long long upper = frames_ / 2;
        const long long lower = frames_ % 2 == 1 ? upper : upper - 1;
        return (ValueAtRank(lower) + ValueAtRank(upper)) / 2.0;
    }

private:
    int ValueAtRank(long long rank) const {
        long long seen = 0;
        for (int v = 0; v < kValues; ++v) {
            seen += perValue_[static_cast<std::size_t>(v)];
            if (seen > rank)
                return v;
        }
        return kValues - 1;
    }

    std::array<std::uint32_t, kValues> perValue_{};
    long long frames_ = 0;
    long long sum_ = 0;
    int max_ = 0;
};

} // namespace Platform
