// Sums of cells over the rows and columns of the clusters of a partition,
// maintained through the moves and exchanges of a search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "optimisation/problem.h"

namespace quorvane::search {

// For each of n units u, the units z whose value(z, u) is not zero, with
// that value.
class Nonzero {
public:
    using Index = std::ptrdiff_t;
    struct Entry {
        int unit;
        double value;
    };
    Nonzero() = default;
    template <class Value>
    Nonzero(int n, Value&& value) : start_(static_cast<std::size_t>(n) + 1, 0) {
        for (Index u = 0; u < n; ++u) {
            for (Index z = 0; z < n; ++z) {
                const double v = value(z, u);
                if (v != 0) entries_.push_back({static_cast<int>(z), v});
            }
            start_[u + 1] = entries_.size();
        }
    }

    struct Range {
        const Entry* first;
        const Entry* last;
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
        const Entry* begin() const { return first; }
        const Entry* end() const { return last; }
    };
    Range of(Index u) const {
        return {entries_.data() + start_[u], entries_.data() + start_[u + 1]};
    }

private:
    std::vector<std::size_t> start_;
    std::vector<Entry> entries_;
};

// The sums of one matrix of a one-mode network of n units in k clusters: of
// every row and column into every cluster, of every block and of the
// diagonal of every cluster, and, with lines, the counts of non-null rows
// and columns of every block; and the same with the last trial applied.
// Exact as long as every sum of cells is (see SummaryEvaluation::exact).
class BlockSums {
public:
    using Index = std::ptrdiff_t;

    BlockSums(const double* M, int n, int k, bool lines)
        : M_(M), n_(n), k_(k), lines_(lines), rowSums_(cells()), colSums_(cells()),
          totals_(blocks()), trialTotals_(blocks()), diagonals_(k), trialDiagonals_(k),
          rowGain_(k), colGain_(k) {
        if (lines_) {
            rowsOf_ = Nonzero(n, [&](Index z, Index u) { return m(z, u); });
            colsOf_ = Nonzero(n, [&](Index y, Index u) { return m(u, y); });
            marked_.assign(static_cast<std::size_t>(n), 0);
            intoA_.assign(static_cast<std::size_t>(n), 0.0);
            intoB_.assign(static_cast<std::size_t>(n), 0.0);
            transposed_.resize(static_cast<std::size_t>(n) * n);
            for (Index y = 0; y < n; ++y)
                for (Index x = 0; x < n; ++x) transposed_[x * n + y] = M_[y * n + x];
            nonNullRows_.resize(blocks());
            nonNullCols_.resize(blocks());
            trialNonNullRows_.resize(blocks());
            trialNonNullCols_.resize(blocks());
        }
    }

    // Summaries of the partition in cluster (-1: the unit is listed nowhere).
    void rebuild(const int* cluster) {
        std::fill(rowSums_.begin(), rowSums_.end(), 0.0);
        std::fill(colSums_.begin(), colSums_.end(), 0.0);
        for (Index y = 0; y < n_; ++y) {
            const int cy = cluster[y];
            if (cy < 0) continue;
            for (Index x = 0; x < n_; ++x) {
                const int cx = cluster[x];
                if (cx < 0) continue;
                const double v = m(x, y);
                rowSums_[x * k_ + cy] += v;
                colSums_[y * k_ + cx] += v;
            }
        }
        std::fill(totals_.begin(), totals_.end(), 0.0);
        std::fill(diagonals_.begin(), diagonals_.end(), 0.0);
        for (Index x = 0; x < n_; ++x) {
            const int c = cluster[x];
            if (c < 0) continue;
            for (int i = 0; i < k_; ++i) totals_[at(c, i)] += rowSums_[x * k_ + i];
            diagonals_[c] += m(x, x);
        }
        if (lines_) {
            std::fill(nonNullRows_.begin(), nonNullRows_.end(), 0);
            std::fill(nonNullCols_.begin(), nonNullCols_.end(), 0);
            for (Index z = 0; z < n_; ++z) {
                const int c = cluster[z];
                if (c < 0) continue;
                for (int i = 0; i < k_; ++i) {
                    nonNullRows_[at(c, i)] += rowSums_[z * k_ + i] > 0;
                    nonNullCols_[at(i, c)] += colSums_[z * k_ + i] > 0;
                }
            }
        }
        trialTotals_ = totals_;
        trialDiagonals_ = diagonals_;
        trialNonNullRows_ = nonNullRows_;
        trialNonNullCols_ = nonNullCols_;
        forget();
    }

