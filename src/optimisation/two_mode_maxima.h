// For every block of a two-mode partition, how many of its rows have their
// largest value at each level, and how many of its columns, maintained over
// the level counts of a TwoModeLevels through trials within one side: the
// regular types measured from the maxima of their lines take them per
// level instead of line by line. A trial of row units moves their rows'
// maxima between its two row clusters, and changes the maxima from those
// clusters only of the columns with a cell above the lowest level in a
// moved row, while both clusters keep a unit (otherwise ready() is false);
// a trial of column units the other way round.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "optimisation/two_mode_levels.h"

namespace quorvane::search {

class TwoModeMaxima {
public:
    using Index = std::ptrdiff_t;

    // levels must outlive this; its trials and accepts come first.
    TwoModeMaxima(const TwoModeLevels& levels, int nr, int nc, int kr, int kc)
        : levels_(levels), nr_(nr), nc_(nc), kr_(kr), kc_(kc),
          slots_(levels.levelCount() + 1), rowSize_(kr), colSize_(kc),
          rowMax_(static_cast<std::size_t>(nr) * kc), colMax_(static_cast<std::size_t>(nc) * kr),
          rows_(static_cast<std::size_t>(kr) * kc * slots_), cols_(rows_.size()),
          trialRows_(2 * static_cast<std::size_t>(std::max(kr, kc)) * slots_),
          trialCols_(trialRows_.size()),
          marked_(static_cast<std::size_t>(std::max(nr, nc)), 0),
          moved_{std::vector<int>(marked_.size(), 0), std::vector<int>(marked_.size(), 0)} {
        // Of every row the columns whose cell is above the lowest level,
        // and of every column the rows.
        aboveOfRows_.assign(static_cast<std::size_t>(nr) + 1, 0);
        aboveOfCols_.assign(static_cast<std::size_t>(nc) + 1, 0);
        for (Index y = 0; y < nc; ++y)
            for (Index x = 0; x < nr; ++x)
                if (levels.level(x, y) > 0) {
                    ++aboveOfRows_[x + 1];
                    ++aboveOfCols_[y + 1];
                }
        for (Index x = 0; x < nr; ++x) aboveOfRows_[x + 1] += aboveOfRows_[x];
        for (Index y = 0; y < nc; ++y) aboveOfCols_[y + 1] += aboveOfCols_[y];
        rowCells_.resize(aboveOfRows_[nr]);
        colCells_.resize(aboveOfCols_[nc]);
        std::vector<std::size_t> atRow(aboveOfRows_.begin(), aboveOfRows_.end() - 1);
        std::vector<std::size_t> atCol(aboveOfCols_.begin(), aboveOfCols_.end() - 1);
        for (Index y = 0; y < nc; ++y)
            for (Index x = 0; x < nr; ++x)
                if (const int l = levels.level(x, y); l > 0) {
                    rowCells_[atRow[x]++] = {static_cast<int>(y), l};
                    colCells_[atCol[y]++] = {static_cast<int>(x), l};
                }
    }

    // After levels.rebuild with the same partition.
    void rebuild(const int* rowCluster, const int* colCluster) {
        rowCluster_ = rowCluster;
        colCluster_ = colCluster;
        std::fill(rowSize_.begin(), rowSize_.end(), 0);
        std::fill(colSize_.begin(), colSize_.end(), 0);
        for (Index x = 0; x < nr_; ++x) ++rowSize_[rowCluster[x]];
        for (Index y = 0; y < nc_; ++y) ++colSize_[colCluster[y]];
        for (Index x = 0; x < nr_; ++x)
            for (int i = 0; i < kc_; ++i) rowMax_[x * kc_ + i] = levels_.rowMaxLevel(x, i);
        for (Index y = 0; y < nc_; ++y)
            for (int j = 0; j < kr_; ++j) colMax_[y * kr_ + j] = levels_.colMaxLevel(y, j);
        count();
        trial_.count = 0;
        ready_ = true;
    }

