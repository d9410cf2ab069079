// The cells of each distinct value (level) of every row into every column
// cluster and of every column from every row cluster of a two-mode
// partition and, with blocks, of every block, maintained through trials
// within one side (see two_mode_sums.h): the largest value of a line, and
// the sorted values of a block, come from them. Zero is a level, as in the
// one-mode frame whose blocks between units of one side hold zeros.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "optimisation/level_counts.h"
#include "optimisation/two_mode_sums.h"

namespace quorvane::search {

class TwoModeLevels {
public:
    using Index = std::ptrdiff_t;

    // M: nr x nc values of at most LevelCounts::maxLevels levels with zero.
    TwoModeLevels(const double* M, int nr, int nc, int kr, int kc, bool blocks)
        : nr_(nr), nc_(nc), kr_(kr), kc_(kc),
          values_(LevelCounts::levels(M, static_cast<Index>(nr) * nc, true)),
          V_(static_cast<int>(values_.size())), level_(static_cast<std::size_t>(nr) * nc),
          rows_(static_cast<std::size_t>(nr) * kc * V_),
          cols_(static_cast<std::size_t>(nc) * kr * V_), blocks_(blocks) {
        for (Index c = 0; c < static_cast<Index>(level_.size()); ++c)
            level_[c] = static_cast<std::uint8_t>(
                std::lower_bound(values_.begin(), values_.end(), M[c]) - values_.begin());
        if (blocks_) {
            counts_.resize(static_cast<std::size_t>(kr) * kc * V_);
            changed_.resize(2 * static_cast<std::size_t>(std::max(kr, kc)) * V_);
        }
    }

    void rebuild(const int* rowCluster, const int* colCluster) {
        std::fill(rows_.begin(), rows_.end(), 0);
        std::fill(cols_.begin(), cols_.end(), 0);
        for (Index y = 0; y < nc_; ++y)
            for (Index x = 0; x < nr_; ++x) {
                const int l = level(x, y);
                ++rows_[(x * kc_ + colCluster[y]) * V_ + l];
                ++cols_[(y * kr_ + rowCluster[x]) * V_ + l];
            }
        if (blocks_) {
            std::fill(counts_.begin(), counts_.end(), 0);
            for (Index x = 0; x < nr_; ++x)
                for (int i = 0; i < kc_; ++i) {
                    int* count = &counts_[(rowCluster[x] * kc_ + i) * V_];
                    const int* row = &rows_[(x * kc_ + i) * V_];
                    for (int l = 0; l < V_; ++l) count[l] += row[l];
                }
        }
        trial_.count = 0;
    }

    // The block counts of the trial's two clusters with the trial applied:
    // the lines of the units moved carry their cells between them.
    void trial(const SideTrial& t) {
        trial_ = t;
        if (!blocks_) return;
        const bool rows = t.side == Side::rows;
        const int other = rows ? kc_ : kr_;
        int* intoA = changed_.data();
        int* intoB = intoA + static_cast<Index>(other) * V_;
        for (int o = 0; o < other; ++o) {
            const int* a = block(rows, t.a, o);
            const int* b = block(rows, t.b, o);
            const int* leaving = line(rows, t.unit[0], o);
            const int* entering = t.count == 2 ? line(rows, t.unit[1], o) : nullptr;
            for (int l = 0; l < V_; ++l) {
                const int gain = (entering ? entering[l] : 0) - leaving[l];
                intoA[o * V_ + l] = a[l] + gain;
                intoB[o * V_ + l] = b[l] - gain;
            }
        }
    }

    void accept() {
        const SideTrial& t = trial_;
        const bool rows = t.side == Side::rows;
        if (blocks_) {
            const int other = rows ? kc_ : kr_;
            for (int o = 0; o < other; ++o) {
                std::copy_n(&changed_[o * V_], V_, block(rows, t.a, o));
                std::copy_n(&changed_[(other + o) * V_], V_, block(rows, t.b, o));
            }
        }
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            const int from = p == 0 ? t.a : t.b, to = p == 0 ? t.b : t.a;
            if (rows) {
                for (Index y = 0; y < nc_; ++y) {
                    const int l = level(u, y);
                    --cols_[(y * kr_ + from) * V_ + l];
                    ++cols_[(y * kr_ + to) * V_ + l];
                }
            } else {
                for (Index x = 0; x < nr_; ++x) {
                    const int l = level(x, u);
                    --rows_[(x * kc_ + from) * V_ + l];
                    ++rows_[(x * kc_ + to) * V_ + l];
                }
            }
        }
        trial_.count = 0;
    }

