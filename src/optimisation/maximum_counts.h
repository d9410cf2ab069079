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
          colMax_(static_cast<std::size_t>(n) * k), rows_(k, slots_), cols_(k, slots_),
          above_(n), aboveInRow_(n), changing_(n, k) {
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
        changing_.rebuild([&](int c) { listLines(c, cluster); });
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
        rows_.open(a, b);
        cols_.open(a, b);
        forEachChangedBlock(a, b, k_, [&](int j, int i) {
            std::copy_n(rows_.currentBlock(j, i), slots_, rows_.trialBlock(j, i));
            std::copy_n(cols_.currentBlock(j, i), slots_, cols_.trialBlock(j, i));
        });
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            for (int i = 0; i < k_; ++i) {
                const bool moved = i == a || i == b;
                const int row = moved ? levels_.rowMaxLevel(u, i, t) : rowMax_[u * k_ + i];
                const int col = moved ? levels_.colMaxLevel(u, i, t) : colMax_[u * k_ + i];
                --rows_.trialBlock(t.from[p], i)[1 + rowMax_[u * k_ + i]];
                ++rows_.trialBlock(t.to[p], i)[1 + row];
                --cols_.trialBlock(i, t.from[p])[1 + colMax_[u * k_ + i]];
                ++cols_.trialBlock(i, t.to[p])[1 + col];
            }
        }
        // Rows z meet the trial's units in the cells (z, u) of their
        // columns, columns y in the cells (u, y) of their rows.
        otherLines(t, trialCluster,
                   {above_, changing_.carriedRows, changing_.openRows, rowMax_, rows_, false},
                   [&](Index u) { return levels_.columnLevels(u); },
                   [&](Index z, int i) { return levels_.rowMaxLevel(z, i, t); });
        otherLines(t, trialCluster,
                   {aboveInRow_, changing_.carriedCols, changing_.openCols, colMax_, cols_, true},
                   [&](Index u) { return levels_.rowLevels(u); },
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
        changing_.update(t.from[0], t.to[0], cluster, [&](int c) { listLines(c, cluster); });
        ready_ = true;
    }

    // Whether the counts hold the last trial (or no trial is applied).
    bool ready() const { return ready_; }
    // Of block (j, i) with the last trial applied: the rows (columns)
    // whose maximum is at each level.
    const int* rowCounts(int j, int i) const { return rows_.block(j, i) + 1; }
    const int* colCounts(int j, int i) const { return cols_.block(j, i) + 1; }

