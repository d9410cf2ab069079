// The binary block errors as functions of a block's counts and sums: H rows,
// W columns, total S, pr non-null rows, pc non-null columns, the diagonal
// sum D and off-diagonal sum O. Shared by the cell-by-cell measures and by
// the search's maintained summaries, so both form every error with the same
// operations. Counts combine in int and meet the sums as doubles.
#pragma once

namespace quorvane::binary {

inline double min(double x, double y) { return x < y ? x : y; }

inline double nul(double S) { return S; }

inline double com(int H, int W, double S) { return H * W - S; }

// Every null line costs its whole length.
inline double lineRegular(int length, int count, int nonNull) {
    return length * (count - nonNull);
}

// Every tie beyond the first of a non-null line, and every null line whole;
// total is the sum of the line sums.
inline double lineFunctional(int length, int count, int nonNull, double total) {
    return (total - nonNull) + length * (count - nonNull);
}

// Cells in a null row or a null column.
inline double regular(int H, int W, int pr, int pc) {
    return pr * (W - pc) + W * (H - pr);
}

// A square diagonal block of H units: the diagonal is taken as all 0 or all
// 1, whichever differs less.
struct DiagonalSums {
    int H;
    double D = 0.0, O = 0.0;
    double diagonalError() const { return min(D, H - D); }
    double missingOffDiagonal() const { return H * (H - 1) - O; }

    double nul() const { return O + diagonalError(); }
    double nulIgnore() const { return O; }
    double com() const { return diagonalError() + missingOffDiagonal(); }
    double comIgnore() const { return missingOffDiagonal(); }
};

}  // namespace quorvane::binary
