// The non-null rows and columns of the blocks of a partition (those whose
// sum is positive), maintained through the moves and exchanges of a search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "optimisation/changing_lines.h"
#include "optimisation/line_sums.h"
#include "optimisation/nonzero.h"
#include "optimisation/overlay.h"
#include "optimisation/trial.h"

namespace quorvane::search {

// The counts of the non-null rows and columns of every block of one n x n
// matrix, of the current partition and with a trial applied, beside the
// line sums of the same matrix and partition, which every call is given.
//
// A trial changes the counts only of the blocks in the rows and columns of
// its two clusters a and b. A trial unit's lines leave the counts of its old
// cluster and join those of its new one; of the other lines, those into
// clusters other than a and b keep their sums, and those into a and b change
// theirs only by the cells in the trial units. These are found in one of
// three ways: where no cell is negative, a line's sum is positive exactly
// where one of its cells is, and only the lines kept listed as ones the
// trial can change are read (ChangingLines); otherwise the lines with a
// nonzero cell in a trial unit, from an index of the nonzero cells, or every
// line afresh when the trial's units have many nonzero cells.
class NonNullLines {
public:
    using Index = std::ptrdiff_t;

    // rowsOf: of every column u the rows z with a nonzero cell (z, u), the
    // index of the line sums (LineSums::nonzero), which must outlive this.
    NonNullLines(const double* M, int n, int k, const Nonzero& rowsOf)
        : M_(M), n_(n), k_(k), rowsOf_(&rowsOf),
          colsOf_(n, [&](Index y, Index u) { return M[y * n + u]; }),
          transposed_(static_cast<std::size_t>(n) * n), rows_(k, false), cols_(k, false),
          marked_(static_cast<std::size_t>(n), 0), intoA_(static_cast<std::size_t>(n), 0.0),
          intoB_(static_cast<std::size_t>(n), 0.0),
          nonnegative_(std::all_of(M, M + static_cast<Index>(n) * n,
                                   [](double v) { return v >= 0; })) {
        for (Index y = 0; y < n; ++y)
            for (Index x = 0; x < n; ++x) transposed_[x * n + y] = M[y * n + x];
        if (nonnegative_) {
            rowNonzero_.resize(static_cast<std::size_t>(n) * k);
            colNonzero_.resize(static_cast<std::size_t>(n) * k);
            changingRows_ = ChangingLines(n, k);
            changingCols_ = ChangingLines(n, k);
        }
    }

    // Of the partition in cluster, whose line sums are sums.
    void rebuild(const int* cluster, const LineSums& sums) {
        rows_.clear();
        cols_.clear();
        for (Index z = 0; z < n_; ++z) {
            const int c = cluster[z];
            if (c < 0) continue;
            const double* row = sums.rows(z);
            const double* col = sums.cols(z);
            for (int i = 0; i < k_; ++i) {
                *rows_.currentBlock(c, i) += row[i] > 0;
                *cols_.currentBlock(i, c) += col[i] > 0;
            }
        }
        rows_.built();
        cols_.built();
        if (!nonnegative_) return;
        std::fill(rowNonzero_.begin(), rowNonzero_.end(), 0);
        std::fill(colNonzero_.begin(), colNonzero_.end(), 0);
        for (Index u = 0; u < n_; ++u)
            if (cluster[u] >= 0) countNonzero(u, cluster[u], 1);
        changingRows_.rebuild(cluster, Nonnegative<false>{*this, cluster});
        changingCols_.rebuild(cluster, Nonnegative<true>{*this, cluster});
    }

    // The counts of the changed blocks with trial t applied, whose line
    // sums are sums; trialCluster holds its partition.
    void trial(const Trial& t, const int* trialCluster, const LineSums& sums) {
        const int a = t.from[0], b = t.to[0];
        rows_.open(a, b);
        cols_.open(a, b);
        std::size_t nonzero = 0;
        for (int p = 0; p < t.count; ++p)
            nonzero += rowsOf_->of(t.unit[p]).size() + colsOf_.of(t.unit[p]).size();
        if (!nonnegative_ && 4 * nonzero > static_cast<std::size_t>(n_))
            countAfresh(t, trialCluster, sums);
        else
            countChanges(t, trialCluster, sums);
        for (int o = 0; o < k_; ++o) {
            if (o == a || o == b) continue;
            for (const int c : {a, b}) {
                int rows = *rows_.currentBlock(c, o), cols = *cols_.currentBlock(o, c);
                for (int p = 0; p < t.count; ++p) {
                    const Index u = t.unit[p];
                    const int rowNonNull = sums.rows(u)[o] > 0;
                    const int colNonNull = sums.cols(u)[o] > 0;
                    rows += (t.to[p] == c ? rowNonNull : 0) - (t.from[p] == c ? rowNonNull : 0);
                    cols += (t.to[p] == c ? colNonNull : 0) - (t.from[p] == c ? colNonNull : 0);
                }
                *rows_.trialBlock(c, o) = rows;
                *cols_.trialBlock(o, c) = cols;
            }
        }
    }

