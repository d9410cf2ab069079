// The sums of the rows and columns of a matrix into the clusters of a
// partition, maintained through the moves and exchanges of a search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "optimisation/nonzero.h"
#include "optimisation/trial.h"

namespace quorvane::search {

// Of one n x n matrix (column-major) and a partition of its n units in k
// clusters: the sum of every row into every cluster and of every column
// from every cluster, of the current partition and with a trial applied.
class LineSums {
public:
    using Index = std::ptrdiff_t;

    // indexed: the index of nonzero cells is wanted by others as well
    // (nonzero()); otherwise it is made where it serves the sums.
    LineSums(const double* M, int n, int k, bool indexed = false)
        : M_(M), n_(n), k_(k), rowSums_(cells()), colSums_(cells()) {
        // A sparse matrix is summed from its nonzero cells (see rebuild).
        const Index all = static_cast<Index>(n) * n;
        sparse_ = 2 * std::count_if(M, M + all, [](double v) { return v != 0; }) <= all;
        if (sparse_ || indexed)
            nonzero_ = std::make_unique<Nonzero>(n, [&](Index z, Index u) { return m(z, u); });
    }

    // Of the partition in cluster (-1: the unit is listed nowhere), in time
    // linear in the cells summed: the nonzero ones where they are indexed.
    // The sums are exact (see BlockSums), so they are the same in any
    // order, and a zero cell changes none (each starts at +0).
    void rebuild(const int* cluster) {
        std::fill(rowSums_.begin(), rowSums_.end(), 0.0);
        std::fill(colSums_.begin(), colSums_.end(), 0.0);
        const auto add = [&](Index x, Index y, int cx, int cy, double v) {
            rowSums_[x * k_ + cy] += v;
            colSums_[y * k_ + cx] += v;
        };
        for (Index y = 0; y < n_; ++y) {
            const int cy = cluster[y];
            if (cy < 0) continue;
            if (sparse_) {
                for (const Nonzero::Entry& cell : nonzero_->of(y))
                    if (cluster[cell.unit] >= 0)
                        add(cell.unit, y, cluster[cell.unit], cy, cell.value);
                continue;
            }
            for (Index x = 0; x < n_; ++x)
                if (cluster[x] >= 0) add(x, y, cluster[x], cy, m(x, y));
        }
        forget();
    }
    void trial(const Trial& t) {
        t_ = t;
        a_ = t.from[0];
        b_ = t.to[0];
    }
    // The current partition becomes the last trial's.
    void accept(const Trial& t) {
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            const int from = t.from[p], to = t.to[p];
            for (Index z = 0; z < n_; ++z) {
                const double toU = m(z, u), fromU = m(u, z);
                rowSums_[z * k_ + from] -= toU;
                rowSums_[z * k_ + to] += toU;
                colSums_[z * k_ + from] -= fromU;
                colSums_[z * k_ + to] += fromU;
            }
        }
        forget();
    }

    // Row z into cluster i and column y from cluster j, with the last
    // trial applied.
    double rowSum(Index z, int i) const {
        double s = rowSums_[z * k_ + i];
        if (i == a_ || i == b_)
            for (int p = 0; p < t_.count; ++p) s += coefficient(p, i) * m(z, t_.unit[p]);
        return s;
    }
    double colSum(Index y, int j) const {
        double s = colSums_[y * k_ + j];
        if (j == a_ || j == b_)
            for (int p = 0; p < t_.count; ++p) s += coefficient(p, j) * m(t_.unit[p], y);
        return s;
    }
    // Of the current partition: row z into every cluster (k sums), and
    // column y from every cluster.
    const double* rows(Index z) const { return &rowSums_[z * k_]; }
    const double* cols(Index y) const { return &colSums_[y * k_]; }
    // What the last trial's unit p adds to cluster c: 1, -1 or 0.
    double coefficient(int p, int c) const { return (t_.to[p] == c) - (t_.from[p] == c); }

    // The cell in row x and column y.
    double m(Index x, Index y) const { return M_[y * n_ + x]; }
    // Of every column u the rows z with a nonzero cell (z, u), where made
    // (see the constructor).
    const Nonzero& nonzero() const { return *nonzero_; }

private:
    std::size_t cells() const { return static_cast<std::size_t>(n_) * k_; }
    // No trial applied: the sums are the current ones.
    void forget() {
        t_.count = 0;
        a_ = b_ = -1;
    }

    const double* M_;
    int n_, k_;
    // rowSums_[x * k + c]: row x into cluster c; colSums_[y * k + c]:
    // column y from cluster c.
    std::vector<double> rowSums_, colSums_;
    // Of every column y the rows x with a nonzero cell (x, y), where at most
    // half the cells are nonzero (sparse_) or it was asked for; on the heap,
    // where others find it when the sums move.
    bool sparse_ = false;
    std::unique_ptr<const Nonzero> nonzero_;
    Trial t_ = noTrial;
    int a_ = -1, b_ = -1;
};

}  // namespace quorvane::search
