// For every block, how many of its rows have their largest value at each
// level, and how many of its columns, maintained over the line counts of a
// LevelCounts through the moves and exchanges of a search: the regular
// types measured from the maxima of their lines take them per level instead
// of line by line. A trial reads only the lines whose maximum it can
// change, from lists kept with the units and clusters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "optimisation/changing_lines.h"
#include "optimisation/level_counts.h"
#include "optimisation/overlay.h"
#include "optimisation/trial.h"

namespace quorvane::search {

class MaximumCounts {
public:
    using Index = std::ptrdiff_t;

    MaximumCounts(const LevelCounts& levels, int n, int k)
        : levels_(levels), n_(n), k_(k), slots_(levels.levelCount() + 1),
          size_(k), rowMax_(static_cast<std::size_t>(n) * k),
          colMax_(static_cast<std::size_t>(n) * k), rows_(levels, k, slots_),
          cols_(levels, k, slots_), above_(n), aboveInRow_(n), lowestRowMax_(k),
          lowestColMax_(k), changingRows_(n, k), changingCols_(n, k) {
        // Of every unit u the rows z whose cell (z, u) is above the lowest
        // level, and the columns y whose cell (u, y) is, highest cells first.
        for (int u = 0; u < n; ++u) {
            const std::uint8_t* column = levels.columnLevels(u);
            const std::uint8_t* row = levels.rowLevels(u);
            for (int z = 0; z < n; ++z) {
                if (column[z] > 0) above_[u].push_back(z);
                if (row[z] > 0) aboveInRow_[u].push_back(z);
            }
            const auto highestFirst = [](const std::uint8_t* level) {
                return [level](int y, int z) { return level[y] > level[z]; };
            };
            std::sort(above_[u].begin(), above_[u].end(), highestFirst(column));
            std::sort(aboveInRow_[u].begin(), aboveInRow_[u].end(), highestFirst(row));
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
        changingRows_.rebuild(cluster, Maxima<false>{*this, cluster, noTrial});
        changingCols_.rebuild(cluster, Maxima<true>{*this, cluster, noTrial});
        ready_ = true;
    }

    // The counts of the blocks in the rows and columns of the trial's two
    // clusters with the trial applied, unless the trial empties a cluster
    // or fills an empty one (then ready() is false). Only lines with a cell
    // above the lowest level in a trial unit can change their maximum in
    // the trial's clusters: the cells they lose or gain at the lowest level
    // change nothing while both clusters keep a unit.
    void trial(const Trial& t, const int* trialCluster) {
        const int a = t.from[0], b = t.to[0];
        ready_ = t.count == 2 || (size_[a] > 1 && size_[b] > 0);
        if (!ready_) {
            rows_.restore();
            cols_.restore();
            return;
        }
        rows_.openFromCurrent(a, b);
        cols_.openFromCurrent(a, b);
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            for (int i = 0; i < k_; ++i) {
                const bool moved = i == a || i == b;
                const int row =
                    moved ? levels_.rowMaxLevel(u, i, t, rowMax_[u * k_ + i]) : rowMax_[u * k_ + i];
                const int col =
                    moved ? levels_.colMaxLevel(u, i, t, colMax_[u * k_ + i]) : colMax_[u * k_ + i];
                rows_.trialAdd(t.from[p], i, rowMax_[u * k_ + i], -1);
                rows_.trialAdd(t.to[p], i, row, 1);
                cols_.trialAdd(i, t.from[p], colMax_[u * k_ + i], -1);
                cols_.trialAdd(i, t.to[p], col, 1);
            }
        }
        changingRows_.trial(t, trialCluster, Maxima<false>{*this, trialCluster, t});
        changingCols_.trial(t, trialCluster, Maxima<true>{*this, trialCluster, t});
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
        const int a = t.from[0], b = t.to[0];
        changingRows_.update(a, b, cluster, Maxima<false>{*this, cluster, noTrial});
        changingCols_.update(a, b, cluster, Maxima<true>{*this, cluster, noTrial});
        ready_ = true;
    }

