// Sums of cells over the rows and columns of the clusters of a partition,
// maintained through the moves and exchanges of a search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "optimisation/changing_lines.h"
#include "optimisation/overlay.h"
#include "optimisation/trial.h"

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

// The cells between the units of a trial: cell[p][q] in the row of its
// unit p and the column of its unit q.
struct TrialCells {
    double cell[2][2];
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
          totals_(k, 1, 1), rowGain_(k), colGain_(k), diagonalCells_(static_cast<std::size_t>(n)) {
        for (Index u = 0; u < n; ++u) diagonalCells_[u] = m(u, u);
        if (lines_) {
            rowsOf_ = Nonzero(n, [&](Index z, Index u) { return m(z, u); });
            colsOf_ = Nonzero(n, [&](Index y, Index u) { return m(u, y); });
            marked_.assign(static_cast<std::size_t>(n), 0);
            intoA_.assign(static_cast<std::size_t>(n), 0.0);
            intoB_.assign(static_cast<std::size_t>(n), 0.0);
            transposed_.resize(static_cast<std::size_t>(n) * n);
            for (Index y = 0; y < n; ++y)
                for (Index x = 0; x < n; ++x) transposed_[x * n + y] = M_[y * n + x];
            nonNullRows_ = TrialOverlay<int>(k, 1);
            nonNullCols_ = TrialOverlay<int>(k, 1);
            nonnegative_ = std::all_of(M, M + static_cast<Index>(n) * n,
                                       [](double v) { return v >= 0; });
        }
        if (nonnegative_) {
            rowNonzero_.resize(cells());
            colNonzero_.resize(cells());
            changing_ = ChangingLines(n, k);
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
        totals_.clear();
        for (Index x = 0; x < n_; ++x) {
            const int c = cluster[x];
            if (c < 0) continue;
            for (int i = 0; i < k_; ++i) *totals_.currentBlock(c, i) += rowSums_[x * k_ + i];
            *totals_.currentDiagonal(c) += m(x, x);
        }
        if (lines_) {
            nonNullRows_.clear();
            nonNullCols_.clear();
            for (Index z = 0; z < n_; ++z) {
                const int c = cluster[z];
                if (c < 0) continue;
                for (int i = 0; i < k_; ++i) {
                    *nonNullRows_.currentBlock(c, i) += rowSums_[z * k_ + i] > 0;
                    *nonNullCols_.currentBlock(i, c) += colSums_[z * k_ + i] > 0;
                }
            }
        }
        if (nonnegative_) {
            std::fill(rowNonzero_.begin(), rowNonzero_.end(), 0);
            std::fill(colNonzero_.begin(), colNonzero_.end(), 0);
            for (Index u = 0; u < n_; ++u)
                if (cluster[u] >= 0) countNonzero(u, cluster[u], 1);
            changing_.rebuild([&](int c) { listLines(c, cluster); });
        }
        forget();
    }

    // The cells between the trial's units. Those of a unit with itself come
    // from a copy of the diagonal: the search tries one unit with many
    // others in turn, and a cell read from the matrix is a cache miss.
    TrialCells cellsOf(const Trial& t) const {
        TrialCells cells{};
        for (int p = 0; p < t.count; ++p)
            for (int q = 0; q < t.count; ++q)
                cells.cell[p][q] = p == q ? diagonalCells_[t.unit[p]] : m(t.unit[p], t.unit[q]);
        return cells;
    }

    // The summaries of the blocks in the rows and columns of the trial's two
    // clusters, with the trial applied; trialCluster holds its clusters and
    // cells the cells between its units (cellsOf).
    void trial(const Trial& t, const int* trialCluster, const TrialCells& cells) {
        t_ = t;
        a_ = t.from[0];
        b_ = t.to[0];
        totals_.open(a_, b_);
        if (t.count == 1)
            trialTotals<1>(t, cells);
        else
            trialTotals<2>(t, cells);
        if (lines_) trialLines(t, trialCluster);
    }

    // The current partition becomes the last trial's, which cluster holds.
    void accept(const Trial& t, const int* cluster) {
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
        totals_.accept();
        nonNullRows_.accept();
        nonNullCols_.accept();
        if (nonnegative_) {
            for (int p = 0; p < t.count; ++p) {
                countNonzero(t.unit[p], t.from[p], -1);
                countNonzero(t.unit[p], t.to[p], 1);
            }
            changing_.update(a_, b_, cluster, [&](int c) { listLines(c, cluster); });
        }
        forget();
    }

    // Of a block with the last trial applied.
    double total(int j, int i) const { return *totals_.block(j, i); }
    double diagonal(int c) const { return *totals_.diagonal(c); }
    int nonNullRows(int j, int i) const { return *nonNullRows_.block(j, i); }
    int nonNullCols(int j, int i) const { return *nonNullCols_.block(j, i); }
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
    // No trial applied: the trial's summaries are the current ones.
    void forget() {
        t_.count = 0;
        a_ = b_ = -1;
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
    void trialTotals(const Trial& t, const TrialCells& cells) {
        const int a = a_, b = b_, k = k_;
        double cell[2][2] = {};
        for (int p = 0; p < count; ++p)
            for (int q = 0; q < count; ++q) cell[p][q] = cells.cell[p][q];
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
        // Blocks (j, i) lie at j * k + i: the row of a's blocks is
        // contiguous, its column strided by k.
        double* rowA = totals_.trialBlock(a, 0);
        double* rowB = totals_.trialBlock(b, 0);
        double* colA = totals_.trialBlock(0, a);
        double* colB = totals_.trialBlock(0, b);
        const double* currentRowA = totals_.currentBlock(a, 0);
        const double* currentRowB = totals_.currentBlock(b, 0);
        const double* currentColA = totals_.currentBlock(0, a);
        const double* currentColB = totals_.currentBlock(0, b);
        for (int o = 0; o < k; ++o) {
            const Index col = static_cast<Index>(o) * k;
            rowA[o] = currentRowA[o] + rowGain[o];
            rowB[o] = currentRowB[o] - rowGain[o];
            colA[col] = currentColA[col] + colGain[o];
            colB[col] = currentColB[col] - colGain[o];
        }
        const double uu = cell[0][0], uv = cell[0][1], vu = cell[1][0], vv = cell[1][1];
        const auto set = [&](int j, int i, double change) {
            *totals_.trialBlock(j, i) = *totals_.currentBlock(j, i) + change;
        };
        set(a, a, rowGain[a] + colGain[a] + (vv - uu));
        set(a, b, rowGain[b] - colGain[a] + (vu - uv));
        set(b, a, -rowGain[a] + colGain[b] + (uv - vu));
        set(b, b, -rowGain[b] - colGain[b] + (uu - vv));
        *totals_.trialDiagonal(a) = *totals_.currentDiagonal(a) + (vv - uu);
        *totals_.trialDiagonal(b) = *totals_.currentDiagonal(b) + (uu - vv);
    }

public:
    // The cell in row x and column y.
    double m(Index x, Index y) const { return M_[y * n_ + x]; }

private:


    // Non-null rows and columns of the changed blocks. Lines into other
    // clusters than the trial's two change only for the trial's units. A
    // trial unit's lines leave the counts of its old cluster and join those
    // of its new one; of the other lines into the two, only those the trial
    // can change are read (see changedLines) where no cell is negative.
    // Otherwise they change only where they have a nonzero cell in a trial
    // unit's column (row), and are counted afresh when the trial's units
    // have many nonzero cells.
    void trialLines(const Trial& t, const int* trialCluster) {
        const int a = a_, b = b_;
        nonNullRows_.open(a, b);
        nonNullCols_.open(a, b);
        std::size_t nonzero = 0;
        for (int p = 0; p < t.count; ++p)
            nonzero += rowsOf_.of(t.unit[p]).size() + colsOf_.of(t.unit[p]).size();
        if (!nonnegative_ && 4 * nonzero > static_cast<std::size_t>(n_))
            countAfresh(t, trialCluster);
        else
            countChanges(t, trialCluster);
        for (int o = 0; o < k_; ++o) {
            if (o == a || o == b) continue;
            for (const int c : {a, b}) {
                int rows = *nonNullRows_.currentBlock(c, o), cols = *nonNullCols_.currentBlock(o, c);
                for (int p = 0; p < t.count; ++p) {
                    const Index u = t.unit[p];
                    const int rowNonNull = rowSums_[u * k_ + o] > 0;
                    const int colNonNull = colSums_[u * k_ + o] > 0;
                    rows += (t.to[p] == c ? rowNonNull : 0) -
                            (t.from[p] == c ? rowNonNull : 0);
                    cols += (t.to[p] == c ? colNonNull : 0) -
                            (t.from[p] == c ? colNonNull : 0);
                }
                *nonNullRows_.trialBlock(c, o) = rows;
                *nonNullCols_.trialBlock(o, c) = cols;
            }
        }
    }

    // The lines of every unit into a and b, counted with the trial applied.
    void countAfresh(const Trial& t, const int* trialCluster) {
        const int a = a_, b = b_;
        for (int c = 0; c < k_; ++c) {
            *nonNullRows_.trialBlock(c, a) = *nonNullRows_.trialBlock(c, b) = 0;
            *nonNullCols_.trialBlock(a, c) = *nonNullCols_.trialBlock(b, c) = 0;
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
            *nonNullRows_.trialBlock(c, a) += ra > 0;
            *nonNullRows_.trialBlock(c, b) += rb > 0;
            *nonNullCols_.trialBlock(a, c) += ca > 0;
            *nonNullCols_.trialBlock(b, c) += cb > 0;
        }
    }

    // The current counts of the lines into a and b, changed by the lines
    // the trial changes.
    void countChanges(const Trial& t, const int* trialCluster) {
        const int a = a_, b = b_;
        for (int c = 0; c < k_; ++c) {
            for (const int i : {a, b}) {
                *nonNullRows_.trialBlock(c, i) = *nonNullRows_.currentBlock(c, i);
                *nonNullCols_.trialBlock(i, c) = *nonNullCols_.currentBlock(i, c);
            }
        }
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            for (const int i : {a, b}) {
                *nonNullRows_.trialBlock(t.from[p], i) -= rowSums_[u * k_ + i] > 0;
                *nonNullRows_.trialBlock(t.to[p], i) += rowSum(u, i) > 0;
                *nonNullCols_.trialBlock(i, t.from[p]) -= colSums_[u * k_ + i] > 0;
                *nonNullCols_.trialBlock(i, t.to[p]) += colSum(u, i) > 0;
            }
        }
        if (nonnegative_) {
            changedLines(t, trialCluster,
                         {rowsOf_, changing_.carriedRows, changing_.openRows, rowNonzero_, M_},
                         [&](int c, int i) -> int& { return *nonNullRows_.trialBlock(c, i); });
            changedLines(t, trialCluster,
                         {colsOf_, changing_.carriedCols, changing_.openCols, colNonzero_,
                          transposed_.data()},
                         [&](int c, int i) -> int& { return *nonNullCols_.trialBlock(i, c); });
            return;
        }
        countOtherLines(t, trialCluster, rowsOf_, rowSums_,
                        [&](int c, int i) -> int& { return *nonNullRows_.trialBlock(c, i); });
        countOtherLines(t, trialCluster, colsOf_, colSums_,
                        [&](int c, int i) -> int& { return *nonNullCols_.trialBlock(i, c); });
    }

    // Of nonnegative cells: the nonzero cells of unit u's column and row
    // join (sign 1) or leave (-1) the counts of their lines into (from)
    // cluster c.
    void countNonzero(Index u, int c, int sign) {
        const Index k = k_;
        for (const Nonzero::Entry& cell : rowsOf_.of(u)) rowNonzero_[cell.unit * k + c] += sign;
        for (const Nonzero::Entry& cell : colsOf_.of(u)) colNonzero_[cell.unit * k + c] += sign;
    }

    // Of nonnegative cells and cluster c: the lines with no nonzero cell
    // into (from) c, and those with one, listed with the unit of that cell.
    void listLines(int c, const int* cluster) {
        // The member of c among the units of a line's nonzero cells.
        const auto carrier = [&](Nonzero::Range cells) {
            for (const Nonzero::Entry& cell : cells)
                if (cluster[cell.unit] == c) return cell.unit;
            return -1;  // not reached: the count says there is one
        };
        for (Index z = 0; z < n_; ++z) {
            if (cluster[z] < 0) continue;
            const Index line = z * k_ + c;
            if (rowNonzero_[line] == 0) changing_.openRows[c].push_back(static_cast<int>(z));
            if (colNonzero_[line] == 0) changing_.openCols[c].push_back(static_cast<int>(z));
            if (rowNonzero_[line] == 1) {
                const int w = carrier(colsOf_.of(z));
                if (w >= 0) changing_.carriedRows[w].push_back(static_cast<int>(z));
            }
            if (colNonzero_[line] == 1) {
                const int w = carrier(rowsOf_.of(z));
                if (w >= 0) changing_.carriedCols[w].push_back(static_cast<int>(z));
            }
        }
    }

    // The lines of one orientation as changedLines reads them: of every
    // unit w the lines with a nonzero cell in w, and those whose only
    // nonzero cell into (from) w's cluster is w's; of every cluster the
    // lines without a nonzero cell there; the nonzero cells of every line
    // into every cluster; the cells of unit w's lines from cells + w * n.
    struct Lines {
        const Nonzero& nonzero;
        const std::vector<std::vector<int>>& carried;
        const std::vector<std::vector<int>>& zero;
        const std::vector<int>& counts;
        const double* cells;
    };

    // Of nonnegative cells, where a line's sum is positive exactly where
    // one of its cells is: the lines z other than the trial's whose
    // non-null state into a or b the trial changes, each moved in
    // count(c, i). Into a a line loses its cell in u (from a to b) and
    // gains that in v (from b to a; none for a move), into b the other way
    // round. It becomes null only where the lost cell was its only nonzero
    // one there and the gained one is zero: the line is listed as carried
    // by the unit. It becomes non-null only where it had no nonzero cell
    // there and the gained one is not zero: it is listed with the unit and
    // with the cluster, and the shorter list of the two is read.
    template <class Count>
    void changedLines(const Trial& t, const int* trialCluster, const Lines& lines,
                      Count&& count) {
        const Index u = t.unit[0], v = t.count == 2 ? t.unit[1] : -1;
        const Index n = n_, k = k_;
        const auto other = [&](Index z) { return trialCluster[z] >= 0 && z != u && z != v; };
        // The cells of unit w join cluster i.
        const auto rise = [&](int i, Index w) {
            const Nonzero::Range listed = lines.nonzero.of(w);
            const std::vector<int>& zero = lines.zero[i];
            const double* cell = lines.cells + w * n;
            if (listed.size() < zero.size()) {
                for (const Nonzero::Entry& e : listed)
                    if (other(e.unit) && lines.counts[e.unit * k + i] == 0)
                        ++count(trialCluster[e.unit], i);
            } else {
                for (const int z : zero)
                    if (other(z) && cell[z] != 0) ++count(trialCluster[z], i);
            }
        };
        // The cells of unit w leave cluster i, which gains those of unit
        // gained (-1: none). Whether a gained cell is zero is read from the
        // network, or, where the gained unit has few nonzero cells, from
        // marks set on them: a read of the network is a cache miss.
        const auto fall = [&](int i, Index w, Index gained) {
            const std::vector<int>& carried = lines.carried[w];
            if (carried.empty()) return;
            const Nonzero::Range nonzero =
                gained >= 0 ? lines.nonzero.of(gained) : Nonzero::Range{nullptr, nullptr};
            const bool marks = nonzero.size() <= 32 * carried.size();
            const double* cell = lines.cells + (gained >= 0 ? gained : 0) * n;
            if (marks)
                for (const Nonzero::Entry& e : nonzero) marked_[e.unit] = 1;
            for (const int z : carried) {
                const bool zero = marks ? marked_[z] == 0 : cell[z] == 0;
                if (other(z) && zero) --count(trialCluster[z], i);
            }
            if (marks)
                for (const Nonzero::Entry& e : nonzero) marked_[e.unit] = 0;
        };
        ChangingLines::forEachChange(t, a_, b_, rise, fall);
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
    // Scratch of countOtherLines (and the marks of changedLines): the
    // lines met, and what the trial adds to their sums into a and b.
    std::vector<char> marked_;
    std::vector<int> touched_;
    std::vector<double> intoA_, intoB_;
    std::vector<double> transposed_;  // rows as contiguous vectors
    // With lines and no negative cell: the nonzero cells of every row into
    // and every column from every cluster (z * k + c), the lines whose only
    // nonzero cell into (from) a unit's cluster is the unit's, and of every
    // cluster the listed lines with none there (see changedLines).
    bool nonnegative_ = false;
    std::vector<int> rowNonzero_, colNonzero_;
    ChangingLines changing_;  // open: the lines without a nonzero cell there
    // rowSums_[x * k + c]: row x into cluster c; colSums_[y * k + c]:
    // column y from cluster c.
    std::vector<double> rowSums_, colSums_;
    // Of the current partition and with the last trial applied: the
    // totals of the blocks with the diagonal sums of the clusters, and the
    // non-null rows and columns of the blocks.
    TrialOverlay<double> totals_;
    TrialOverlay<int> nonNullRows_, nonNullCols_;
    // What the trial adds to the lines of cluster a into (from) every
    // cluster (see trialTotals).
    std::vector<double> rowGain_, colGain_;
    std::vector<double> diagonalCells_;  // of the matrix
    Trial t_{0, {-1, -1}, {-1, -1}, {-1, -1}};
    int a_ = -1, b_ = -1;
};

}  // namespace quorvane::search
