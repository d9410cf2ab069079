// An index of the nonzero cells of a matrix, one list per unit.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvane::search {

// For each of n units u, the units z whose value(z, u) is not zero, with
// that value; of a two-mode matrix, for each of `lines` lines u the
// positions z (of `length`) along it.
class Nonzero {
public:
    using Index = std::ptrdiff_t;
    struct Entry {
        int unit;
        double value;
    };
    Nonzero() = default;
    template <class Value>
    Nonzero(int n, Value&& value) : Nonzero(n, n, value, false) {}
    // Counted first, so that the index takes no more memory than it holds.
    template <class Value>
    Nonzero(int lines, int length, Value&& value) : Nonzero(lines, length, value, true) {}

    struct Range {
        const Entry* first;
        const Entry* last;
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
        const Entry* begin() const { return first; }
        const Entry* end() const { return last; }
    };
    Range of(Index u) const {
        return {entries_.data() + start_[u], entries_.data() + start_[u + 1]};
    }
    bool indexed() const { return !start_.empty(); }

private:
    template <class Value>
    Nonzero(int lines, int length, Value& value, bool counted)
        : start_(static_cast<std::size_t>(lines) + 1, 0) {
        if (counted) {
            std::size_t count = 0;
            for (Index u = 0; u < lines; ++u)
                for (Index z = 0; z < length; ++z) count += value(z, u) != 0;
            entries_.reserve(count);
        }
        for (Index u = 0; u < lines; ++u) {
            for (Index z = 0; z < length; ++z) {
                const double v = value(z, u);
                if (v != 0) entries_.push_back({static_cast<int>(z), v});
            }
            start_[u + 1] = entries_.size();
        }
    }

    std::vector<std::size_t> start_;
    std::vector<Entry> entries_;
};

}  // namespace quorvane::search