    // The summaries of the blocks in the rows and columns of the trial's two
    // clusters, with the trial applied; trialCluster holds its clusters.
    void trial(const Trial& t, const int* trialCluster) {
        restore();
        t_ = t;
        a_ = t.from[0];
        b_ = t.to[0];
        if (t.count == 1)
            trialTotals<1>(t);
        else
            trialTotals<2>(t);
        if (lines_) trialLines(t, trialCluster);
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
        forEachChangedBlock(a_, b_, k_, [&](int j, int i) {
            totals_[at(j, i)] = trialTotals_[at(j, i)];
            if (lines_) {
                nonNullRows_[at(j, i)] = trialNonNullRows_[at(j, i)];
                nonNullCols_[at(j, i)] = trialNonNullCols_[at(j, i)];
            }
        });
        diagonals_[a_] = trialDiagonals_[a_];
        diagonals_[b_] = trialDiagonals_[b_];
        forget();
    }

    // Of a block with the last trial applied.
    double total(int j, int i) const { return trialTotals_[at(j, i)]; }
    double diagonal(int c) const { return trialDiagonals_[c]; }
    int nonNullRows(int j, int i) const { return trialNonNullRows_[at(j, i)]; }
    int nonNullCols(int j, int i) const { return trialNonNullCols_[at(j, i)]; }
    // Row z into cluster i and column y from cluster j.
    double rowSum(Index z, int i) const {
        double s = rowSums_[z * k_ + i];
        if (i == a_ || i == b_)
            for (int p = 0; p < t_.count; ++p)
                s += coefficient(p, i) * m(z, t_.unit[p]);
        return s;
    }
    double colSum(Index y, int j) const {
        double s = colSums_[y * k_ + j];
        if (j == a_ || j == b_)
            for (int p = 0; p < t_.count; ++p)
                s += coefficient(p, j) * m(t_.unit[p], y);
        return s;
    }

private:
    std::size_t cells() const { return static_cast<std::size_t>(n_) * k_; }
    std::size_t blocks() const { return static_cast<std::size_t>(k_) * k_; }
    Index at(int j, int i) const { return static_cast<Index>(j) * k_ + i; }
    // No trial applied: the trial's summaries are the current ones.
    void forget() {
        t_.count = 0;
        a_ = b_ = -1;
    }
    // The blocks and clusters the last trial changed back to the current
    // partition's: the rows and columns of blocks of its two clusters.
    void restore() {
        if (a_ < 0) return;
        for (const int c : {a_, b_}) {
            for (int o = 0; o < k_; ++o) {
                trialTotals_[at(c, o)] = totals_[at(c, o)];
                trialTotals_[at(o, c)] = totals_[at(o, c)];
            }
            trialDiagonals_[c] = diagonals_[c];
            if (!lines_) continue;
            for (int o = 0; o < k_; ++o) {
                trialNonNullRows_[at(c, o)] = nonNullRows_[at(c, o)];
                trialNonNullRows_[at(o, c)] = nonNullRows_[at(o, c)];
                trialNonNullCols_[at(c, o)] = nonNullCols_[at(c, o)];
                trialNonNullCols_[at(o, c)] = nonNullCols_[at(o, c)];
            }
        }
    }
    // What the trial's unit p adds to cluster c: 1, -1 or 0.
    double coefficient(int p, int c) const {
        return (t_.to[p] == c) - (t_.from[p] == c);
    }
    // The totals of the changed blocks and the diagonals of the trial's
    // clusters with the trial applied, for a trial of count units: the
    // first leaves a for b, the second (of an exchange) leaves b for a. So
    // what the rows (columns) of a block (a, i) gain, those of (b, i) lose:
    // rowGain[i], the line of the unit entering a (of an exchange) minus
    // that of the unit leaving it into cluster i, without the cells between
    // the trial's units, which only the four blocks between a and b gain or
    // lose. The
    // sums are exact (see BlockSums), so the order of the terms does not
    // matter.
    template <int count>
    void trialTotals(const Trial& t) {
        const int a = a_, b = b_, k = k_;
        double cell[2][2] = {};
        for (int p = 0; p < count; ++p)
            for (int q = 0; q < count; ++q) cell[p][q] = m(t.unit[p], t.unit[q]);
        double* rowGain = rowGain_.data();
        double* colGain = colGain_.data();
        const double* leavingRow = &rowSums_[t.unit[0] * static_cast<Index>(k)];
        const double* leavingCol = &colSums_[t.unit[0] * static_cast<Index>(k)];
        if (count == 2) {
            const double* enteringRow = &rowSums_[t.unit[1] * static_cast<Index>(k)];
            const double* enteringCol = &colSums_[t.unit[1] * static_cast<Index>(k)];
            for (int i = 0; i < k; ++i) {
                rowGain[i] = enteringRow[i] - leavingRow[i];
                colGain[i] = enteringCol[i] - leavingCol[i];
            }
        } else {
            for (int i = 0; i < k; ++i) {
                rowGain[i] = -leavingRow[i];
                colGain[i] = -leavingCol[i];
            }
        }
        // Cell (p, q) between the trial's units lies in block (from p,
        // from q) before the trial and in (to p, to q) after it.
        rowGain[a] += cell[0][0] - cell[1][0];
        rowGain[b] += cell[0][1] - cell[1][1];
        colGain[a] += cell[0][0] - cell[0][1];
        colGain[b] += cell[1][0] - cell[1][1];
        double* rowA = &trialTotals_[at(a, 0)];
        double* rowB = &trialTotals_[at(b, 0)];
        const double* currentA = &totals_[at(a, 0)];
        const double* currentB = &totals_[at(b, 0)];
        for (int o = 0; o < k; ++o) {
            rowA[o] = currentA[o] + rowGain[o];
            rowB[o] = currentB[o] - rowGain[o];
            trialTotals_[at(o, a)] = totals_[at(o, a)] + colGain[o];
            trialTotals_[at(o, b)] = totals_[at(o, b)] - colGain[o];
        }
        const double uu = cell[0][0], uv = cell[0][1], vu = cell[1][0], vv = cell[1][1];
        trialTotals_[at(a, a)] = totals_[at(a, a)] + rowGain[a] + colGain[a] + (vv - uu);
        trialTotals_[at(a, b)] = totals_[at(a, b)] + rowGain[b] - colGain[a] + (vu - uv);
        trialTotals_[at(b, a)] = totals_[at(b, a)] - rowGain[a] + colGain[b] + (uv - vu);
        trialTotals_[at(b, b)] = totals_[at(b, b)] - rowGain[b] - colGain[b] + (uu - vv);
        trialDiagonals_[a] = diagonals_[a] + (vv - uu);
        trialDiagonals_[b] = diagonals_[b] + (uu - vv);
    }

public:
    // The cell in row x and column y.
    double m(Index x, Index y) const { return M_[y * n_ + x]; }

private:


