// Partition criterion and optimisation: entry points called by R through .C.
// Every argument points at the data of an R vector (int is 32-bit, real is
// double); randomInt alone takes and returns an integer by value.
#pragma once

#include "interface.h"

#ifdef __cplusplus
extern "C" {
#endif

// The parameters of every entry point are those of its table in
// interface.h.

// Partition forms: parVec[u] is the cluster of unit u; parArr holds one
// column of n entries per cluster listing its units, cluSize their counts.
void parArr2Vec(QUORVANE_PARAMETERS(QUORVANE_PARARR2VEC));
void parVec2Arr(QUORVANE_PARAMETERS(QUORVANE_PARVEC2ARR));

// Criterion of a partition: 30 arguments.
void critFun(QUORVANE_PARAMETERS(QUORVANE_CRITFUN));

// First-improvement local search in random order: 37 arguments.
void optPar(QUORVANE_PARAMETERS(QUORVANE_OPTPAR));

// Best-neighbour search keeping a sample of equally good partitions:
// 42 arguments.
void optParMulti(QUORVANE_PARAMETERS(QUORVANE_OPTPARMULTI));

// optPar and optParMulti with every trial evaluated cell by cell, as critFun
// does, also where the optimisers would evaluate it from maintained
// summaries; the same arguments and results. For tests and benchmarks.
void optParCellwise(QUORVANE_PARAMETERS(QUORVANE_OPTPAR));
void optParMultiCellwise(QUORVANE_PARAMETERS(QUORVANE_OPTPARMULTI));

// optPar and optParMulti on any values with the results of the cell-by-cell
// search: trials that bounds from floating summaries cannot decide are
// evaluated cell by cell. Called through .Call (see host.cpp).
void optParScreened(QUORVANE_PARAMETERS(QUORVANE_OPTPAR));
void optParMultiScreened(QUORVANE_PARAMETERS(QUORVANE_OPTPARMULTI));

// The evaluation that optPar and optParMulti choose for optPar's arguments,
// without searching: fromSummaries[r] (nRel elements) becomes 1 where the
// trials of relation r are evaluated from maintained summaries and 0 where
// they are evaluated cell by cell. A two-mode request is refused as optPar
// refuses it, writing nothing. For tests and benchmarks.
void evaluatedFromSummaries(
    QUORVANE_PARAMETERS(QUORVANE_EVALUATED_FROM_SUMMARIES));

// Copy of a partition with its evaluation: 17 arguments.
void updateResults(QUORVANE_PARAMETERS(QUORVANE_UPDATERESULTS));

// The integer part of unif_rand() * m. randomInt does not fetch or store
// R's random-number state; randomCall brackets one draw with both.
int randomInt(int m);
void randomCall(QUORVANE_PARAMETERS(QUORVANE_RANDOMCALL));

#ifdef __cplusplus
}
#endif
