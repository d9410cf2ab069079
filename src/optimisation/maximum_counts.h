// For every block, how many of its rows have their largest value at each
// level, and how many of its columns, maintained over the line counts of a
// LevelCounts through the moves and exchanges of a search: the regular
// types measured from the maxima of their lines take them per level instead
// of line by line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "optimisation/level_counts.h"
#include "optimisation/problem.h"

namespace quorvane::search {

class MaximumCounts {
public:
    using Index = std::ptrdiff_t;

    MaximumCounts(const LevelCounts& levels, int n, int k)
        : levels_(levels), n_(n), k_(k), slots_(levels.levelCount() + 1),
          size_(k), rowMax_(static_cast<std::size_t>(n) * k),
          colMax_(static_cast<std::size_t>(n) * k), rows_(perBlocks()),
          cols_(perBlocks()), trialRows_(perBlocks()), trialCols_(perBlocks()),
          above_(n), aboveInRow_(n) {
        // Of every unit u the rows z whose cell (z, u) is above the lowest
        // level, and the columns y whose cell (u, y) is.
        for (int u = 0; u < n; ++u) {
            const std::uint8_t* column = levels.columnLevels(u);
            const std::uint8_t* row = levels.rowLevels(u);
            for (int z = 0; z < n; ++z) {
                if (column[z] > 0) above_[u].push_back(z);
                if (row[z] > 0) aboveInRow_[u].push_back(z);
            }
        }
    }

    // After levels.rebuild(cluster).
    void rebuild(const int* cluster) {
        std::fill(size_.begin(), size_.end(), 0);
        for (Index z = 0; z < n_; ++z)
            if (cluster[z] >= 0) ++size_[cluster[z]];
        for (Index z = 0; z < n_; ++z)
            for (int i = 0; i < k_; ++i) refresh(z, i);
        count(cluster);
        forget();
    }

    // The counts of the blocks in the rows and columns of the trial's two
    // clusters with the trial applied, unless the trial empties a cluster
    // or fills an empty one (then ready() is false). Only lines with a cell
    // above the lowest level in a trial unit can change their maximum in
    // the trial's clusters: the cells they lose or gain at the lowest level
    // change nothing while both clusters keep a unit.
    void trial(const Trial& t, const int* trialCluster) {
        a_ = t.from[0];
        b_ = t.to[0];
        ready_ = t.count == 2 || (size_[a_] > 1 && size_[b_] > 0);
        if (!ready_) return;
        forEachChangedBlock(a_, b_, k_, [&](int j, int i) {
            std::copy_n(&rows_[at(j, i)], slots_, &trialRows_[at(j, i)]);
            std::copy_n(&cols_[at(j, i)], slots_, &trialCols_[at(j, i)]);
        });
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            for (int i = 0; i < k_; ++i) {
                const bool moved = i == a_ || i == b_;
                const int row = moved ? levels_.rowMaxLevel(u, i, t) : rowMax_[u * k_ + i];
                const int col = moved ? levels_.colMaxLevel(u, i, t) : colMax_[u * k_ + i];
                --trialRows_[at(t.from[p], i) + 1 + rowMax_[u * k_ + i]];
                ++trialRows_[at(t.to[p], i) + 1 + row];
                --trialCols_[at(i, t.from[p]) + 1 + colMax_[u * k_ + i]];
                ++trialCols_[at(i, t.to[p]) + 1 + col];
            }
        }
        // Rows z meet the trial's units in the cells (z, u) of their
        // columns, columns y in the cells (u, y) of their rows.
        const auto columnOf = [&](int p) {
            return p < t.count ? levels_.columnLevels(t.unit[p]) : nullptr;
        };
        const auto rowOf = [&](int p) {
            return p < t.count ? levels_.rowLevels(t.unit[p]) : nullptr;
        };
        otherLines(t, trialCluster, above_, columnOf(0), columnOf(1), levels_.rowCounts(),
                   rowMax_, trialRows_, false,
                   [&](Index z, int i) { return levels_.rowMaxLevel(z, i, t); });
        otherLines(t, trialCluster, aboveInRow_, rowOf(0), rowOf(1), levels_.colCounts(),
                   colMax_, trialCols_, true,
                   [&](Index y, int j) { return levels_.colMaxLevel(y, j, t); });
    }

    // After levels.accept(t); cluster holds the partition after it.
    void accept(const Trial& t, const int* cluster) {
        for (int p = 0; p < t.count; ++p) {
            --size_[t.from[p]];
            ++size_[t.to[p]];
            for (int i = 0; i < k_; ++i) refresh(t.unit[p], i);
        }
        for (Index z = 0; z < n_; ++z) {
            refresh(z, t.from[0]);
            refresh(z, t.to[0]);
        }
        count(cluster);
        forget();
    }