    // The current partition becomes the last trial's, which cluster holds.
    void accept(const Trial& t, const int* cluster) {
        rows_.accept();
        cols_.accept();
        if (!nonnegative_) return;
        for (int p = 0; p < t.count; ++p) {
            countNonzero(t.unit[p], t.from[p], -1);
            countNonzero(t.unit[p], t.to[p], 1);
        }
        const int a = t.from[0], b = t.to[0];
        changingRows_.update(a, b, cluster, Nonnegative<false>{*this, cluster});
        changingCols_.update(a, b, cluster, Nonnegative<true>{*this, cluster});
    }

    // Of block (j, i) with the last trial applied.
    int rows(int j, int i) const { return *rows_.block(j, i); }
    int cols(int j, int i) const { return *cols_.block(j, i); }

private:
    // The lines of every unit into a and b, counted with the trial applied.
    void countAfresh(const Trial& t, const int* trialCluster, const LineSums& sums) {
        const int a = t.from[0], b = t.to[0];
        for (int c = 0; c < k_; ++c) {
            *rows_.trialBlock(c, a) = *rows_.trialBlock(c, b) = 0;
            *cols_.trialBlock(a, c) = *cols_.trialBlock(b, c) = 0;
        }
        // What a trial unit's column (row) adds to a and to b.
        double intoA[2], intoB[2];
        const double* col[2];
        const double* row[2];
        for (int p = 0; p < t.count; ++p) {
            intoA[p] = sums.coefficient(p, a);
            intoB[p] = sums.coefficient(p, b);
            col[p] = M_ + static_cast<Index>(t.unit[p]) * n_;
            row[p] = transposed_.data() + static_cast<Index>(t.unit[p]) * n_;
        }
        for (Index z = 0; z < n_; ++z) {
            const int c = trialCluster[z];
            if (c < 0) continue;
            double ra = sums.rows(z)[a], rb = sums.rows(z)[b];
            double ca = sums.cols(z)[a], cb = sums.cols(z)[b];
            for (int p = 0; p < t.count; ++p) {
                ra += intoA[p] * col[p][z];
                rb += intoB[p] * col[p][z];
                ca += intoA[p] * row[p][z];
                cb += intoB[p] * row[p][z];
            }
            *rows_.trialBlock(c, a) += ra > 0;
            *rows_.trialBlock(c, b) += rb > 0;
            *cols_.trialBlock(a, c) += ca > 0;
            *cols_.trialBlock(b, c) += cb > 0;
        }
    }

    // The current counts of the lines into a and b, changed by the lines
    // the trial changes.
    void countChanges(const Trial& t, const int* trialCluster, const LineSums& sums) {
        const int a = t.from[0], b = t.to[0];
        for (int c = 0; c < k_; ++c) {
            for (const int i : {a, b}) {
                *rows_.trialBlock(c, i) = *rows_.currentBlock(c, i);
                *cols_.trialBlock(i, c) = *cols_.currentBlock(i, c);
            }
        }
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            for (const int i : {a, b}) {
                *rows_.trialBlock(t.from[p], i) -= sums.rows(u)[i] > 0;
                *rows_.trialBlock(t.to[p], i) += sums.rowSum(u, i) > 0;
                *cols_.trialBlock(i, t.from[p]) -= sums.cols(u)[i] > 0;
                *cols_.trialBlock(i, t.to[p]) += sums.colSum(u, i) > 0;
            }
        }
        if (nonnegative_) {
            changingRows_.trial(t, trialCluster, Nonnegative<false>{*this, trialCluster});
            changingCols_.trial(t, trialCluster, Nonnegative<true>{*this, trialCluster});
            return;
        }
        otherLines(t, trialCluster, sums, *rowsOf_, [&](Index z) { return sums.rows(z); },
                   [&](int c, int i) -> int& { return *rows_.trialBlock(c, i); });
        otherLines(t, trialCluster, sums, colsOf_, [&](Index z) { return sums.cols(z); },
                   [&](int c, int i) -> int& { return *cols_.trialBlock(i, c); });
    }

    // Of nonnegative cells: the nonzero cells of unit u's column and row
    // join (sign 1) or leave (-1) the counts of their lines into (from)
    // cluster c.
    void countNonzero(Index u, int c, int sign) {
        const Index k = k_;
        for (const Nonzero::Entry& cell : rowsOf_->of(u)) rowNonzero_[cell.unit * k + c] += sign;
        for (const Nonzero::Entry& cell : colsOf_.of(u)) colNonzero_[cell.unit * k + c] += sign;
    }

    // Of nonnegative cells, the non-null state of the rows (columns) as
    // ChangingLines reads it: a line is open into a cluster where none of
    // its cells there is nonzero, and carried by a unit where the unit's
    // cell is its only nonzero one there. Rows z meet a unit w in the cells
    // (z, w) of w's column, columns y in the cells (w, y) of w's row.
    template <bool columns>
    struct Nonnegative {
        NonNullLines& lines;
        const int* cluster;  // the partition the counts are read with

