// The sums of squares of the homogeneity approach as functions of the sums
// of a vector of count values: s, their sum, and q, the sum of their
// squares. Shared by the deviation measure ss and the search's maintained
// summaries, so both form the result with the same operations.
#pragma once

namespace quorvane::homogeneity {

// About the mean, in one pass: q - s^2 / count, not the sum of squared
// deviations (the two differ by rounding).
inline double squaresAboutMean(double s, double q, int count) {
    return q - (s * s) / static_cast<double>(count);
}

}  // namespace quorvane::homogeneity
