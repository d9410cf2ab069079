// Homogeneity block errors: the spread of a block's values, or of the
// summaries of its rows and columns, measured by a deviation measure.
// Each function gathers the values it needs into scratch, in the orders
// the measures must see them, and combines the measures' results.
#include <algorithm>
#include <cstddef>
#include <limits>

#include "block_errors.h"
#include "block_errors/block.h"
#include "block_errors/lines.h"
#include "scratch.h"

namespace {

using namespace quorvane;

// A deviation measure together with its third argument.
struct Measure {
    DeviationFn fn;
    double preSpecVal;
    double operator()(double* values, int count) const {
        return fn(values, count, preSpecVal);
    }
};

// The three ways a block applies the measures of its homFun: about the
// selected centre, about zero, and about the values' own centre.
Measure selDev(int homFun, int usePreSpecVal, double preSpecVal) {
    return {phom[homFun][usePreSpecVal], preSpecVal};
}
Measure zeroDev(int homFun) { return {phom[homFun][2], 0.0}; }
Measure ownDev(int homFun) { return {phom[homFun][0], 0.0}; }

double cellsDeviation(const Block& m, Measure measure) {
    ScratchScope scope;
    double* cells = ScratchScope::doubles(
        ScratchScope::cells, static_cast<std::size_t>(m.H) * m.W);
    gatherCells(m, cells);
    return measure(cells, m.H * m.W);
}

// The off-diagonal cells measured by offMeasure, plus (withDiagonal) the
// diagonal about its own centre. A block that is not square has no
// diagonal and is measured as a whole.
template <bool withDiagonal>
double diagonalDeviation(const Block& m, Measure offMeasure, Measure own) {
    if (m.H == 1) return 0.0;
    if (m.H != m.W) return cellsDeviation(m, offMeasure);
    ScratchScope scope;
    double* off = ScratchScope::doubles(
        ScratchScope::cells, static_cast<std::size_t>((m.W - 1) * m.H));
    double* diagonal = withDiagonal
        ? ScratchScope::doubles(ScratchScope::line, m.H) : nullptr;
    int nOff = 0, nDiagonal = 0;
    forEachDiagonalOrder(
        m,
        [&](double d) {
            if constexpr (withDiagonal) diagonal[nDiagonal++] = d;
        },
        [&](double v) { off[nOff++] = v; });
    const double offError = offMeasure(off, nOff);
    if constexpr (withDiagonal) return offError + own(diagonal, nDiagonal);
    return offError;
}

// The spread of the line summaries, each standing for the cells of a line.
template <class Lines>
double regularLinesDeviation(const Block& m, SummaryFn summary,
                             Measure measure) {
    ScratchScope scope;
    const int count = Lines::count(m);
    double* stats = ScratchScope::doubles(Lines::summaries, count);
    double* line = ScratchScope::doubles(ScratchScope::line,
                                         Lines::length(m));
    forEachLineSummary<Lines>(m, summary, line,
                              [stats](int k, double stat) { stats[k] = stat; });
    return static_cast<double>(Lines::length(m)) * measure(stats, count);
}

// The worse of the rows' and the columns' spread of summaries, the column
// part when they are equal or either is not a number.
double regularDeviation(const Block& m, SummaryFn summary, Measure measure) {
    ScratchScope scope;
    double* rowStat = ScratchScope::doubles(ScratchScope::rowSummaries, m.H);
    double* colStat = ScratchScope::doubles(ScratchScope::columnSummaries, m.W);
    rowAndColumnSummaries(m, summary, rowStat, colStat);
    const double a = static_cast<double>(m.W) * measure(rowStat, m.H);
    const double b = static_cast<double>(m.H) * measure(colStat, m.W);
    return a > b ? a : b;
}

// The spread of the line maxima, plus how far the other cells lie from
// zero: all cells from zero less the maxima from zero. The maxima reach
// the second measure as the first left them.
template <class Lines>
double functionalDeviation(const Block& m, Measure selected, Measure zero) {
    ScratchScope scope;
    const int nCells = m.H * m.W, count = Lines::count(m);
    double* cells = ScratchScope::doubles(ScratchScope::cells,
                                          static_cast<std::size_t>(nCells));
    double* maxima = ScratchScope::doubles(Lines::summaries, count);
    std::fill(maxima, maxima + count, -std::numeric_limits<double>::infinity());
    double* next = cells;
    forEachCell(m, [&](int a, int b, double v) {
        *next++ = v;
        double& max = maxima[Lines::of(a, b)];
        max = runningMax(max, v);
    });
    const double spread = selected(maxima, count);
    const double cellsFromZero = zero(cells, nCells);
    const double maximaFromZero = zero(maxima, count);
    return static_cast<double>(Lines::length(m)) * spread +
           (cellsFromZero - maximaFromZero);
}

}  // namespace

#define BLOCK_ERROR_FN(name)                                              \
    double name(const double* M, int nr, int nc, int relN, int nRowUnits, \
                int nColUnits, const int* rowUnits, const int* colUnits,  \
                [[maybe_unused]] int regFun, int homFun,                  \
                [[maybe_unused]] int usePreSpecVal,                       \
                [[maybe_unused]] double preSpecVal)
#define BLOCK Block(M, nr, nc, relN, nRowUnits, nColUnits, rowUnits, colUnits)
#define SEL_DEV selDev(homFun, usePreSpecVal, preSpecVal)

extern "C" {

BLOCK_ERROR_FN(homNul) { return cellsDeviation(BLOCK, zeroDev(homFun)); }
BLOCK_ERROR_FN(homNulDiag) {
    return diagonalDeviation<true>(BLOCK, zeroDev(homFun), ownDev(homFun));
}
BLOCK_ERROR_FN(homNulIgnoreDiag) {
    return diagonalDeviation<false>(BLOCK, zeroDev(homFun), ownDev(homFun));
}
BLOCK_ERROR_FN(homCom) { return cellsDeviation(BLOCK, SEL_DEV); }
BLOCK_ERROR_FN(homComDiag) {
    return diagonalDeviation<true>(BLOCK, SEL_DEV, ownDev(homFun));
}
BLOCK_ERROR_FN(homComIgnoreDiag) {
    return diagonalDeviation<false>(BLOCK, SEL_DEV, ownDev(homFun));
}
BLOCK_ERROR_FN(homCfn) {
    return functionalDeviation<Columns>(BLOCK, SEL_DEV, zeroDev(homFun));
}
BLOCK_ERROR_FN(homRfn) {
    return functionalDeviation<Rows>(BLOCK, SEL_DEV, zeroDev(homFun));
}
BLOCK_ERROR_FN(homReg) {
    return regularDeviation(BLOCK, pregFuns[regFun], SEL_DEV);
}
BLOCK_ERROR_FN(homCre) {
    return regularLinesDeviation<Columns>(BLOCK, pregFuns[regFun], SEL_DEV);
}
BLOCK_ERROR_FN(homRre) {
    return regularLinesDeviation<Rows>(BLOCK, pregFuns[regFun], SEL_DEV);
}

}  // extern "C"
