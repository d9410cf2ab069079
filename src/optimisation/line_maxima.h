// The largest value of every row into every cluster and of every column
// from every cluster of a partition, maintained through the moves and
// exchanges of a search by counting the cells of each value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "optimisation/problem.h"

namespace quorvane::search {

class LineMaxima {
public:
    using Index = std::ptrdiff_t;
    static constexpr int maxLevels = 64;

    // The distinct values of an n x n matrix, or none when there are more
    // than maxLevels.
    static std::vector<double> levels(const double* M, int n) {
        std::vector<double> values;
        const Index cells = static_cast<Index>(n) * n;
        for (Index c = 0; c < cells; ++c) {
            if (std::find(values.begin(), values.end(), M[c]) != values.end())
                continue;
            if (values.size() == maxLevels) return {};
            values.push_back(M[c]);
        }
        std::sort(values.begin(), values.end());
        return values;
    }

    LineMaxima(const double* M, int n, int k)
        : n_(n), k_(k), values_(levels(M, n)), V_(static_cast<int>(values_.size())),
          level_(static_cast<std::size_t>(n) * n),
          levelByRow_(static_cast<std::size_t>(n) * n),
          rows_(static_cast<std::size_t>(n) * k * V_),
          cols_(static_cast<std::size_t>(n) * k * V_) {
        const Index cells = static_cast<Index>(n) * n;
        for (Index c = 0; c < cells; ++c) {
            level_[c] = static_cast<std::uint8_t>(
                std::lower_bound(values_.begin(), values_.end(), M[c]) -
                values_.begin());
        }
        for (Index y = 0; y < n; ++y)
            for (Index x = 0; x < n; ++x) levelByRow_[x * n + y] = level_[y * n + x];
    }

    void rebuild(const int* cluster) {
        std::fill(rows_.begin(), rows_.end(), 0);
        std::fill(cols_.begin(), cols_.end(), 0);
        for (Index y = 0; y < n_; ++y) {
            if (cluster[y] < 0) continue;
            for (Index x = 0; x < n_; ++x) {
                if (cluster[x] < 0) continue;
                const int l = level(x, y);
                ++rows_[at(x, cluster[y], l)];
                ++cols_[at(y, cluster[x], l)];
            }
        }
    }

    void accept(const Trial& t) {
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            for (Index z = 0; z < n_; ++z) {
                --rows_[at(z, t.from[p], level(z, u))];
                ++rows_[at(z, t.to[p], level(z, u))];
                --cols_[at(z, t.from[p], levelByRow(u, z))];
                ++cols_[at(z, t.to[p], levelByRow(u, z))];
            }
        }
    }

    // The level of the largest value of row z into cluster i, and of column
    // y from cluster j, with trial t applied; -1 for no cells.
    int rowMaxLevel(Index z, int i, const Trial& t) const {
        int gained[2], lost[2], nGained = 0, nLost = 0;
        for (int p = 0; p < t.count; ++p) {
            if (t.to[p] == i) gained[nGained++] = level(z, t.unit[p]);
            if (t.from[p] == i) lost[nLost++] = level(z, t.unit[p]);
        }
        return largest(&rows_[at(z, i, 0)], gained, nGained, lost, nLost);
    }
    int colMaxLevel(Index y, int j, const Trial& t) const {
        int gained[2], lost[2], nGained = 0, nLost = 0;
        for (int p = 0; p < t.count; ++p) {
            if (t.to[p] == j) gained[nGained++] = levelByRow(t.unit[p], y);
            if (t.from[p] == j) lost[nLost++] = levelByRow(t.unit[p], y);
        }
        return largest(&cols_[at(y, j, 0)], gained, nGained, lost, nLost);
    }

    int levelCount() const { return V_; }
    // The value of a level; -infinity for -1, the maximum of no values.
    double value(int level) const {
        return level < 0 ? -std::numeric_limits<double>::infinity() : values_[level];
    }

private:
    int level(Index x, Index y) const { return level_[y * n_ + x]; }
    int levelByRow(Index x, Index y) const { return levelByRow_[x * n_ + y]; }
    Index at(Index unit, int c, int l) const {
        return (unit * k_ + c) * V_ + l;
    }

    // The highest level whose count, with the trial's cells gained and
    // lost, is positive.
    int largest(const int* count, const int* gained, int nGained,
                const int* lost, int nLost) const {
        for (int l = V_ - 1; l >= 0; --l) {
            int c = count[l];
            for (int g = 0; g < nGained; ++g) c += gained[g] == l;
            for (int g = 0; g < nLost; ++g) c -= lost[g] == l;
            if (c > 0) return l;
        }
        return -1;
    }

    int n_, k_;
    std::vector<double> values_;  // ascending
    int V_;
    std::vector<std::uint8_t> level_;       // of every cell, column-major
    std::vector<std::uint8_t> levelByRow_;  // the same, row-major
    std::vector<int> rows_, cols_;     // cells of each level per line and cluster
};

}  // namespace quorvane::search