    // The level of the largest value of row x into column cluster i, and
    // of column y from row cluster j, with the last trial applied; -1 for
    // no cells.
    int rowMaxLevel(Index x, int i) const {
        const bool moves = trial_.count > 0 && trial_.side == Side::cols;
        return largest(&rows_[(x * kc_ + i) * V_], moves, i,
                       [&](Index y) { return level(x, y); });
    }
    int colMaxLevel(Index y, int j) const {
        const bool moves = trial_.count > 0 && trial_.side == Side::rows;
        return largest(&cols_[(y * kr_ + j) * V_], moves, j,
                       [&](Index x) { return level(x, y); });
    }

    // The cells of each level of block (j, i), with the last trial applied.
    const int* blockCounts(int j, int i) const {
        if (trial_.count > 0) {
            const bool rows = trial_.side == Side::rows;
            const int other = rows ? kc_ : kr_;
            const int mine = rows ? j : i, o = rows ? i : j;
            if (mine == trial_.a) return &changed_[o * V_];
            if (mine == trial_.b) return &changed_[(other + o) * V_];
        }
        return &counts_[(static_cast<Index>(j) * kc_ + i) * V_];
    }

    int levelCount() const { return V_; }
    // The value of a level; -infinity for -1, the maximum of no values.
    double value(int level) const {
        return level < 0 ? -std::numeric_limits<double>::infinity() : values_[level];
    }

    // The current cells of level l of row x into column cluster i, and of
    // column y from row cluster j.
    int rowCount(Index x, int i, int l) const { return rows_[(x * kc_ + i) * V_ + l]; }
    int colCount(Index y, int j, int l) const { return cols_[(y * kr_ + j) * V_ + l]; }

    // The level of the cell in row x and column y.
    int level(Index x, Index y) const { return level_[y * nr_ + x]; }

private:
    // The counts of unit u's line into cluster o of the other side.
    const int* line(bool rows, Index u, int o) const {
        return rows ? &rows_[(u * kc_ + o) * V_] : &cols_[(u * kr_ + o) * V_];
    }
    // The counts of the block of cluster c of the trial's side and cluster
    // o of the other.
    int* block(bool rows, int c, int o) {
        return &counts_[(rows ? static_cast<Index>(c) * kc_ + o : static_cast<Index>(o) * kc_ + c) *
                        V_];
    }

    // The highest level whose count is positive, with the cells that the
    // trial's units bring into or take out of cluster c where it moves
    // them (levelOf(unit) is the level of the line's cell in that unit).
    template <class LevelOf>
    int largest(const int* count, bool moves, int c, LevelOf&& levelOf) const {
        int gained[2], lost[2], nGained = 0, nLost = 0;
        for (int p = 0; moves && p < trial_.count; ++p) {
            const int from = p == 0 ? trial_.a : trial_.b, to = p == 0 ? trial_.b : trial_.a;
            if (to == c) gained[nGained++] = levelOf(trial_.unit[p]);
            if (from == c) lost[nLost++] = levelOf(trial_.unit[p]);
        }
        return LevelCounts::largest(count, V_, gained, nGained, lost, nLost);
    }

    Index nr_, nc_;
    int kr_, kc_;
    std::vector<double> values_;  // ascending
    int V_;
    std::vector<std::uint8_t> level_;  // of every cell, column-major
    std::vector<int> rows_;            // nr x kc x levels
    std::vector<int> cols_;            // nc x kr x levels
    bool blocks_;
    std::vector<int> counts_;   // kr x kc x levels
    std::vector<int> changed_;  // the trial's blocks into a, then into b
    SideTrial trial_{Side::rows, 0, {-1, -1}, -1, -1};
};

}  // namespace quorvane::search