        // Of every unit w, the lines with a nonzero cell in w; of every
        // line, its nonzero cells; the nonzero cells of every line into
        // every cluster (z * k + c); the cells of unit w's lines from
        // cells + w * n.
        const Nonzero& meeting() const { return columns ? lines.colsOf_ : *lines.rowsOf_; }
        const Nonzero& cellsOfLine() const { return columns ? *lines.rowsOf_ : lines.colsOf_; }
        const std::vector<int>& nonzero() const {
            return columns ? lines.colNonzero_ : lines.rowNonzero_;
        }
        // The count of non-null lines of z's cluster into (from) i.
        int& count(Index z, int i) const {
            const int c = cluster[z];
            return columns ? *lines.cols_.trialBlock(i, c) : *lines.rows_.trialBlock(c, i);
        }

        bool open(Index z, int c) const { return nonzero()[z * lines.k_ + c] == 0; }
        int carrier(Index z, int c, const int* partition) const {
            if (nonzero()[z * lines.k_ + c] != 1) return -1;
            for (const Nonzero::Entry& cell : cellsOfLine().of(z))
                if (partition[cell.unit] == c) return cell.unit;
            return -1;  // not reached: the count says there is one
        }

        std::size_t raisingCount(Index w) const { return meeting().of(w).size(); }
        template <class Visit>
        void forEachRaising(Index w, Visit&& visit) const {
            for (const Nonzero::Entry& cell : meeting().of(w)) visit(cell.unit);
        }
        struct Rising {
            const Nonnegative& state;
            int i;
            const double* cell;  // of unit w in every line
            void ifOpen(Index z) const {
                if (state.open(z, i)) ++state.count(z, i);
            }
            void ifRaised(Index z) const {
                if (cell[z] != 0) ++state.count(z, i);
            }
        };
        Rising rising(int i, Index w) const { return {*this, i, cells() + w * lines.n_}; }
        // Whether a gained cell is zero is read from the matrix, or, where
        // the gained unit has few nonzero cells, from marks set on them: a
        // read of the matrix is a cache miss.
        template <class Visit>
        void fall(int i, Index gained, std::size_t carried, Visit&& visit) const {
            const Nonzero::Range nonzero =
                gained >= 0 ? meeting().of(gained) : Nonzero::Range{nullptr, nullptr};
            const bool marks = nonzero.size() <= 32 * carried;
            const double* cell = cells() + (gained >= 0 ? gained : 0) * lines.n_;
            std::vector<char>& marked = lines.marked_;
            if (marks)
                for (const Nonzero::Entry& e : nonzero) marked[e.unit] = 1;
            visit([&](Index z) {
                const bool zero = marks ? marked[z] == 0 : cell[z] == 0;
                if (zero) --count(z, i);
            });
            if (marks)
                for (const Nonzero::Entry& e : nonzero) marked[e.unit] = 0;
        }

    private:
        const double* cells() const {
            return columns ? lines.transposed_.data() : lines.M_;
        }
    };

    // The lines z, other than the trial's, with a nonzero cell in a trial
    // unit's column (nonzero: of every unit those cells): what the trial
    // adds to their sums into a and b is gathered first, from the cells
    // listed with the units, and then each line's count(c, i) changes where
    // the sign of its sum does (sumsOf(z): its current sums). The sums are
    // exact (see BlockSums), so they are the same in any order.
    template <class SumsOf, class Count>
    void otherLines(const Trial& t, const int* trialCluster, const LineSums& sums,
                    const Nonzero& nonzero, SumsOf&& sumsOf, Count&& count) {
        const int a = t.from[0], b = t.to[0];
        const auto trialUnit = [&](int z) {
            return z == t.unit[0] || (t.count == 2 && z == t.unit[1]);
        };
        touched_.clear();
        for (int p = 0; p < t.count; ++p) {
            const double toA = sums.coefficient(p, a), toB = sums.coefficient(p, b);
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
            const double sa = sumsOf(z)[a];
            const double sb = sumsOf(z)[b];
            count(c, a) += (sa + intoA_[z] > 0) - (sa > 0);
            count(c, b) += (sb + intoB_[z] > 0) - (sb > 0);
        }
    }

    const double* M_;  // columns as contiguous vectors
    int n_, k_;
    // Of every unit u, the rows z with a nonzero cell (z, u) and the
    // columns y with a nonzero cell (u, y).
    const Nonzero* rowsOf_;
    Nonzero colsOf_;
    std::vector<double> transposed_;  // rows as contiguous vectors
    // Of every block, current and with the last trial applied.
    TrialOverlay<int, 1> rows_, cols_;
    // Scratch, clear between uses: marks on units (of the lines otherLines
    // meets, or of the nonzero cells of a gained unit), the lines met, and
    // what the trial adds to their sums into a and b.
    std::vector<char> marked_;
    std::vector<int> touched_;
    std::vector<double> intoA_, intoB_;
    // With no negative cell: the nonzero cells of every row into and every
    // column from every cluster (z * k + c), and the lines a trial can
    // change.
    bool nonnegative_;
    std::vector<int> rowNonzero_, colNonzero_;
    ChangingLines changingRows_, changingCols_;
};

}  // namespace quorvane::search