    // The counts of the blocks of the trial's two clusters with the trial
    // applied (after levels.trial(t)), unless the trial empties a cluster
    // or fills an empty one.
    void trial(const SideTrial& t) {
        trial_ = t;
        const bool rows = t.side == Side::rows;
        const std::vector<int>& size = rows ? rowSize_ : colSize_;
        ready_ = t.count == 2 || (size[t.a] > 1 && size[t.b] > 0);
        if (!ready_) return;
        const int other = rows ? kc_ : kr_;
        // The blocks of a, then of b, with every cluster of the other side.
        for (int o = 0; o < other; ++o) {
            std::copy_n(block(rows_, rows, t.a, o), slots_, trialBlock(trialRows_, o, false));
            std::copy_n(block(rows_, rows, t.b, o), slots_, trialBlock(trialRows_, o, true));
            std::copy_n(block(cols_, rows, t.a, o), slots_, trialBlock(trialCols_, o, false));
            std::copy_n(block(cols_, rows, t.b, o), slots_, trialBlock(trialCols_, o, true));
        }
        // The moved units' own lines keep their maxima into every cluster.
        std::vector<int>& ownCounts = rows ? trialRows_ : trialCols_;
        const std::vector<int>& ownMax = rows ? rowMax_ : colMax_;
        for (int p = 0; p < t.count; ++p) {
            const bool fromB = p == 1;
            for (int o = 0; o < other; ++o) {
                const int l = 1 + ownMax[static_cast<Index>(t.unit[p]) * other + o];
                --trialBlock(ownCounts, o, fromB)[l];
                ++trialBlock(ownCounts, o, !fromB)[l];
            }
        }
        // The lines across them with a cell above the lowest level, with
        // the levels of the moved units' cells in them (0 where not above).
        std::vector<int>& acrossCounts = rows ? trialCols_ : trialRows_;
        const std::vector<int>& acrossMax = rows ? colMax_ : rowMax_;
        const int* acrossCluster = rows ? colCluster_ : rowCluster_;
        const int own = rows ? kr_ : kc_;
        for (int p = 0; p < t.count; ++p) {
            for (const Cell& cell : above(rows, t.unit[p])) {
                if (!marked_[cell.line]) {
                    marked_[cell.line] = 1;
                    touched_.push_back(cell.line);
                }
                moved_[p][cell.line] = cell.level;
            }
        }
        for (const int z : touched_) {
            const int o = acrossCluster[z];
            const int l0 = moved_[0][z], l1 = moved_[1][z];
            for (const bool inB : {false, true}) {
                const int c = inB ? t.b : t.a;
                const int before = acrossMax[static_cast<Index>(z) * own + c];
                // Into a, unit 0's cell is lost and unit 1's gained; into b
                // the other way round.
                const int after = acrossMaximum(t, z, c, before, inB ? l0 : l1, inB ? l1 : l0);
                if (after == before) continue;
                --trialBlock(acrossCounts, o, inB)[1 + before];
                ++trialBlock(acrossCounts, o, inB)[1 + after];
            }
            marked_[z] = 0;
            moved_[0][z] = moved_[1][z] = 0;
        }
        touched_.clear();
    }

    // The maximum of line z across the trial's units into (from) the
    // trial's cluster c, which was `before`, when the cluster gains a cell
    // of level `gained` and loses one of level `lost` (-1: none, a single
    // move's cluster b): a gained cell raises it only above it, a lost one
    // lowers it only where that cell alone held it and the gained one is
    // below; then it is looked up.
    int acrossMaximum(const SideTrial& t, int z, int c, int before, int gained, int lost) const {
        const bool rows = t.side == Side::rows;
        if (t.count == 1) {
            if (c == t.b) lost = -1;
            else gained = -1;
        }
        if (gained > before) return gained;
        if (lost != before || gained == before) return before;
        const int carriers = rows ? levels_.colCount(z, c, lost) : levels_.rowCount(z, c, lost);
        if (carriers > 1) return before;
        return rows ? levels_.colMaxLevel(z, c) : levels_.rowMaxLevel(z, c);
    }

    // After levels.accept(): the current partition becomes the last
    // trial's, whose clusters rowCluster and colCluster (the arrays given
    // to rebuild) now hold.
    void accept() {
        const SideTrial& t = trial_;
        const bool rows = t.side == Side::rows;
        std::vector<int>& size = rows ? rowSize_ : colSize_;
        for (int p = 0; p < t.count; ++p) {
            --size[p == 0 ? t.a : t.b];
            ++size[p == 0 ? t.b : t.a];
        }
        // The maxima of the lines across into the trial's clusters.
        if (rows) {
            for (Index y = 0; y < nc_; ++y)
                for (const int c : {t.a, t.b}) colMax_[y * kr_ + c] = levels_.colMaxLevel(y, c);
        } else {
            for (Index x = 0; x < nr_; ++x)
                for (const int c : {t.a, t.b}) rowMax_[x * kc_ + c] = levels_.rowMaxLevel(x, c);
        }
        count();
        trial_.count = 0;
        ready_ = true;
    }

