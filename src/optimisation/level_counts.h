// The cells of each distinct value (level) of every row into every cluster
// and of every column from every cluster of a partition and, with blocks,
// of every block and of the diagonal of every cluster, maintained through
// the moves and exchanges of a search: the largest value of a line, and the
// sorted values of a block, come from them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "optimisation/overlay.h"
#include "optimisation/trial.h"

namespace quorvane::search {

class LevelCounts {
public:
    using Index = std::ptrdiff_t;
    static constexpr int maxLevels = 64;

    // The distinct values of an n x n matrix, or none when there are more
    // than maxLevels.
    static std::vector<double> levels(const double* M, int n) {
        return levels(M, static_cast<Index>(n) * n, false);
    }
    // The same of `cells` values, with zero among them where `zero`.
    static std::vector<double> levels(const double* M, Index cells, bool zero) {
        std::vector<double> values;
        if (zero) values.push_back(0.0);
        for (Index c = 0; c < cells; ++c) {
            if (std::find(values.begin(), values.end(), M[c]) != values.end())
                continue;
            if (values.size() == maxLevels) return {};
            values.push_back(M[c]);
        }
        std::sort(values.begin(), values.end());
        return values;
    }

    LevelCounts(const double* M, int n, int k, bool blocks)
        : n_(n), k_(k), values_(levels(M, n)), V_(static_cast<int>(values_.size())),
          level_(static_cast<std::size_t>(n) * n),
          levelByRow_(static_cast<std::size_t>(n) * n),
          rows_(static_cast<std::size_t>(n) * k * V_),
          cols_(static_cast<std::size_t>(n) * k * V_), blocks_(blocks) {
        if (blocks_) {
            counts_ = TrialOverlay<int>(k, true, V_);
            unitRows_.resize(2 * static_cast<std::size_t>(k) * V_);
            unitCols_.resize(2 * static_cast<std::size_t>(k) * V_);
        }
        const Index cells = static_cast<Index>(n) * n;
        for (Index c = 0; c < cells; ++c) {
            level_[c] = static_cast<std::uint8_t>(
                std::lower_bound(values_.begin(), values_.end(), M[c]) -
                values_.begin());
        }
        for (Index y = 0; y < n; ++y)
            for (Index x = 0; x < n; ++x) levelByRow_[x * n + y] = level_[y * n + x];
        indexOffZero(cells);
    }

    // The counts of the partition in cluster (-1: the unit is listed
    // nowhere), in time linear in the cells off zero where they are
    // indexed: a line's cells at zero are the rest of the cluster's.
    void rebuild(const int* cluster) {
        std::fill(rows_.begin(), rows_.end(), 0);
        std::fill(cols_.begin(), cols_.end(), 0);
        if (zeroLevel_ >= 0) {
            rebuildOffZero(cluster);
        } else {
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
        if (!blocks_) return;
        counts_.clear();
        for (Index x = 0; x < n_; ++x) {
            const int c = cluster[x];
            if (c < 0) continue;
            for (int i = 0; i < k_; ++i) {
                int* count = counts_.currentBlock(c, i);
                for (int l = 0; l < V_; ++l) count[l] += rows_[at(x, i, l)];
            }
            ++counts_.currentDiagonal(c)[level(x, x)];
        }
        counts_.built();
    }

    // The counts of the blocks in the rows and columns of the trial's two
    // clusters, and of their diagonals, with the trial applied (blocks
    // only), as BlockSums forms the totals.
    void trial(const Trial& t) {
        if (!blocks_) return;
        const int a = t.from[0], b = t.to[0];
        counts_.openFromCurrent(a, b);
        const Index line = static_cast<Index>(k_) * V_;
        // The trial units' lines, without the cells between them.
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            std::copy_n(&rows_[at(u, 0, 0)], line, &unitRows_[p * line]);
            std::copy_n(&cols_[at(u, 0, 0)], line, &unitCols_[p * line]);
            for (int q = 0; q < t.count; ++q) {
                --unitRows_[p * line + t.from[q] * V_ + level(u, t.unit[q])];
                --unitCols_[p * line + t.from[q] * V_ + level(t.unit[q], u)];
            }
        }
        forEachChangedBlock(a, b, k_, [&](int j, int i) {
            int* count = counts_.trialBlock(j, i);
            for (int p = 0; p < t.count; ++p) {
                const int* row = &unitRows_[p * line + i * V_];
                const int* col = &unitCols_[p * line + j * V_];
                const int rowSign = (t.to[p] == j) - (t.from[p] == j);
                const int colSign = (t.to[p] == i) - (t.from[p] == i);
                for (int l = 0; l < V_; ++l) count[l] += rowSign * row[l] + colSign * col[l];
            }
            for (int p = 0; p < t.count; ++p) {
                for (int q = 0; q < t.count; ++q) {
                    const int l = level(t.unit[p], t.unit[q]);
                    count[l] += (t.to[p] == j && t.to[q] == i) -
                                (t.from[p] == j && t.from[q] == i);
                }
            }
        });
        for (const int c : {a, b}) {
            int* count = counts_.trialDiagonal(c);
            for (int p = 0; p < t.count; ++p) {
                const int l = level(t.unit[p], t.unit[p]);
                count[l] += (t.to[p] == c) - (t.from[p] == c);
            }
        }
    }

