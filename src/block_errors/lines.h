// Pieces shared by the summaries and the valued and homogeneity block
// errors: the maximum rule, the rows and columns of a block as lines, and
// the summaries of every line.
#pragma once

#include <cstddef>

#include "block_errors.h"
#include "block_errors/block.h"
#include "scratch.h"

namespace quorvane {

// The running maximum of the summaries: r stays when it is greater than v,
// otherwise v takes its place (so a NaN value replaces r, and the next value
// replaces a NaN r).
inline double runningMax(double r, double v) { return r > v ? r : v; }

// The rows of a block as lines: H lines of W values, each in column order.
struct Rows {
    // The scratch buffer that holds one value per line.
    static constexpr ScratchScope::Buffer summaries = ScratchScope::rowSummaries;
    static int count(const Block& m) { return m.H; }
    static int length(const Block& m) { return m.W; }
    static double value(const Block& m, int line, int k) { return m(line, k); }
    // The line a cell m(a, b) belongs to.
    static int of(int a, int) { return a; }
};

// The columns of a block as lines: W lines of H values, each in row order.
struct Columns {
    static constexpr ScratchScope::Buffer summaries = ScratchScope::columnSummaries;
    static int count(const Block& m) { return m.W; }
    static int length(const Block& m) { return m.H; }
    static double value(const Block& m, int line, int k) { return m(k, line); }
    static int of(int, int b) { return b; }
};

// Copies one line into out, in its order.
template <class Lines>
inline void gatherLine(const Block& m, int line, double* out) {
    const int n = Lines::length(m);
    for (int k = 0; k < n; ++k) out[k] = Lines::value(m, line, k);
}

// Every cell, the columns one after another.
inline void gatherCells(const Block& m, double* out) {
    forEachCell(m, [&out](int, int, double v) { *out++ = v; });
}

// visit(line, summary) for every line in order; each line is copied into
// buffer (room for one line) so that the summary sees a contiguous vector.
template <class Lines, class Visit>
inline void forEachLineSummary(const Block& m, SummaryFn summary,
                               double* buffer, Visit&& visit) {
    const int n = Lines::length(m);
    for (int line = 0; line < Lines::count(m); ++line) {
        gatherLine<Lines>(m, line, buffer);
        visit(line, summary(buffer, n));
    }
}

// The summaries of every row (rowStat, H values) and every column (colStat,
// W values), reading each cell once. Takes the scratch buffers cells and
// line of the caller's scope.
inline void rowAndColumnSummaries(const Block& m, SummaryFn summary,
                                  double* rowStat, double* colStat) {
    const std::size_t H = static_cast<std::size_t>(m.H);
    const std::size_t W = static_cast<std::size_t>(m.W);
    double* rows = ScratchScope::doubles(ScratchScope::cells, H * W);
    double* column = ScratchScope::doubles(ScratchScope::line, H);
    for (int b = 0; b < m.W; ++b) {
        const double* col = m.column(b);
        for (std::size_t a = 0; a < H; ++a) {
            const double v = col[m.rowUnits[a]];
            column[a] = v;
            rows[a * W + b] = v;
        }
        colStat[b] = summary(column, m.H);
    }
    for (std::size_t a = 0; a < H; ++a) rowStat[a] = summary(rows + a * W, m.W);
}

}  // namespace quorvane