    // Non-null rows and columns of the changed blocks. Lines into other
    // clusters than the trial's two change only for the trial's units. The
    // lines into the two are counted afresh when the trial's units have many
    // nonzero cells; otherwise a trial unit's lines leave the counts of its
    // old cluster and join those of its new one, and other lines change
    // only where they have a nonzero cell in a trial unit's column (row).
    void trialLines(const Trial& t, const int* trialCluster) {
        const int a = a_, b = b_;
        std::size_t nonzero = 0;
        for (int p = 0; p < t.count; ++p)
            nonzero += rowsOf_.of(t.unit[p]).size() + colsOf_.of(t.unit[p]).size();
        if (4 * nonzero > static_cast<std::size_t>(n_))
            countAfresh(t, trialCluster);
        else
            countChanges(t, trialCluster);
        for (int o = 0; o < k_; ++o) {
            if (o == a || o == b) continue;
            for (const int c : {a, b}) {
                int rows = nonNullRows_[at(c, o)], cols = nonNullCols_[at(o, c)];
                for (int p = 0; p < t.count; ++p) {
                    const Index u = t.unit[p];
                    const int rowNonNull = rowSums_[u * k_ + o] > 0;
                    const int colNonNull = colSums_[u * k_ + o] > 0;
                    rows += (t.to[p] == c ? rowNonNull : 0) -
                            (t.from[p] == c ? rowNonNull : 0);
                    cols += (t.to[p] == c ? colNonNull : 0) -
                            (t.from[p] == c ? colNonNull : 0);
                }
                trialNonNullRows_[at(c, o)] = rows;
                trialNonNullCols_[at(o, c)] = cols;
            }
        }
    }

    // The lines of every unit into a and b, counted with the trial applied.
    void countAfresh(const Trial& t, const int* trialCluster) {
        const int a = a_, b = b_;
        for (int c = 0; c < k_; ++c) {
            trialNonNullRows_[at(c, a)] = trialNonNullRows_[at(c, b)] = 0;
            trialNonNullCols_[at(a, c)] = trialNonNullCols_[at(b, c)] = 0;
        }
        // What a trial unit's column (row) adds to a and to b.
        double intoA[2], intoB[2];
        const double* col[2];
        const double* row[2];
        for (int p = 0; p < t.count; ++p) {
            intoA[p] = coefficient(p, a);
            intoB[p] = coefficient(p, b);
            col[p] = M_ + static_cast<Index>(t.unit[p]) * n_;
            row[p] = transposed_.data() + static_cast<Index>(t.unit[p]) * n_;
        }
        for (Index z = 0; z < n_; ++z) {
            const int c = trialCluster[z];
            if (c < 0) continue;
            double ra = rowSums_[z * k_ + a], rb = rowSums_[z * k_ + b];
            double ca = colSums_[z * k_ + a], cb = colSums_[z * k_ + b];
            for (int p = 0; p < t.count; ++p) {
                ra += intoA[p] * col[p][z];
                rb += intoB[p] * col[p][z];
                ca += intoA[p] * row[p][z];
                cb += intoB[p] * row[p][z];
            }
            trialNonNullRows_[at(c, a)] += ra > 0;
            trialNonNullRows_[at(c, b)] += rb > 0;
            trialNonNullCols_[at(a, c)] += ca > 0;
            trialNonNullCols_[at(b, c)] += cb > 0;
        }
    }

