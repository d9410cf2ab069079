// Helpers of the structured starts of a fit: entry points called by R
// through .C. Every argument points at the data of an R vector (int is
// 32-bit, real is double).
#pragma once

#include "interface.h"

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
void binaryStructuralDistances(QUORVANE_PARAMETERS(QUORVANE_BINARY_STRUCTURAL_DISTANCES));

// One sweep of rege_ (regular_equivalence.h) for the pairs i < j whose
// first unit i is one of from, ..., to - 1 (counted from 0): their new
// values go to E(i, j), read from the lower triangle and the diagonal of E
// as rege_ reads them; nothing else of E changes. The sweeps of rege_ are
// these sweeps over all rows, each followed by the copy of the upper
// triangle onto the lower one.
void regeSweepRows(QUORVANE_PARAMETERS(QUORVANE_REGE_SWEEP_ROWS));

#ifdef __cplusplus
}
#endif
