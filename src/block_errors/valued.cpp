// Valued block errors: cell values are tie strengths and a tie is present
// when it reaches p = preSpecVal. Errors are measured in units of value.
#include <limits>

#include "block_errors.h"
#include "block_errors/block.h"
#include "block_errors/lines.h"
#include "block_errors/valued_rules.h"
#include "scratch.h"

namespace {

using namespace quorvane;
using namespace quorvane::valued;

template <class Type>
double plainError(const Block& m, double p) {
    double sum = 0.0;
    if constexpr (Type::sumIsTotal)
        sum = SharedBlockTotal::of(m);
    else
        forEachCell(m, [&](int, int, double v) { sum += Type::cell(v, p); });
    return Type::error(sum, m.H, m.W, p);
}

// The off-diagonal cells judged as the type, plus (withDiagonal) the
// diagonal judged on its own. A block that is not square has no diagonal
// and is judged as a plain block.
template <class Type, bool withDiagonal>
double diagonalError(const Block& m, double p) {
    if (Type::zeroForOneRow && m.H == 1) return 0.0;
    if (m.H != m.W) return plainError<Type>(m, p);
    double D = 0.0, Dgap = 0.0, off = 0.0;
    forEachDiagonalOrder(
        m,
        [&](double d) {
            if constexpr (withDiagonal) {
                D += d;
                Dgap += pos(p - d);
            }
        },
        [&](double v) { off += Type::cell(v, p); });
    const double offError = Type::error(off, m.H - 1, m.W, p);
    if constexpr (withDiagonal) {
        return Type::diagonal(D, Dgap, m.H, p) + offError;
    }
    return offError;
}

// Every row (column) must reach p with its summary: a line that falls
// short is charged its shortfall once for each of its cells.
template <class Lines>
double regularLinesError(const Block& m, SummaryFn summary, double p) {
    ScratchScope scope;
    const int n = Lines::length(m);
    double* line = ScratchScope::doubles(ScratchScope::line,
                                         static_cast<std::size_t>(n));
    double error = 0.0;
    forEachLineSummary<Lines>(m, summary, line, [&](int, double stat) {
        error += pos(p - stat) * static_cast<double>(n);
    });
    return error;
}

// The largest value of each row (column) is its one tie: every other value
// is error, and a largest value below p costs its shortfall once per cell.
template <class Lines>
double functionalLinesError(const Block& m, double p) {
    const int n = Lines::length(m);
    double error = 0.0;
    for (int line = 0; line < Lines::count(m); ++line) {
        double sum = 0.0, max = -std::numeric_limits<double>::infinity();
        for (int k = 0; k < n; ++k) {
            const double v = Lines::value(m, line, k);
            sum += v;
            max = runningMax(max, v);
        }
        error += (sum + pos(p - max) * static_cast<double>(n)) - max;
    }
    return error;
}

// Each cell is charged the larger shortfall of its row and its column,
// decided by comparing the two summaries.
double regularError(const Block& m, SummaryFn summary, double p) {
    if (m.H <= 0 || m.W <= 0) return 0.0;
    ScratchScope scope;
    double* rowStat = ScratchScope::doubles(ScratchScope::rowSummaries, m.H);
    double* colStat = ScratchScope::doubles(ScratchScope::columnSummaries, m.W);
    rowAndColumnSummaries(m, summary, rowStat, colStat);
    double* rowGap = ScratchScope::doubles(ScratchScope::rowGaps, m.H);
    for (int a = 0; a < m.H; ++a) rowGap[a] = pos(p - rowStat[a]);
    double error = 0.0;
    for (int b = 0; b < m.W; ++b) {
        const double stat = colStat[b], gap = pos(p - stat);
        for (int a = 0; a < m.H; ++a) error += rowStat[a] > stat ? gap : rowGap[a];
    }
    return error;
}

}  // namespace

#define BLOCK_ERROR_FN(name)                                              \
    double name(const double* M, int nr, int nc, int relN, int nRowUnits, \
                int nColUnits, const int* rowUnits, const int* colUnits,  \
                [[maybe_unused]] int regFun, int, int, double preSpecVal)
#define BLOCK Block(M, nr, nc, relN, nRowUnits, nColUnits, rowUnits, colUnits)

extern "C" {

BLOCK_ERROR_FN(valNul) { return plainError<Null>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valNulDiag) { return diagonalError<Null, true>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valNulIgnoreDiag) { return diagonalError<Null, false>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valCom) { return plainError<Complete>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valComDiag) { return diagonalError<Complete, true>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valComIgnoreDiag) { return diagonalError<Complete, false>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valAvg) { return plainError<Average>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valAvgDiag) { return diagonalError<Average, true>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valAvgIgnoreDiag) { return diagonalError<Average, false>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valCfn) { return functionalLinesError<Columns>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valRfn) { return functionalLinesError<Rows>(BLOCK, preSpecVal); }
BLOCK_ERROR_FN(valReg) { return regularError(BLOCK, pregFuns[regFun], preSpecVal); }
BLOCK_ERROR_FN(valCre) { return regularLinesError<Columns>(BLOCK, pregFuns[regFun], preSpecVal); }
BLOCK_ERROR_FN(valRre) { return regularLinesError<Rows>(BLOCK, pregFuns[regFun], preSpecVal); }

}  // extern "C"