    // The current counts of the lines into a and b, changed by the lines
    // the trial changes.
    void countChanges(const Trial& t, const int* trialCluster) {
        const int a = a_, b = b_;
        for (int c = 0; c < k_; ++c) {
            for (const int i : {a, b}) {
                trialNonNullRows_[at(c, i)] = nonNullRows_[at(c, i)];
                trialNonNullCols_[at(i, c)] = nonNullCols_[at(i, c)];
            }
        }
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            for (const int i : {a, b}) {
                trialNonNullRows_[at(t.from[p], i)] -= rowSums_[u * k_ + i] > 0;
                trialNonNullRows_[at(t.to[p], i)] += rowSum(u, i) > 0;
                trialNonNullCols_[at(i, t.from[p])] -= colSums_[u * k_ + i] > 0;
                trialNonNullCols_[at(i, t.to[p])] += colSum(u, i) > 0;
            }
        }
        countOtherLines(t, trialCluster, rowsOf_, rowSums_,
                        [&](int c, int i) -> int& { return trialNonNullRows_[at(c, i)]; });
        countOtherLines(t, trialCluster, colsOf_, colSums_,
                        [&](int c, int i) -> int& { return trialNonNullCols_[at(i, c)]; });
    }

    // The lines z, other than the trial's, with a nonzero cell in a trial
    // unit's column (nonzero: of every unit those cells): what the trial
    // adds to their sums into a and b is gathered first, from the cells
    // listed with the units, and then each line's count(c, i) changes where
    // the sign of its sum does. The sums are exact (see BlockSums), so they
    // are the same in any order.
    template <class Count>
    void countOtherLines(const Trial& t, const int* trialCluster, const Nonzero& nonzero,
                         const std::vector<double>& sums, Count&& count) {
        const int a = a_, b = b_;
        const auto trialUnit = [&](int z) {
            return z == t.unit[0] || (t.count == 2 && z == t.unit[1]);
        };
        touched_.clear();
        for (int p = 0; p < t.count; ++p) {
            const double toA = coefficient(p, a), toB = coefficient(p, b);
            for (const Nonzero::Entry& cell : nonzero.of(t.unit[p])) {
                const int z = cell.unit;
                if (trialCluster[z] < 0 || trialUnit(z)) continue;
                if (!marked_[z]) {
                    marked_[z] = 1;
                    touched_.push_back(z);
                    intoA_[z] = intoB_[z] = 0.0;
                }
                intoA_[z] += toA * cell.value;
                intoB_[z] += toB * cell.value;
            }
        }
        for (const int z : touched_) {
            marked_[z] = 0;
            const int c = trialCluster[z];
            const double sa = sums[z * static_cast<Index>(k_) + a];
            const double sb = sums[z * static_cast<Index>(k_) + b];
            count(c, a) += (sa + intoA_[z] > 0) - (sa > 0);
            count(c, b) += (sb + intoB_[z] > 0) - (sb > 0);
        }
    }

    const double* M_;
    int n_, k_;
    bool lines_;
    // Of every unit u, the rows z with a nonzero cell (z, u) and the
    // columns y with a nonzero cell (u, y).
    Nonzero rowsOf_, colsOf_;
    // Scratch of countOtherLines: the lines met, and what the trial adds
    // to their sums into a and b.
    std::vector<char> marked_;
    std::vector<int> touched_;
    std::vector<double> intoA_, intoB_;
    std::vector<double> transposed_;  // rows as contiguous vectors
    // rowSums_[x * k + c]: row x into cluster c; colSums_[y * k + c]:
    // column y from cluster c.
    std::vector<double> rowSums_, colSums_;
    // Of the current partition and with the last trial applied (the same
    // outside the blocks and clusters it changes): block totals at(j, i),
    // diagonal sums of the clusters, non-null rows and columns of the
    // blocks.
    std::vector<double> totals_, trialTotals_;
    std::vector<double> diagonals_, trialDiagonals_;
    std::vector<int> nonNullRows_, nonNullCols_, trialNonNullRows_, trialNonNullCols_;
    // What the trial adds to the lines of cluster a into (from) every
    // cluster (see trialTotals).
    std::vector<double> rowGain_, colGain_;
    Trial t_{0, {-1, -1}, {-1, -1}, {-1, -1}};
    int a_ = -1, b_ = -1;
};

}  // namespace quorvane::search