    // Whether the counts hold the last trial (or no trial is applied).
    bool ready() const { return ready_; }
    // Of block (j, i) with the last trial applied: the rows (columns)
    // whose maximum is at each level.
    const int* rowCounts(int j, int i) const { return read(rows_, trialRows_, j, i) + 1; }
    const int* colCounts(int j, int i) const { return read(cols_, trialCols_, j, i) + 1; }

private:
    // The current counts, without a trial.
    void count() {
        std::fill(rows_.begin(), rows_.end(), 0);
        std::fill(cols_.begin(), cols_.end(), 0);
        for (Index x = 0; x < nr_; ++x)
            for (int i = 0; i < kc_; ++i)
                ++rows_[(rowCluster_[x] * kc_ + i) * slots_ + 1 + rowMax_[x * kc_ + i]];
        for (Index y = 0; y < nc_; ++y)
            for (int j = 0; j < kr_; ++j)
                ++cols_[(j * kc_ + colCluster_[y]) * slots_ + 1 + colMax_[y * kr_ + j]];
    }

    // The lines across unit u of a side with a cell above the lowest level,
    // with its level.
    struct Cell {
        int line;
        int level;
    };
    struct Lines {
        const Cell* first;
        const Cell* last;
        const Cell* begin() const { return first; }
        const Cell* end() const { return last; }
    };
    Lines above(bool rows, Index u) const {
        const std::vector<std::size_t>& start = rows ? aboveOfRows_ : aboveOfCols_;
        const std::vector<Cell>& cells = rows ? rowCells_ : colCells_;
        return {cells.data() + start[u], cells.data() + start[u + 1]};
    }

    // The counts of block (c of the trial's side, o of the other).
    int* block(std::vector<int>& counts, bool rows, int c, int o) {
        const Index at = rows ? static_cast<Index>(c) * kc_ + o : static_cast<Index>(o) * kc_ + c;
        return &counts[at * slots_];
    }
    // The trial's counts of the block of cluster a (or b) and o.
    int* trialBlock(std::vector<int>& counts, int o, bool b) {
        const int other = trial_.side == Side::rows ? kc_ : kr_;
        return &counts[(static_cast<Index>(b ? other : 0) + o) * slots_];
    }
    const int* read(const std::vector<int>& counts, const std::vector<int>& trialCounts, int j,
                    int i) const {
        if (trial_.count > 0 && ready_) {
            const bool rows = trial_.side == Side::rows;
            const int other = rows ? kc_ : kr_;
            const int mine = rows ? j : i, o = rows ? i : j;
            if (mine == trial_.a) return &trialCounts[static_cast<Index>(o) * slots_];
            if (mine == trial_.b) return &trialCounts[(static_cast<Index>(other) + o) * slots_];
        }
        return &counts[(static_cast<Index>(j) * kc_ + i) * slots_];
    }

    const TwoModeLevels& levels_;
    Index nr_, nc_;
    int kr_, kc_;
    int slots_;  // levels + 1: the first for the maximum of no cells
    const int* rowCluster_ = nullptr;
    const int* colCluster_ = nullptr;
    std::vector<int> rowSize_, colSize_;
    // rowMax_[x * kc + i]: the level of the largest value of row x into
    // column cluster i; colMax_[y * kr + j] of column y from row cluster j.
    std::vector<int> rowMax_, colMax_;
    std::vector<int> rows_, cols_;            // kr x kc x slots
    std::vector<int> trialRows_, trialCols_;  // the trial's blocks of a, then of b
    // Of every row (column) the columns (rows) whose cell is above the
    // lowest level.
    std::vector<std::size_t> aboveOfRows_, aboveOfCols_;
    std::vector<Cell> rowCells_, colCells_;
    std::vector<char> marked_;
    std::vector<int> moved_[2];  // the moved units' levels in the touched lines
    std::vector<int> touched_;
    SideTrial trial_{Side::rows, 0, {-1, -1}, -1, -1};
    bool ready_ = true;
};

}  // namespace quorvane::search