private:
    void refresh(Index z, int i) {
        const Trial none{0, {-1, -1}, {-1, -1}, {-1, -1}};
        rowMax_[z * k_ + i] = levels_.rowMaxLevel(z, i, none);
        colMax_[z * k_ + i] = levels_.colMaxLevel(z, i, none);
    }
    // The current counts, without a trial.
    void count(const int* cluster) {
        rows_.clear();
        cols_.clear();
        for (Index z = 0; z < n_; ++z) {
            const int c = cluster[z];
            if (c < 0) continue;
            for (int i = 0; i < k_; ++i) {
                ++rows_.currentBlock(c, i)[1 + rowMax_[z * k_ + i]];
                ++cols_.currentBlock(i, c)[1 + colMax_[z * k_ + i]];
            }
        }
    }

    // Of cluster c: the lines whose maximum into (from) c is below the top
    // level, and those whose maximum lies above the lowest level in one
    // cell alone, listed with the unit of that cell, which is a member of c.
    void listLines(int c, const int* cluster) {
        const int V = slots_ - 1;
        const int* rowCounts = levels_.rowCounts();
        const int* colCounts = levels_.colCounts();
        // The member of c whose cell in the line is at the level.
        const auto carrier = [&](const std::vector<int>& cells, const std::uint8_t* levels,
                                 int level) {
            for (const int w : cells)
                if (cluster[w] == c && levels[w] == level) return w;
            return -1;  // not reached: the count says there is one
        };
        for (Index z = 0; z < n_; ++z) {
            if (cluster[z] < 0) continue;
            const Index line = z * k_ + c;
            const int row = rowMax_[line], col = colMax_[line];
            if (row < V - 1) changing_.openRows[c].push_back(static_cast<int>(z));
            if (col < V - 1) changing_.openCols[c].push_back(static_cast<int>(z));
            if (row > 0 && rowCounts[line * V + row] == 1) {
                const int w = carrier(aboveInRow_[z], levels_.rowLevels(z), row);
                if (w >= 0) changing_.carriedRows[w].push_back(static_cast<int>(z));
            }
            if (col > 0 && colCounts[line * V + col] == 1) {
                const int w = carrier(above_[z], levels_.columnLevels(z), col);
                if (w >= 0) changing_.carriedCols[w].push_back(static_cast<int>(z));
            }
        }
    }

    // The lines of one orientation (rows or columns) as the trial reads
    // them; see the members.
    struct Lines {
        const std::vector<std::vector<int>>& aboveLowest;
        const std::vector<std::vector<int>>& carried;
        const std::vector<std::vector<int>>& belowTop;
        const std::vector<int>& maxima;
        TrialOverlay<int>& counts;
        bool columns;
    };

    // The lines z other than the trial's whose maximum into a or b the
    // trial changes, each moved to the slot of its new maximum. Into a a
    // line loses its cell in u (from a to b) and gains that in v (from b to
    // a; none for a move), into b the other way round; levelsOf(w) gives
    // the levels of the lines' cells in unit w. A maximum rises only to a
    // gained cell above it, which lies above the lowest level, as the
    // maximum is at least that while both clusters keep a unit: the line is
    // listed with the unit, and it is below the top level, so the shorter
    // list of the two is read. A maximum falls only where the lost cell
    // alone carries it and the gained one is below: the line is listed as
    // carried by the unit, and its new maximum is looked for. Every other
    // line keeps its maximum.
    template <class LevelsOf, class TrialMax>
    void otherLines(const Trial& t, const int* trialCluster, const Lines& lines,
                    LevelsOf&& levelsOf, TrialMax&& trialMax) {
        const Index u = t.unit[0], v = t.count == 2 ? t.unit[1] : -1;
        const Index k = k_;
        const int* maxima = lines.maxima.data();
        const auto other = [&](Index z) { return trialCluster[z] >= 0 && z != u && z != v; };
        const auto change = [&](Index z, int i, int before, int after) {
            const int c = trialCluster[z];
            int* slot = (lines.columns ? lines.counts.trialBlock(i, c)
                                       : lines.counts.trialBlock(c, i)) + 1;
            --slot[before];
            ++slot[after];
        };
        // The cells of unit w join cluster i.
        const auto rise = [&](int i, Index w) {
            const std::uint8_t* of = levelsOf(w);
            const std::vector<int>& listed = lines.aboveLowest[w];
            const std::vector<int>& below = lines.belowTop[i];
            for (const int z : listed.size() < below.size() ? listed : below) {
                if (!other(z)) continue;
                const int before = maxima[z * k + i];
                if (of[z] > before) change(z, i, before, of[z]);
            }
        };
        // The cells of unit w leave cluster i, which gains those of unit
        // gained (-1: none).
        const auto fall = [&](int i, Index w, Index gained) {
            const std::uint8_t* of = gained >= 0 ? levelsOf(gained) : nullptr;
            for (const int z : lines.carried[w]) {
                if (!other(z)) continue;
                const int before = maxima[z * k + i];
                if ((of ? of[z] : -1) < before) change(z, i, before, trialMax(z, i));
            }
        };
        ChangingLines::forEachChange(t, t.from[0], t.to[0], rise, fall);
    }

    const LevelCounts& levels_;
    int n_, k_;
    int slots_;  // levels + 1
    std::vector<int> size_;  // of every cluster
    // rowMax_[z * k + i]: the level of the largest value of row z into
    // cluster i (-1: none); colMax_ of column z from cluster i.
    std::vector<int> rowMax_, colMax_;
    // Of every block: its rows (columns) per level of their maximum, in
    // one slot per level after one for the maximum of no cells (level -1).
    TrialOverlay<int> rows_, cols_;
    // Of every unit u: the rows z whose cell (z, u) is above the lowest
    // level, and the columns y whose cell (u, y) is; the rows (columns)
    // whose maximum into (from) u's cluster is above the lowest level in
    // u's cell alone. Of every cluster: the rows (columns) whose maximum
    // into (from) it is below the top level. Unlisted lines are in neither
    // of the latter.
    std::vector<std::vector<int>> above_, aboveInRow_;
    ChangingLines changing_;  // open: the lines below the top level there
    bool ready_ = true;
};

}  // namespace quorvane::search