    // Whether the counts hold the last trial (or no trial is applied).
    bool ready() const { return ready_; }
    // Of block (j, i) with the last trial applied: the rows (columns)
    // whose maximum is at each level.
    const int* rowCounts(int j, int i) const {
        return &(changed(j, i) ? trialRows_ : rows_)[at(j, i) + 1];
    }
    const int* colCounts(int j, int i) const {
        return &(changed(j, i) ? trialCols_ : cols_)[at(j, i) + 1];
    }

private:
    std::size_t perBlocks() const { return static_cast<std::size_t>(k_) * k_ * slots_; }
    // The slots of a block: one per level, after one for the maximum of
    // no cells (level -1).
    Index at(int j, int i) const { return (static_cast<Index>(j) * k_ + i) * slots_; }
    bool changed(int j, int i) const {
        return j == a_ || j == b_ || i == a_ || i == b_;
    }
    void forget() {
        a_ = b_ = -1;
        ready_ = true;
    }
    void refresh(Index z, int i) {
        const Trial none{0, {-1, -1}, {-1, -1}, {-1, -1}};
        rowMax_[z * k_ + i] = levels_.rowMaxLevel(z, i, none);
        colMax_[z * k_ + i] = levels_.colMaxLevel(z, i, none);
    }
    void count(const int* cluster) {
        std::fill(rows_.begin(), rows_.end(), 0);
        std::fill(cols_.begin(), cols_.end(), 0);
        for (Index z = 0; z < n_; ++z) {
            const int c = cluster[z];
            if (c < 0) continue;
            for (int i = 0; i < k_; ++i) {
                ++rows_[at(c, i) + 1 + rowMax_[z * k_ + i]];
                ++cols_[at(i, c) + 1 + colMax_[z * k_ + i]];
            }
        }
    }

    // The lines z other than the trial's listed with a trial unit, each
    // once (those of the second unit unless listed with the first): where
    // the maximum into a or b changes, the line moves to the slot of its
    // new maximum. A cell gained above the maximum is the new maximum;
    // otherwise the maximum stays while a cell of its level is left, and
    // is only then looked for below. ofU and ofV (null for a move) give the
    // levels of the lines' cells in the trial's units u (from a to b) and
    // v (from b to a), lineCounts the lines' cells per level, current their
    // maxima; the blocks of lines of cluster c into i are (c, i), or (i, c)
    // for columns.
    template <class TrialMax>
    void otherLines(const Trial& t, const int* trialCluster,
                    const std::vector<std::vector<int>>& listed, const std::uint8_t* ofU,
                    const std::uint8_t* ofV, const int* lineCounts,
                    const std::vector<int>& current, std::vector<int>& counts,
                    bool columns, TrialMax&& trialMax) {
        const Index u = t.unit[0], v = t.count == 2 ? t.unit[1] : -1;
        const Index k = k_, V = slots_ - 1;
        const int* maxima = current.data();
        int* count = counts.data();
        const auto line = [&](Index z) {
            const int c = trialCluster[z];
            if (c < 0 || z == u || z == v) return;
            const int fromU = ofU[z], fromV = ofV ? ofV[z] : -1;
            // Into a the line loses fromU and gains fromV, into b the other
            // way round.
            for (int side = 0; side < 2; ++side) {
                const int i = side == 0 ? a_ : b_;
                const int lost = side == 0 ? fromU : fromV;
                const int gained = side == 0 ? fromV : fromU;
                const int before = maxima[z * k + i];
                int after = gained > before ? gained : before;
                if (lost == before && gained < before &&
                    lineCounts[(z * k + i) * V + before] == 1)
                    after = trialMax(z, i);
                int* slot = count + (columns ? at(i, c) : at(c, i)) + 1;
                --slot[before];
                ++slot[after];
            }
        };
        for (const int z : listed[u]) line(z);
        if (v < 0) return;
        for (const int z : listed[v])
            if (ofU[z] == 0) line(z);
    }

    const LevelCounts& levels_;
    int n_, k_;
    int slots_;  // levels + 1
    std::vector<int> size_;  // of every cluster
    // rowMax_[z * k + i]: the level of the largest value of row z into
    // cluster i (-1: none); colMax_ of column z from cluster i.
    std::vector<int> rowMax_, colMax_;
    // Of every block: its rows (columns) per level of their maximum,
    // current and with the last trial applied.
    std::vector<int> rows_, cols_, trialRows_, trialCols_;
    std::vector<std::vector<int>> above_, aboveInRow_;
    int a_ = -1, b_ = -1;
    bool ready_ = true;
};

}  // namespace quorvane::search
