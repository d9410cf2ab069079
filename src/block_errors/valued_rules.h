// The valued null, complete and average types as rules on sums: what one
// cell adds to a block's sum, how a sum over W columns of n cells becomes an
// error, and how a diagonal with sum D and shortfall Dgap is judged on its
// own. Shared by the cell-by-cell measures and the search's maintained
// summaries, so both form every error with the same operations.
#pragma once

namespace quorvane::valued {

// x when positive, else 0 (NaN gives 0).
inline double pos(double x) { return x > 0 ? x : 0.0; }
// 0 when negative, else x (NaN stays NaN).
inline double clamp(double x) { return x < 0 ? 0.0 : x; }

struct Null {
    static constexpr bool zeroForOneRow = false;
    // The cells add their own values: the sum is the block total.
    static constexpr bool sumIsTotal = true;
    static double cell(double v, double) { return v; }
    static double error(double sum, int, int, double) { return sum; }
    // Taken as null (D) or as complete (Dgap), null when equal.
    static double diagonal(double D, double Dgap, int, double) {
        return D > Dgap ? Dgap : D;
    }
};

// The sum of shortfalls, judged otherwise as the null type.
struct Complete : Null {
    static constexpr bool sumIsTotal = false;
    static double cell(double v, double p) { return pos(p - v); }
};

struct Average {
    // One unit: no off-diagonal cells and nothing to judge.
    static constexpr bool zeroForOneRow = true;
    static constexpr bool sumIsTotal = true;
    static double cell(double v, double) { return v; }
    // The shortfall of the sum from n * W * p, formed as (W * p) * n.
    static double error(double sum, int n, int W, double p) {
        return clamp(static_cast<double>(W) * p * static_cast<double>(n) - sum);
    }
    // Taken as null (D) or as reaching p on average.
    static double diagonal(double D, double, int n, double p) {
        const double shortfall = clamp(static_cast<double>(n) * p - D);
        return D < shortfall ? D : shortfall;
    }
};

}  // namespace quorvane::valued
