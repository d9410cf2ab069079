// Sums of cells over the rows, columns and blocks of the clusters of a
// partition, maintained through the moves and exchanges of a search.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "optimisation/line_sums.h"
#include "optimisation/non_null_lines.h"
#include "optimisation/overlay.h"
#include "optimisation/trial.h"

namespace quorvane::search {

// The cells between the units of a trial: cell[p][q] in the row of its
// unit p and the column of its unit q.
struct TrialCells {
    double cell[2][2];
};

// The sums of one matrix of a one-mode network of n units in k clusters: of
// every row and column into every cluster (LineSums), of every block and of
// the diagonal of every cluster, and, with lines, the counts of non-null
// rows and columns of every block (NonNullLines); and the same with the
// last trial applied. Exact as long as every sum of cells is (see
// SummaryEvaluation::exact).
class BlockSums {
public:
    using Index = std::ptrdiff_t;

    BlockSums(const double* M, int n, int k, bool lines)
        : sums_(M, n, k, lines), k_(k), totals_(k, true), rowGain_(k), colGain_(k),
          diagonalCells_(static_cast<std::size_t>(n)) {
        for (Index u = 0; u < n; ++u) diagonalCells_[u] = m(u, u);
        if (lines) lines_.emplace(M, n, k, sums_.nonzero());
    }

    // Summaries of the partition in cluster (-1: the unit is listed nowhere).
    void rebuild(const int* cluster) {
        sums_.rebuild(cluster);
        totals_.clear();
        const Index n = static_cast<Index>(diagonalCells_.size());
        for (Index x = 0; x < n; ++x) {
            const int c = cluster[x];
            if (c < 0) continue;
            const double* row = sums_.rows(x);
            for (int i = 0; i < k_; ++i) *totals_.currentBlock(c, i) += row[i];
            *totals_.currentDiagonal(c) += m(x, x);
        }
        totals_.built();
        if (lines_) lines_->rebuild(cluster, sums_);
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
        sums_.trial(t);
        totals_.open(t.from[0], t.to[0]);
        if (t.count == 1)
            trialTotals<1>(t, cells);
        else
            trialTotals<2>(t, cells);
        if (lines_) lines_->trial(t, trialCluster, sums_);
    }

    // The current partition becomes the last trial's, which cluster holds.
    void accept(const Trial& t, const int* cluster) {
        sums_.accept(t);
        totals_.accept();
        if (lines_) lines_->accept(t, cluster);
    }

    // Of a block with the last trial applied.
    double total(int j, int i) const { return *totals_.block(j, i); }
    double diagonal(int c) const { return *totals_.diagonal(c); }
    int nonNullRows(int j, int i) const { return lines_->rows(j, i); }
    int nonNullCols(int j, int i) const { return lines_->cols(j, i); }
    // Row z into cluster i and column y from cluster j.
    double rowSum(Index z, int i) const { return sums_.rowSum(z, i); }
    double colSum(Index y, int j) const { return sums_.colSum(y, j); }
    // The cell in row x and column y.
    double m(Index x, Index y) const { return sums_.m(x, y); }

private:
    // The totals of the changed blocks and the diagonals of the trial's
    // clusters with the trial applied, for a trial of count units: the
    // first leaves a for b, the second (of an exchange) leaves b for a. So
    // what the rows (columns) of a block (a, i) gain, those of (b, i) lose:
    // rowGain[i], the line of the unit entering a (of an exchange) minus
    // that of the unit leaving it into cluster i, without the cells between
    // the trial's units, which only the four blocks between a and b gain or
    // lose. The sums are exact (see BlockSums), so the order of the terms
    // does not matter.
    template <int count>
    void trialTotals(const Trial& t, const TrialCells& cells) {
        const int a = t.from[0], b = t.to[0], k = k_;
        double cell[2][2] = {};
        for (int p = 0; p < count; ++p)
            for (int q = 0; q < count; ++q) cell[p][q] = cells.cell[p][q];
        double* rowGain = rowGain_.data();
        double* colGain = colGain_.data();
        const double* leavingRow = sums_.rows(t.unit[0]);
        const double* leavingCol = sums_.cols(t.unit[0]);
        if (count == 2) {
            const double* enteringRow = sums_.rows(t.unit[1]);
            const double* enteringCol = sums_.cols(t.unit[1]);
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
        // Block (j, i) lies at j * k + i: a row of blocks is contiguous, a
        // column strided by k.
        double* trialRowA = totals_.trialBlock(a, 0);
        double* trialRowB = totals_.trialBlock(b, 0);
        double* trialColA = totals_.trialBlock(0, a);
        double* trialColB = totals_.trialBlock(0, b);
        const double* rowA = totals_.currentBlock(a, 0);
        const double* rowB = totals_.currentBlock(b, 0);
        const double* colA = totals_.currentBlock(0, a);
        const double* colB = totals_.currentBlock(0, b);
        for (int o = 0; o < k; ++o) {
            const Index oo = static_cast<Index>(o) * k;
            trialRowA[o] = rowA[o] + rowGain[o];
            trialRowB[o] = rowB[o] - rowGain[o];
            trialColA[oo] = colA[oo] + colGain[o];
            trialColB[oo] = colB[oo] - colGain[o];
        }
        const double uu = cell[0][0], uv = cell[0][1], vu = cell[1][0], vv = cell[1][1];
        trialRowA[a] = rowA[a] + rowGain[a] + colGain[a] + (vv - uu);
        trialRowA[b] = rowA[b] + rowGain[b] - colGain[a] + (vu - uv);
        trialRowB[a] = rowB[a] - rowGain[a] + colGain[b] + (uv - vu);
        trialRowB[b] = rowB[b] - rowGain[b] - colGain[b] + (uu - vv);
        *totals_.trialDiagonal(a) = *totals_.currentDiagonal(a) + (vv - uu);
        *totals_.trialDiagonal(b) = *totals_.currentDiagonal(b) + (uu - vv);
    }

    LineSums sums_;
    int k_;
    // Of the current partition and with the last trial applied: the totals
    // of the blocks with the diagonal sums of the clusters.
    TrialOverlay<double, 1> totals_;
    std::optional<NonNullLines> lines_;
    // What the trial adds to the lines of cluster a into (from) every
    // cluster (see trialTotals).
    std::vector<double> rowGain_, colGain_;
    std::vector<double> diagonalCells_;  // of the matrix
};

}  // namespace quorvane::search