    // Whether the counts hold the last trial (or no trial is applied).
    bool ready() const { return ready_; }
    // Of block (j, i) with the last trial applied: the rows (columns)
    // whose maximum is at each level.
    const int* rowCounts(int j, int i) const { return rows_.counts.block(j, i) + 1; }
    const int* colCounts(int j, int i) const { return cols_.counts.block(j, i) + 1; }
    // The sums of those maxima and of their squares, exact where the
    // bounds of the summaries hold (see LineTally).
    const double* rowSums(int j, int i) const { return rows_.sums.block(j, i); }
    const double* colSums(int j, int i) const { return cols_.sums.block(j, i); }

private:
    void refresh(Index z, int i) {
        rowMax_[z * k_ + i] = levels_.rowMaxLevel(z, i, noTrial);
        colMax_[z * k_ + i] = levels_.colMaxLevel(z, i, noTrial);
    }
    // The current counts, without a trial, and the lowest maxima.
    void count(const int* cluster) {
        rows_.clear();
        cols_.clear();
        std::fill(lowestRowMax_.begin(), lowestRowMax_.end(), slots_);
        std::fill(lowestColMax_.begin(), lowestColMax_.end(), slots_);
        for (Index z = 0; z < n_; ++z) {
            const int c = cluster[z];
            if (c < 0) continue;
            for (int i = 0; i < k_; ++i) {
                lowestRowMax_[i] = std::min(lowestRowMax_[i], rowMax_[z * k_ + i]);
                lowestColMax_[i] = std::min(lowestColMax_[i], colMax_[z * k_ + i]);
                rows_.currentAdd(c, i, rowMax_[z * k_ + i]);
                cols_.currentAdd(i, c, colMax_[z * k_ + i]);
            }
        }
        rows_.built();
        cols_.built();
    }

    // The maxima of the rows (columns) as ChangingLines reads them: a line
    // is open into a cluster where its maximum there is below the top
    // level, and carried by a unit where the unit's cell alone holds its
    // maximum, above the lowest level. Rows z meet a unit w in the cells
    // (z, w) of w's column, columns y in the cells (w, y) of w's row.
    //
    // A maximum rises only to a gained cell above it, which lies above the
    // lowest level, as the maximum is at least that while both clusters
    // keep a unit. It falls only where the lost cell alone carries it and
    // the gained one is below; then its new maximum is looked for (t is
    // the trial). Every other line keeps its maximum.
    template <bool columns>
    struct Maxima {
        MaximumCounts& counts;
        const int* cluster;  // the partition the counts are read with
        const Trial& t;

        // Of every unit w, the lines whose cell in w is above the lowest
        // level, and the levels of its cells in every line; of every line,
        // the units of its cells above the lowest level, and their levels.
        const std::vector<std::vector<int>>& meeting() const {
            return columns ? counts.aboveInRow_ : counts.above_;
        }
        const std::uint8_t* levelsOf(Index w) const {
            return columns ? counts.levels_.rowLevels(w) : counts.levels_.columnLevels(w);
        }
        const std::vector<std::vector<int>>& cellsOfLine() const {
            return columns ? counts.above_ : counts.aboveInRow_;
        }
        const std::uint8_t* lineLevels(Index z) const {
            return columns ? counts.levels_.columnLevels(z) : counts.levels_.rowLevels(z);
        }
        // The level of the maximum of line z into (from) cluster i.
        int maximum(Index z, int i) const {
            return (columns ? counts.colMax_ : counts.rowMax_)[z * counts.k_ + i];
        }
        // Line z, of cluster cluster[z], has its maximum into i at after.
        void change(Index z, int i, int before, int after) const {
            const int c = cluster[z];
            if (columns) counts.cols_.trialMove(i, c, before, after);
            else counts.rows_.trialMove(c, i, before, after);
        }

        bool open(Index z, int c) const { return maximum(z, c) < counts.slots_ - 2; }
        int carrier(Index z, int c, const int* partition) const {
            const int V = counts.slots_ - 1;
            const int level = maximum(z, c);
            const int* lineCounts =
                columns ? counts.levels_.colCounts() : counts.levels_.rowCounts();
            if (level <= 0 || lineCounts[(z * counts.k_ + c) * V + level] != 1) return -1;
            const std::uint8_t* levels = lineLevels(z);
            for (const int w : cellsOfLine()[z])
                if (partition[w] == c && levels[w] == level) return w;
            return -1;  // not reached: the count says there is one
        }

