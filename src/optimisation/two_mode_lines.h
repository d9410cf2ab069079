// Counts of the non-null rows and columns of every block of a two-mode
// partition (lines whose sum over the block is above 0), maintained with
// the sums of the values through trials within one side. A trial of row
// units moves their rows between two row clusters and changes the sums of
// the columns from those two clusters where the rows have nonzero cells;
// a trial of column units the other way round. The sums are exact (see
// twoModeSummarised), so their signs are those of the cell-by-cell sums.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "optimisation/nonzero.h"
#include "optimisation/two_mode_sums.h"

namespace quorvane::search {

template <class Sums>
class TwoModeLines {
public:
    using Index = std::ptrdiff_t;

    TwoModeLines(const double* M, int nr, int nc, int kr, int kc)
        : nr_(nr), nc_(nc), kr_(kr), kc_(kc),
          ofRows_(nr, nc, [&](Index y, Index x) { return M[y * nr + x]; }),
          ofCols_(nc, nr, [&](Index x, Index y) { return M[y * nr + x]; }),
          rows_(static_cast<std::size_t>(kr) * kc), cols_(rows_.size()),
          changedRows_(2 * static_cast<std::size_t>(std::max(kr, kc))),
          changedCols_(changedRows_.size()),
          change_(static_cast<std::size_t>(std::max(nr, nc)), 0.0),
          marked_(change_.size(), 0) {}

    // The counts of the partition whose sums `sums` holds.
    void rebuild(const Sums& sums, const int* rowCluster, const int* colCluster) {
        std::fill(rows_.begin(), rows_.end(), 0);
        std::fill(cols_.begin(), cols_.end(), 0);
        for (Index x = 0; x < nr_; ++x)
            for (int i = 0; i < kc_; ++i) rows_[rowCluster[x] * kc_ + i] += sums.rowSum(x, i) > 0;
        for (Index y = 0; y < nc_; ++y)
            for (int j = 0; j < kr_; ++j) cols_[j * kc_ + colCluster[y]] += sums.colSum(y, j) > 0;
        trial_.count = 0;
    }

    // The counts of the blocks of the trial's two clusters with the trial
    // applied, from the current sums. Of the lines of the other side, only
    // those with a nonzero cell in a trial unit's line change.
    void trial(const SideTrial& t, const Sums& sums, const int* rowCluster,
               const int* colCluster) {
        trial_ = t;
        const bool rows = t.side == Side::rows;
        const int other = rows ? kc_ : kr_;
        // The lines of the trial's units (own) and those across them.
        int* ownA = rows ? changedRows_.data() : changedCols_.data();
        int* acrossA = rows ? changedCols_.data() : changedRows_.data();
        int* ownB = ownA + other;
        int* acrossB = acrossA + other;
        const auto nonNull = [&](Index u, int o) {
            return (rows ? sums.rowSum(u, o) : sums.colSum(u, o)) > 0;
        };
        for (int o = 0; o < other; ++o) {
            int moved = nonNull(t.unit[0], o);
            if (t.count == 2) moved -= nonNull(t.unit[1], o);
            ownA[o] = own(t.a, o) - moved;
            ownB[o] = own(t.b, o) + moved;
            acrossA[o] = across(t.a, o);
            acrossB[o] = across(t.b, o);
        }
        const Nonzero& cells = rows ? ofRows_ : ofCols_;
        const int* cluster = rows ? colCluster : rowCluster;
        for (int p = 0; p < t.count; ++p) {
            const double sign = p == 0 ? -1.0 : 1.0;  // the first leaves a
            for (const Nonzero::Entry& e : cells.of(t.unit[p])) {
                if (!marked_[e.unit]) {
                    marked_[e.unit] = 1;
                    touched_.push_back(e.unit);
                }
                change_[e.unit] += sign * e.value;
            }
        }
        for (const int z : touched_) {
            const double d = change_[z];
            change_[z] = 0.0;
            marked_[z] = 0;
            const double intoA = rows ? sums.colSum(z, t.a) : sums.rowSum(z, t.a);
            const double intoB = rows ? sums.colSum(z, t.b) : sums.rowSum(z, t.b);
            const int o = cluster[z];
            acrossA[o] += (intoA + d > 0) - (intoA > 0);
            acrossB[o] += (intoB - d > 0) - (intoB > 0);
        }
        touched_.clear();
    }

    // The current partition becomes the last trial's.
    void accept() {
        const bool rows = trial_.side == Side::rows;
        const int other = rows ? kc_ : kr_;
        const int* ownA = rows ? changedRows_.data() : changedCols_.data();
        const int* acrossA = rows ? changedCols_.data() : changedRows_.data();
        for (int o = 0; o < other; ++o) {
            own(trial_.a, o) = ownA[o];
            own(trial_.b, o) = ownA[other + o];
            across(trial_.a, o) = acrossA[o];
            across(trial_.b, o) = acrossA[other + o];
        }
        trial_.count = 0;
    }

    // Of block (j, i) with the last trial applied.
    int nonNullRows(int j, int i) const { return read(rows_, changedRows_, j, i); }
    int nonNullCols(int j, int i) const { return read(cols_, changedCols_, j, i); }

private:
    // The count of block (c of the trial's side, o of the other) of the
    // lines of the trial's side (own) or of the other side (across).
    int& own(int c, int o) { return at(trial_.side == Side::rows ? rows_ : cols_, c, o); }
    int& across(int c, int o) { return at(trial_.side == Side::rows ? cols_ : rows_, c, o); }
    int& at(std::vector<int>& counts, int c, int o) {
        return trial_.side == Side::rows ? counts[static_cast<Index>(c) * kc_ + o]
                                         : counts[static_cast<Index>(o) * kc_ + c];
    }
    int read(const std::vector<int>& counts, const std::vector<int>& changed, int j,
             int i) const {
        if (trial_.count > 0) {
            const bool rows = trial_.side == Side::rows;
            const int other = rows ? kc_ : kr_;
            const int mine = rows ? j : i, o = rows ? i : j;
            if (mine == trial_.a) return changed[o];
            if (mine == trial_.b) return changed[other + o];
        }
        return counts[static_cast<Index>(j) * kc_ + i];
    }

    Index nr_, nc_;
    int kr_, kc_;
    Nonzero ofRows_, ofCols_;  // the cells of every row, of every column
    std::vector<int> rows_, cols_;  // kr x kc: non-null rows, columns
    std::vector<int> changedRows_, changedCols_;  // of the trial's blocks
    std::vector<double> change_;    // of the sums of lines across the trial
    std::vector<char> marked_;      // listed in touched_
    std::vector<int> touched_;      // lines with a change
    SideTrial trial_{Side::rows, 0, {-1, -1}, -1, -1};
};

}  // namespace quorvane::search
