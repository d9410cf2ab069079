// Sums of cells of a two-mode network (nr row units x nc column units, a
// row partition into kr and a column partition into kc clusters), of every
// row into every column cluster, of every column from every row cluster and
// of every block, maintained through moves and exchanges within one side.
// A trial of row units changes only the blocks of its two row clusters, a
// trial of column units only those of its two column clusters. Exact as
// long as every sum of cells is (see twomode::summarised), so the order of
// the additions does not matter.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "optimisation/problem.h"

namespace quorvane::search {

// The side of a two-mode partition that a trial changes.
enum class Side { rows, cols };

// A trial within one side: count units (numbered within the side) leave
// cluster a (the first) or b (the second of an exchange), numbered within
// the side too.
struct SideTrial {
    Side side;
    int count;
    int unit[2];
    int a, b;
};

// Cell is a function of one value: the sums are of Cell(value).
template <class Cell>
class TwoModeSums {
public:
    using Index = std::ptrdiff_t;

    TwoModeSums(const double* M, int nr, int nc, int kr, int kc, Cell cell)
        : M_(M), nr_(nr), nc_(nc), kr_(kr), kc_(kc), cell_(cell),
          rowSums_(static_cast<std::size_t>(nr) * kc),
          colSums_(static_cast<std::size_t>(nc) * kr),
          totals_(static_cast<std::size_t>(kr) * kc),
          changed_(2 * static_cast<std::size_t>(std::max(kr, kc))) {}

    // Summaries of the partition rowCluster, colCluster.
    void rebuild(const int* rowCluster, const int* colCluster) {
        std::fill(rowSums_.begin(), rowSums_.end(), 0.0);
        std::fill(colSums_.begin(), colSums_.end(), 0.0);
        std::fill(totals_.begin(), totals_.end(), 0.0);
        for (Index y = 0; y < nc_; ++y) {
            const int i = colCluster[y];
            for (Index x = 0; x < nr_; ++x) {
                const int j = rowCluster[x];
                const double v = cell(x, y);
                rowSums_[x * kc_ + i] += v;
                colSums_[y * kr_ + j] += v;
                totals_[j * kc_ + i] += v;
            }
        }
        trial_.count = 0;
    }

    // The totals of the blocks of the trial's two clusters, with the trial
    // applied: what one cluster loses, the other gains.
    void trial(const SideTrial& t) {
        trial_ = t;
        const int other = t.side == Side::rows ? kc_ : kr_;
        const double* leaving = lines(t.side, t.unit[0]);
        const double* entering = t.count == 2 ? lines(t.side, t.unit[1]) : nullptr;
        double* intoA = changed_.data();
        double* intoB = intoA + other;
        for (int o = 0; o < other; ++o) {
            const double gain = (entering ? entering[o] : 0.0) - leaving[o];
            intoA[o] = total(t.side, t.a, o) + gain;
            intoB[o] = total(t.side, t.b, o) - gain;
        }
    }

    // The current partition becomes the last trial's.
    void accept() {
        const SideTrial& t = trial_;
        const int other = t.side == Side::rows ? kc_ : kr_;
        for (int o = 0; o < other; ++o) {
            total(t.side, t.a, o) = changed_[o];
            total(t.side, t.b, o) = changed_[other + o];
        }
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            const int from = p == 0 ? t.a : t.b, to = p == 0 ? t.b : t.a;
            if (t.side == Side::rows) {
                for (Index y = 0; y < nc_; ++y) {
                    const double v = cell(u, y);
                    colSums_[y * kr_ + from] -= v;
                    colSums_[y * kr_ + to] += v;
                }
            } else {
                for (Index x = 0; x < nr_; ++x) {
                    const double v = cell(x, u);
                    rowSums_[x * kc_ + from] -= v;
                    rowSums_[x * kc_ + to] += v;
                }
            }
        }
        trial_.count = 0;
    }

    // The current sums of row x into column cluster i and of column y from
    // row cluster j.
    double rowSum(Index x, int i) const { return rowSums_[x * kc_ + i]; }
    double colSum(Index y, int j) const { return colSums_[y * kr_ + j]; }
    // The same with the last trial applied: a trial of column units
    // changes the rows' sums into its clusters, one of row units the
    // columns' sums from its clusters.
    double trialRowSum(Index x, int i) const {
        double s = rowSum(x, i);
        if (trial_.side == Side::cols)
            for (int p = 0; p < trial_.count; ++p) s += moved(p, i) * cell(x, trial_.unit[p]);
        return s;
    }
    double trialColSum(Index y, int j) const {
        double s = colSum(y, j);
        if (trial_.side == Side::rows)
            for (int p = 0; p < trial_.count; ++p) s += moved(p, j) * cell(trial_.unit[p], y);
        return s;
    }

    // The total of block (j, i) with the last trial applied.
    double total(int j, int i) const {
        if (trial_.count > 0) {
            const int other = trial_.side == Side::rows ? kc_ : kr_;
            const int mine = trial_.side == Side::rows ? j : i;
            const int o = trial_.side == Side::rows ? i : j;
            if (mine == trial_.a) return changed_[o];
            if (mine == trial_.b) return changed_[other + o];
        }
        return totals_[static_cast<Index>(j) * kc_ + i];
    }

private:
    double cell(Index x, Index y) const { return cell_(M_[y * nr_ + x]); }
    // What the last trial's unit p adds to cluster c of its side: 1, -1 or
    // 0 (the first unit leaves a for b, the second b for a).
    double moved(int p, int c) const {
        const int from = p == 0 ? trial_.a : trial_.b, to = p == 0 ? trial_.b : trial_.a;
        return (to == c) - (from == c);
    }
    // The sums of unit u of a side into the clusters of the other side.
    const double* lines(Side side, Index u) const {
        return side == Side::rows ? &rowSums_[u * kc_] : &colSums_[u * kr_];
    }
    // The current total of the block of cluster c of a side and cluster o
    // of the other side.
    double& total(Side side, int c, int o) {
        return side == Side::rows ? totals_[static_cast<Index>(c) * kc_ + o]
                                  : totals_[static_cast<Index>(o) * kc_ + c];
    }

    const double* M_;
    Index nr_, nc_;
    int kr_, kc_;
    Cell cell_;
    std::vector<double> rowSums_;  // nr x kc
    std::vector<double> colSums_;  // nc x kr
    std::vector<double> totals_;   // kr x kc
    std::vector<double> changed_;  // the trial's totals into a, then into b
    SideTrial trial_{Side::rows, 0, {-1, -1}, -1, -1};
};

}  // namespace quorvane::search