        // Only cells above the lowest maximum into i can raise a line:
        // the first ones of w's list.
        std::size_t raisingCount(int i, Index w) const {
            return static_cast<std::size_t>(raisingEnd(i, w) - meeting()[w].begin());
        }
        template <class Visit>
        void forEachRaising(int i, Index w, Visit&& visit) const {
            const auto end = raisingEnd(i, w);
            for (auto z = meeting()[w].begin(); z != end; ++z) visit(*z);
        }
        std::vector<int>::const_iterator raisingEnd(int i, Index w) const {
            const std::vector<int>& lines = meeting()[w];
            const std::uint8_t* of = levelsOf(w);
            const int lowest = (columns ? counts.lowestColMax_ : counts.lowestRowMax_)[i];
            return std::partition_point(lines.begin(), lines.end(),
                                        [&](int z) { return of[z] > lowest; });
        }
        struct Rising {
            const Maxima& state;
            int i;
            const std::uint8_t* of;  // the levels of unit w's cells
            void ifOpen(Index z) const { ifRaised(z); }
            void ifRaised(Index z) const {
                const int before = state.maximum(z, i);
                if (of[z] > before) state.change(z, i, before, of[z]);
            }
        };
        Rising rising(int i, Index w) const { return {*this, i, levelsOf(w)}; }
        template <class Visit>
        void fall(int i, Index gained, std::size_t, Visit&& visit) const {
            const std::uint8_t* of = gained >= 0 ? levelsOf(gained) : nullptr;
            visit([&](Index z) {
                const int before = maximum(z, i);
                if ((of ? of[z] : -1) < before) change(z, i, before, trialMax(z, i));
            });
        }
        int trialMax(Index z, int i) const {
            return columns ? counts.levels_.colMaxLevel(z, i, t, maximum(z, i))
                           : counts.levels_.rowMaxLevel(z, i, t, maximum(z, i));
        }
    };

    const LevelCounts& levels_;
    int n_, k_;
    int slots_;  // levels + 1
    std::vector<int> size_;  // of every cluster
    // rowMax_[z * k + i]: the level of the largest value of row z into
    // cluster i (-1: none); colMax_ of column z from cluster i.
    std::vector<int> rowMax_, colMax_;
    // Of every block: its rows (columns) per level of their maximum, in
    // one slot per level after one for the maximum of no cells (level -1),
    // and the sums of those maxima and of their squares. Every sum, at any
    // step, is of maxima of distinct lines, each one of its line's cells:
    // at most the cells' sums, so exact in any order where those are.
    struct LineTally {
        LineTally(const LevelCounts& levels, int k, int slots)
            : counts(k, false, slots), sums(k, false) {
            for (int l = 0; l < levels.levelCount(); ++l) {
                value.push_back(levels.value(l));
                square.push_back(value.back() * value.back());
            }
        }
        void clear() {
            counts.clear();
            sums.clear();
        }
        void built() {
            counts.built();
            sums.built();
        }
        void restore() {
            counts.restore();
            sums.restore();
        }
        void openFromCurrent(int a, int b) {
            counts.openFromCurrent(a, b);
            sums.openFromCurrent(a, b);
        }
        // A line of block (j, i) with its maximum at level (-1: none),
        // added (sign 1) or taken away (-1).
        void trialAdd(int j, int i, int level, int sign) {
            add(counts.trialBlock(j, i), sums.trialBlock(j, i), level, sign);
        }
        void currentAdd(int j, int i, int level) {
            add(counts.currentBlock(j, i), sums.currentBlock(j, i), level, 1);
        }
        // A line of block (j, i) with its maximum at level before has it at
        // after.
        void trialMove(int j, int i, int before, int after) {
            if (before < 0 || after < 0) {
                trialAdd(j, i, before, -1);
                trialAdd(j, i, after, 1);
                return;
            }
            int* count = counts.trialBlock(j, i) + 1;
            double* sum = sums.trialBlock(j, i);
            --count[before];
            ++count[after];
            sum[0] += value[after] - value[before];
            sum[1] += square[after] - square[before];
        }
        void add(int* count, double* sum, int level, int sign) const {
            count[1 + level] += sign;
            if (level < 0) return;
            sum[0] += sign * value[level];
            sum[1] += sign * square[level];
        }

        TrialOverlay<int> counts;
        TrialOverlay<double, 2> sums;
        std::vector<double> value, square;  // of every level
    };
    LineTally rows_, cols_;
    // Of every unit u: the rows z whose cell (z, u) is above the lowest
    // level, and the columns y whose cell (u, y) is.
    std::vector<std::vector<int>> above_, aboveInRow_;
    // Of every cluster, the lowest maximum of a row into it (column from
    // it) of the current partition; levels + 1 for no lines.
    std::vector<int> lowestRowMax_, lowestColMax_;
    // The rows (columns) whose maximum a trial can change (see Maxima).
    ChangingLines changingRows_, changingCols_;
    bool ready_ = true;
};

}  // namespace quorvane::search
