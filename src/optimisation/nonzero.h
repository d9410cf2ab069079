// An index of the nonzero cells of a matrix, one list per unit.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvane::search {

// For each of n units u, the units z whose value(z, u) is not zero, with
// that value.
class Nonzero {
public:
    using Index = std::ptrdiff_t;
    struct Entry {
        int unit;
        double value;
    };
    Nonzero() = default;
    template <class Value>
    Nonzero(int n, Value&& value) : start_(static_cast<std::size_t>(n) + 1, 0) {
        for (Index u = 0; u < n; ++u) {
            for (Index z = 0; z < n; ++z) {
                const double v = value(z, u);
                if (v != 0) entries_.push_back({static_cast<int>(z), v});
            }
            start_[u + 1] = entries_.size();
        }
    }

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
    std::vector<std::size_t> start_;
    std::vector<Entry> entries_;
};

}  // namespace quorvane::search