    // The cells of each level of a block, and of a cluster's diagonal, with
    // the last trial applied.
    const int* blockCounts(int j, int i) const { return counts_.block(j, i); }
    const int* diagonalCounts(int c) const { return counts_.diagonal(c); }

    void accept(const Trial& t) {
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            for (Index z = 0; z < n_; ++z) {
                --rows_[at(z, t.from[p], level(z, u))];
                ++rows_[at(z, t.to[p], level(z, u))];
                --cols_[at(z, t.from[p], levelInRow(u, z))];
                ++cols_[at(z, t.to[p], levelInRow(u, z))];
            }
        }
        if (blocks_) counts_.accept();
    }

    // The level of the largest value of row z into cluster i, and of column
    // y from cluster j, with trial t applied; -1 for no cells.
    int rowMaxLevel(Index z, int i, const Trial& t) const {
        int gained[2], lost[2], nGained = 0, nLost = 0;
        for (int p = 0; p < t.count; ++p) {
            if (t.to[p] == i) gained[nGained++] = level(z, t.unit[p]);
            if (t.from[p] == i) lost[nLost++] = level(z, t.unit[p]);
        }
        return largest(&rows_[at(z, i, 0)], V_, gained, nGained, lost, nLost);
    }
    int colMaxLevel(Index y, int j, const Trial& t) const {
        int gained[2], lost[2], nGained = 0, nLost = 0;
        for (int p = 0; p < t.count; ++p) {
            if (t.to[p] == j) gained[nGained++] = levelInRow(t.unit[p], y);
            if (t.from[p] == j) lost[nLost++] = levelInRow(t.unit[p], y);
        }
        return largest(&cols_[at(y, j, 0)], V_, gained, nGained, lost, nLost);
    }

    // The cells of each level of every row into every cluster, and of
    // every column from every cluster, without a trial: line z, cluster i
    // and level l at (z * k + i) * levels + l.
    const int* rowCounts() const { return rows_.data(); }
    const int* colCounts() const { return cols_.data(); }
    // The levels of the cells (z, u) of column u for every z, and of the
    // cells (u, y) of row u for every y.
    const std::uint8_t* columnLevels(Index u) const { return &level_[u * n_]; }
    const std::uint8_t* rowLevels(Index u) const { return &levelByRow_[u * n_]; }

    // The highest of `levels` levels whose count, with the cells gained
    // and lost in a trial, is positive; -1 if none is.
    static int largest(const int* count, int levels, const int* gained, int nGained,
                       const int* lost, int nLost) {
        for (int l = levels - 1; l >= 0; --l) {
            int c = count[l];
            for (int g = 0; g < nGained; ++g) c += gained[g] == l;
            for (int g = 0; g < nLost; ++g) c -= lost[g] == l;
            if (c > 0) return l;
        }
        return -1;
    }

