// Helpers of the structured starts of a fit: entry points called by R
// through .C. Every argument points at the data of an R vector (int is
// 32-bit, real is double).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Squared structural-equivalence distances between the n units of a
// one-mode network M of n x n x nRel values, each 0 or 1 (column-major).
// Two units are compared by their rows and columns in every relation; the
// cells of the pair itself are compared with each other (own loops, the
// two ties between them) instead of with a third unit. dist gets the
// n (n - 1) / 2 counts of differing cells in the order of R's "dist"
// objects: pairs (i, j) with i > j, j outer. n is at least 1.
void binaryStructuralDistances(const double* M, const int* n, const int* nRel,
                               double* dist);

#ifdef __cplusplus
}
#endif
