// Binary block errors: how many cells would have to change for the block to
// become ideal. Cell values enter as numbers, so a value other than 0 or 1
// counts with its own weight.
#include <algorithm>

#include "block_errors.h"
#include "block_errors/binary_rules.h"
#include "block_errors/block.h"
#include "block_errors/lines.h"
#include "scratch.h"

namespace quorvane {
namespace {

double total(const Block& m) { return SharedBlockTotal::of(m); }

// A fresh sum over one row (in column order) or one column (in row order).
template <class Lines>
double lineSum(const Block& m, int line) {
    double s = 0.0;
    for (int k = 0; k < Lines::length(m); ++k) s += Lines::value(m, line, k);
    return s;
}

// A line is non-null when its sum is strictly positive (NaN is null).
struct LineTally {
    int nonNull = 0;
    double total = 0.0;  // the line sums added in line order
};

template <class Lines>
LineTally tally(const Block& m) {
    LineTally t;
    const int n = Lines::count(m);
    for (int line = 0; line < n; ++line) {
        const double s = lineSum<Lines>(m, line);
        if (s > 0) ++t.nonNull;
        t.total += s;
    }
    return t;
}

// Every null line costs its whole length.
template <class Lines>
double lineRegular(const Block& m) {
    return binary::lineRegular(Lines::length(m), Lines::count(m),
                               tally<Lines>(m).nonNull);
}

// Every tie beyond the first of a non-null line, and every null line whole.
template <class Lines>
double lineFunctional(const Block& m) {
    const LineTally t = tally<Lines>(m);
    return binary::lineFunctional(Lines::length(m), Lines::count(m),
                                  t.nonNull, t.total);
}

double nul(const Block& m) { return binary::nul(total(m)); }

double com(const Block& m) { return binary::com(m.H, m.W, total(m)); }

// Cells in a null row or a null column, from one pass that keeps the row
// sums in scratch and counts the non-null columns as it goes.
double reg(const Block& m) {
    const int H = std::max(m.H, 0);
    ScratchScope scope;
    double* rowSum = ScratchScope::doubles(ScratchScope::rowSummaries,
                                           static_cast<std::size_t>(H));
    std::fill(rowSum, rowSum + H, 0.0);
    int pc = 0;
    for (int b = 0; b < m.W; ++b) {
        const double* col = m.column(b);
        double colSum = 0.0;
        for (int a = 0; a < m.H; ++a) {
            const double v = col[m.rowUnits[a]];
            rowSum[a] += v;
            colSum += v;
        }
        if (colSum > 0) ++pc;
    }
    int pr = 0;
    for (int a = 0; a < m.H; ++a) {
        if (rowSum[a] > 0) ++pr;
    }
    return binary::regular(m.H, m.W, pr, pc);
}

using binary::DiagonalSums;

// The diagonal variants on a square diagonal block (H = W). A one-unit
// block is 0 whatever its cell; a block that is not square has no diagonal
// to judge apart, so it is judged as a plain block.
template <double (DiagonalSums::*rule)() const>
double onDiagonal(const Block& m, double (*plain)(const Block&)) {
    if (m.H == 1) return 0.0;
    if (m.H != m.W) return plain(m);
    DiagonalSums s{m.H};
    forEachDiagonalOrder(m, [&](double v) { s.D += v; },
                         [&](double v) { s.O += v; });
    return (s.*rule)();
}

double nulDiag(const Block& m) { return onDiagonal<&DiagonalSums::nul>(m, nul); }
double nulIgnoreDiag(const Block& m) {
    return onDiagonal<&DiagonalSums::nulIgnore>(m, nul);
}
double comDiag(const Block& m) { return onDiagonal<&DiagonalSums::com>(m, com); }
double comIgnoreDiag(const Block& m) {
    return onDiagonal<&DiagonalSums::comIgnore>(m, com);
}

}  // namespace
}  // namespace quorvane

// The exported functions: each views its block and applies its measure.
#define BINARY_BLOCK_ERROR(name, measure)                                     \
    double name(const double* M, int nr, int nc, int relN, int nRowUnits,     \
                int nColUnits, const int* rowUnits, const int* colUnits, int, \
                int, int, double) {                                           \
        using namespace quorvane;                                             \
        return measure(Block(M, nr, nc, relN, nRowUnits, nColUnits, rowUnits, \
                             colUnits));                                      \
    }

extern "C" {
BINARY_BLOCK_ERROR(binNul, nul)
BINARY_BLOCK_ERROR(binNulDiag, nulDiag)
BINARY_BLOCK_ERROR(binNulIgnoreDiag, nulIgnoreDiag)
BINARY_BLOCK_ERROR(binCom, com)
BINARY_BLOCK_ERROR(binComDiag, comDiag)
BINARY_BLOCK_ERROR(binComIgnoreDiag, comIgnoreDiag)
BINARY_BLOCK_ERROR(binCfn, lineFunctional<Columns>)
BINARY_BLOCK_ERROR(binRfn, lineFunctional<Rows>)
BINARY_BLOCK_ERROR(binReg, reg)
BINARY_BLOCK_ERROR(binCre, lineRegular<Columns>)
BINARY_BLOCK_ERROR(binRre, lineRegular<Rows>)
}
