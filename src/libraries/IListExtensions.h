#pragma once
// Shuffling and filling for any indexable list: std::vector, std::span, std::array, plain arrays,
// anything with a size and operator[].
#include "platform/core/Random.h"

#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace Utilities {

namespace detail {

template <class List> struct ListElement {
    using type = std::remove_cvref_t<decltype(std::declval<List&>()[0])>;
};
// Prefer the list's own value_type: std::vector<bool>'s operator[] hands out a proxy.
template <class List>
requires requires {
    typename List::value_type;
}
struct ListElement<List> {
    using type = std::remove_cv_t<typename List::value_type>;
};

} // namespace detail

template <class List> using ListElementT = typename detail::ListElement<std::remove_cvref_t<List>>::type;

class IListExtensions {
public:
    IListExtensions() = delete;

    // Shuffles in place with the shared random source.
    template <class List> static void Shuffle(List&& list) {
        ShuffleWith(list, [](int minInclusive, int maxExclusive) {
            return Platform::Random::Range(minInclusive, maxExclusive);
        });
    }

    // Shuffles in place with a fresh generator seeded from seed: equal seeds give equal orders.
    template <class List> static void Shuffle(List&& list, int seed) {
        Platform::SeededRandom random(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)));
        ShuffleWith(list, [&random](int minInclusive, int maxExclusive) {
            return random.Next(minInclusive, maxExclusive);
        });
    }

    // A shuffled copy (shared random source); the list itself is left as it is.
    template <class List> static std::vector<ListElementT<List>> Shuffled(const List& list) {
        std::vector<ListElementT<List>> copy = Copy(list);
        Shuffle(copy);
        return copy;
    }

    // A shuffled copy (fresh generator seeded from seed); the list itself is left as it is.
    template <class List> static std::vector<ListElementT<List>> Shuffled(const List& list, int seed) {
        std::vector<ListElementT<List>> copy = Copy(list);
        Shuffle(copy, seed);
        return copy;
    }

    // Sets every element to value.
    template <class List, class Value> static void Populate(List&& list, const Value& value) {
        const int count = Count(list);
        for (int i = 0; i < count; ++i)
            list[i] = value;
    }

private:
    template <class List> static int Count(const List& list) { return static_cast<int>(std::size(list)); }

    template <class List> static std::vector<ListElementT<List>> Copy(const List& list) {
        std::vector<ListElementT<List>> copy;
        const int count = Count(list);
        copy.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            copy.push_back(list[i]);
        return copy;
    }

    // Forward Fisher-Yates: position i takes a uniform pick from positions [i, count).
    // Lists of zero or one element draw nothing.
    template <class List, class Draw> static void ShuffleWith(List& list, Draw&& draw) {
        for (int i = 0; i < Count(list) - 1; ++i) {
            const int j = draw(i, Count(list));
            ListElementT<List> kept = std::move(list[j]);
            list[j] = std::move(list[i]);
            list[i] = std::move(kept);
        }
    }
};

} // namespace Utilities