    int levelCount() const { return V_; }
    // The value of a level; -infinity for -1, the maximum of no values.
    double value(int level) const {
        return level < 0 ? -std::numeric_limits<double>::infinity() : values_[level];
    }

    // The level of the cell in row x and column y, read down column y, and
    // read along row x.
    int level(Index x, Index y) const { return level_[y * n_ + x]; }
    int levelInRow(Index x, Index y) const { return levelByRow_[x * n_ + y]; }

private:
    // Where zero is a level and at most half the cells lie off it, the
    // rows x of every column y whose cell is off zero, with its level.
    void indexOffZero(Index cells) {
        const auto zero = std::find(values_.begin(), values_.end(), 0.0);
        if (zero == values_.end()) return;
        const int z0 = static_cast<int>(zero - values_.begin());
        const Index off = std::count_if(level_.begin(), level_.end(),
                                        [&](std::uint8_t l) { return l != z0; });
        if (2 * off > cells) return;
        zeroLevel_ = z0;
        offZeroStart_.assign(static_cast<std::size_t>(n_) + 1, 0);
        offZero_.reserve(static_cast<std::size_t>(off));
        for (Index y = 0; y < n_; ++y) {
            for (Index x = 0; x < n_; ++x) {
                const int l = level(x, y);
                if (l != z0) offZero_.push_back({static_cast<int>(x), static_cast<std::uint8_t>(l)});
            }
            offZeroStart_[y + 1] = offZero_.size();
        }
        clusterSize_.resize(static_cast<std::size_t>(k_));
    }
    void rebuildOffZero(const int* cluster) {
        std::fill(clusterSize_.begin(), clusterSize_.end(), 0);
        for (Index y = 0; y < n_; ++y) {
            const int cy = cluster[y];
            if (cy < 0) continue;
            ++clusterSize_[cy];
            for (std::size_t e = offZeroStart_[y]; e < offZeroStart_[y + 1]; ++e) {
                const int x = offZero_[e].unit, l = offZero_[e].level;
                if (cluster[x] < 0) continue;
                ++rows_[at(x, cy, l)];
                ++cols_[at(y, cluster[x], l)];
            }
        }
        for (Index z = 0; z < n_; ++z) {
            if (cluster[z] < 0) continue;
            for (int c = 0; c < k_; ++c) {
                int rows = 0, cols = 0;
                for (int l = 0; l < V_; ++l) {
                    rows += rows_[at(z, c, l)];
                    cols += cols_[at(z, c, l)];
                }
                rows_[at(z, c, zeroLevel_)] = clusterSize_[c] - rows;
                cols_[at(z, c, zeroLevel_)] = clusterSize_[c] - cols;
            }
        }
    }
    Index at(Index unit, int c, int l) const {
        return (unit * k_ + c) * V_ + l;
    }

    int n_, k_;
    std::vector<double> values_;  // ascending
    int V_;
    std::vector<std::uint8_t> level_;       // of every cell, column-major
    std::vector<std::uint8_t> levelByRow_;  // the same, row-major
    std::vector<int> rows_, cols_;     // cells of each level per line and cluster
    // With blocks: the cells of each level of every block and of the
    // diagonal of every cluster; the trial units' lines without the cells
    // between them.
    bool blocks_;
    TrialOverlay<int> counts_;
    std::vector<int> unitRows_, unitCols_;
    // The level of zero where the cells off it are indexed (-1: not
    // indexed), the index by column and the listed units of every cluster.
    struct OffZero {
        int unit;
        std::uint8_t level;
    };
    int zeroLevel_ = -1;
    std::vector<std::size_t> offZeroStart_;
    std::vector<OffZero> offZero_;
    std::vector<int> clusterSize_;
};

}  // namespace quorvane::search
