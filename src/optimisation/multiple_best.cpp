// Best-neighbour search: every pass tries all neighbours of its start in a
// fixed order, moves on to the best one found and keeps a uniform sample of
// the partitions that share the best value.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "optimisation.h"
#include "optimisation/search.h"
#include "optimisation/search_loops.h"
#include "optimisation/search_problem.h"

using namespace quorvane;
using namespace quorvane::search;

namespace quorvane::search {

void bestNeighbour(SearchProblem& problem, const Evaluated& start,
                   const int* colCluSize, const int* colParArr, int* parVec,
                   int* nBest, int* nPasses, int maxBest, int* bestParVecs) {
    problem.run([&](const Problem& p, auto& evaluation) {
        bestNeighbourWith(p, evaluation, start, colCluSize, colParArr, parVec, nBest, nPasses,
               maxBest, bestParVecs);
    });
}

}  // namespace quorvane::search

// optParMulti, optParMultiCellwise which evaluates every trial cell by
// cell, and optParMultiScreened (see ScreenedEvaluation).
#define BEST_NEIGHBOUR_ENTRY(name, choice)                                     \
    void name(QUORVANE_PARAMETERS(QUORVANE_OPTPARMULTI)) {                    \
        QUORVANE_RUN_OPTIMISER(                                               \
            name, bestNeighbourRefusal, choice, maxBest,                      \
            ([&](SearchProblem& problem) {                                    \
                bestNeighbour(problem,                                        \
                              {rowCluSize, rowParArr, bestType, bestErr,      \
                               candErr, crit},                                \
                              colCluSize, colParArr, parVec, nBest, nPasses,  \
                              *maxBest, bestParVecs);                         \
            }));                                                              \
    }

extern "C" {

void updateResults(const int* n, const int* nRel, const int* nColClu,
                   const int* nRowClu, const int* maxCand,
                   const int* srcCluSize, const int* srcParArr,
                   const int* srcBestType, const double* srcBestErr,
                   const double* srcCandErr, const double* srcCrit,
                   int* dstCluSize, int* dstParArr, int* dstBestType,
                   double* dstBestErr, double* dstCandErr, double* dstCrit) {
    copyEvaluated({*n, *nRel, *nColClu, *nRowClu, *maxCand},
                  {srcCluSize, srcParArr, srcBestType, srcBestErr, srcCandErr,
                   srcCrit},
                  {dstCluSize, dstParArr, dstBestType, dstBestErr, dstCandErr,
                   dstCrit});
}

BEST_NEIGHBOUR_ENTRY(optParMulti, TrialEvaluation::fastestExact)
BEST_NEIGHBOUR_ENTRY(optParMultiCellwise, TrialEvaluation::cellwise)
BEST_NEIGHBOUR_ENTRY(optParMultiScreened, TrialEvaluation::screened)

}  // extern "C"
