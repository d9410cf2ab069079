// The parameters of every entry point, written once. Each table lists the
// parameters of one entry point in order as X(name, type, use): type is
// int or double, use is in (read only), out (written, and read where it is
// also an input) or unread (accepted, never read). The declarations of the
// headers, the definitions of the entry points and the table that R reads
// (quorvaneInterface) are all expanded from these tables.
#pragma once

// Pieces shared by the criterion and the optimisers; `sizes` and `arrays`
// are the uses of the row partition, `outputs` that of the evaluation.
#define QUORVANE_NETWORK(X)                                                  \
    X(M, double, in) X(nr, int, in) X(nc, int, in) X(nRel, int, in)          \
    X(isTwoMode, int, in) X(unused6, int, unread) X(relDiag, int, in)        \
    X(nColClu, int, in) X(nRowClu, int, in)
#define QUORVANE_CANDIDATES(X)                                               \
    X(relApproach, int, in) X(maxCand, int, in) X(nCand, int, in)            \
    X(candType, int, in)
#define QUORVANE_EVALUATION(X)                                               \
    X(bestType, int, out) X(bestErr, double, out) X(candErr, double, out)    \
    X(crit, double, out)
#define QUORVANE_PARAMETERS_OF_CANDIDATES(X)                                 \
    X(jointTypes, int, in) X(candRegFun, int, in) X(relHomFun, int, in)      \
    X(candUsePreSpecVal, int, in) X(candPreSpecVal, double, in)

#define QUORVANE_CRITFUN(X)                                                  \
    QUORVANE_NETWORK(X)                                                      \
    X(rowCluSize, int, in) X(colCluSize, int, in) X(rowParArr, int, in)      \
    X(colParArr, int, in) QUORVANE_CANDIDATES(X) QUORVANE_EVALUATION(X)      \
    X(incremental, int, in) X(changedRowClu, int, in)                        \
    X(changedColClu, int, in) QUORVANE_PARAMETERS_OF_CANDIDATES(X)           \
    X(candWeight, double, in)

#define QUORVANE_OPTPAR(X)                                                   \
    QUORVANE_NETWORK(X)                                                      \
    X(rowCluSize, int, out) X(colCluSize, int, in) X(rowParArr, int, out)    \
    X(colParArr, int, in) QUORVANE_CANDIDATES(X) QUORVANE_EVALUATION(X)      \
    X(incremental, int, in) X(trialClu, int, out)                            \
    X(changedColClu, int, unread) QUORVANE_PARAMETERS_OF_CANDIDATES(X)       \
    X(minUnits, int, in) X(unused31, int, unread) X(maxUnits, int, in)       \
    X(unused33, int, unread) X(nBest, int, out) X(nPasses, int, out)         \
    X(candWeight, double, in) X(moveAllowed, int, in)

// optPar's parameters and the relations evaluated from summaries.
#define QUORVANE_EVALUATED_FROM_SUMMARIES(X)                                 \
    QUORVANE_OPTPAR(X) X(fromSummaries, int, out)

#define QUORVANE_OPTPARMULTI(X)                                              \
    QUORVANE_NETWORK(X)                                                      \
    X(rowCluSize, int, out) X(colCluSize, int, in) X(parVec, int, out)       \
    X(unused13, int, unread) X(rowParArr, int, out) X(colParArr, int, in)    \
    QUORVANE_CANDIDATES(X) QUORVANE_EVALUATION(X) X(incremental, int, in)    \
    X(trialClu, int, out) X(changedColClu, int, unread)                      \
    QUORVANE_PARAMETERS_OF_CANDIDATES(X)                                     \
    X(minUnits, int, in) X(unused33, int, unread) X(maxUnits, int, in)       \
    X(unused35, int, unread) X(nBest, int, out) X(nPasses, int, out)         \
    X(candWeight, double, in) X(moveAllowed, int, in) X(maxBest, int, in)    \
    X(unused41, int, unread) X(bestParVecs, int, out)

#define QUORVANE_UPDATERESULTS(X)                                            \
    X(n, int, in) X(nRel, int, in) X(nColClu, int, in) X(nRowClu, int, in)   \
    X(maxCand, int, in) X(srcCluSize, int, in) X(srcParArr, int, in)         \
    X(srcBestType, int, in) X(srcBestErr, double, in)                        \
    X(srcCandErr, double, in) X(srcCrit, double, in)                         \
    X(dstCluSize, int, out) X(dstParArr, int, out) X(dstBestType, int, out)  \
    X(dstBestErr, double, out) X(dstCandErr, double, out)                    \
    X(dstCrit, double, out)

#define QUORVANE_PARARR2VEC(X)                                               \
    X(n, int, in) X(k, int, in) X(cluSize, int, in) X(parArr, int, in)       \
    X(parVec, int, out)
#define QUORVANE_PARVEC2ARR(X)                                               \
    X(n, int, in) X(k, int, out) X(cluSize, int, out) X(parArr, int, out)    \
    X(parVec, int, in)
#define QUORVANE_RANDOMCALL(X) X(m, int, in) X(result, int, out)

// Every REGE and REGD routine.
#define QUORVANE_REGULAR(X)                                                  \
    X(M, double, in) X(E, double, out) X(n, int, in) X(nRel, int, in)        \
    X(iter, int, in)

// Helpers of the structured starts (starts.h).
#define QUORVANE_BINARY_STRUCTURAL_DISTANCES(X)                              \
    X(M, double, in) X(n, int, in) X(nRel, int, in) X(threads, int, in)      \
    X(dist, double, out)
#define QUORVANE_REGE_SWEEP_ROWS(X)                                          \
    X(M, double, in) X(E, double, out) X(n, int, in) X(nRel, int, in)        \
    X(from, int, in) X(to, int, in)

// The entry points through .C, as E(name, table).
#define QUORVANE_ENTRY_POINTS(E)                                             \
    E(parArr2Vec, QUORVANE_PARARR2VEC) E(parVec2Arr, QUORVANE_PARVEC2ARR)    \
    E(critFun, QUORVANE_CRITFUN) E(optPar, QUORVANE_OPTPAR)                  \
    E(optParCellwise, QUORVANE_OPTPAR)                                       \
    E(evaluatedFromSummaries, QUORVANE_EVALUATED_FROM_SUMMARIES)             \
    E(optParMulti, QUORVANE_OPTPARMULTI)                                     \
    E(optParMultiCellwise, QUORVANE_OPTPARMULTI)                             \
    E(optParScreened, QUORVANE_OPTPAR)                                       \
    E(optParMultiScreened, QUORVANE_OPTPARMULTI)                             \
    E(updateResults, QUORVANE_UPDATERESULTS)                                 \
    E(randomCall, QUORVANE_RANDOMCALL)                                       \
    E(binaryStructuralDistances, QUORVANE_BINARY_STRUCTURAL_DISTANCES)       \
    E(regeSweepRows, QUORVANE_REGE_SWEEP_ROWS)                               \
    E(rege_, QUORVANE_REGULAR) E(regeow_, QUORVANE_REGULAR)                  \
    E(regene_, QUORVANE_REGULAR) E(regeowne_, QUORVANE_REGULAR)              \
    E(regenm_, QUORVANE_REGULAR) E(regeownm_, QUORVANE_REGULAR)              \
    E(regenmdiag_, QUORVANE_REGULAR) E(regeownmdiag_, QUORVANE_REGULAR)      \
    E(regenmne_, QUORVANE_REGULAR) E(regeownmne_, QUORVANE_REGULAR)          \
    E(regd_, QUORVANE_REGULAR) E(regdow_, QUORVANE_REGULAR)                  \
    E(regdne_, QUORVANE_REGULAR) E(regdowne_, QUORVANE_REGULAR)

// A search problem held across the starts of a fit (through .Call): what
// it holds, given once, and what every search from a start takes, by
// first improvement (as optPar) or by best neighbours (as optParMulti).
#define QUORVANE_HELD_PROBLEM(X)                                             \
    QUORVANE_NETWORK(X) QUORVANE_CANDIDATES(X) X(incremental, int, in)       \
    QUORVANE_PARAMETERS_OF_CANDIDATES(X) X(minUnits, int, in)                \
    X(maxUnits, int, in) X(candWeight, double, in) X(moveAllowed, int, in)
// screened: nonzero for the trial evaluation of optParScreened.
#define QUORVANE_HELD_START(X)                                               \
    X(rowCluSize, int, out) X(rowParArr, int, out) QUORVANE_EVALUATION(X)    \
    X(trialClu, int, out) X(nBest, int, out) X(nPasses, int, out)            \
    X(screened, int, in)
// threads: of the first-improvement search (1: the calling thread only).
#define QUORVANE_HELD_FIRST(X) QUORVANE_HELD_START(X) X(threads, int, in)
#define QUORVANE_HELD_SEVERAL(X)                                             \
    QUORVANE_HELD_START(X) X(parVec, int, out) X(maxBest, int, in)           \
    X(bestParVecs, int, out)

// Whether the searches from a start evaluate each relation from summaries,
// as evaluatedFromSummaries.
#define QUORVANE_HELD_FROM_SUMMARIES(X)                                      \
    X(rowCluSize, int, in) X(rowParArr, int, in) X(fromSummaries, int, out)

#define QUORVANE_HELD_ROUTINES(E)                                            \
    E(problem, QUORVANE_HELD_PROBLEM) E(firstImprovement, QUORVANE_HELD_FIRST) \
    E(bestNeighbour, QUORVANE_HELD_SEVERAL)                                  \
    E(fromSummaries, QUORVANE_HELD_FROM_SUMMARIES)

// Routines through .Call on their own arguments (quorvaneCall): the
// two-mode search on the nr x nc values of a kr x kc blockmodel
// (nRowClu x nColClu), and whether it evaluates every trial from sums.
// several: nonzero for the best neighbours (parVec, maxBest and
// bestParVecs are read only then), as optParMulti; else as optPar.
#define QUORVANE_TWO_MODE_PROBLEM(X)                                         \
    X(M, double, in) X(nr, int, in) X(nc, int, in) X(nRel, int, in)          \
    X(nRowClu, int, in) X(nColClu, int, in) X(relDiag, int, in)              \
    QUORVANE_CANDIDATES(X) QUORVANE_PARAMETERS_OF_CANDIDATES(X)              \
    X(candWeight, double, in)
#define QUORVANE_TWO_MODE_SUMMARISED(X)                                      \
    QUORVANE_TWO_MODE_PROBLEM(X) X(summarised, int, out)
#define QUORVANE_TWO_MODE_SEARCH(X)                                          \
    QUORVANE_TWO_MODE_PROBLEM(X) X(moveAllowed, int, in)                     \
    X(minUnits, int, in) X(maxUnits, int, in) X(several, int, in)            \
    X(maxBest, int, in) X(cluSize, int, out) X(parArr, int, out)             \
    X(parVec, int, out) X(bestParVecs, int, out) X(crit, double, out)        \
    X(nBest, int, out) X(nPasses, int, out)

#define QUORVANE_CALL_ROUTINES(E)                                            \
    E(twoModeSummarised, QUORVANE_TWO_MODE_SUMMARISED)                       \
    E(twoModeSearch, QUORVANE_TWO_MODE_SEARCH)

// The parameter list of a table, for declarations and definitions:
// void optPar(QUORVANE_PARAMETERS(QUORVANE_OPTPAR)).
#ifdef __cplusplus
#define QUORVANE_UNREAD [[maybe_unused]]
#else
#define QUORVANE_UNREAD
#endif
#define QUORVANE_PARAMETER_in(type, name) , const type* name
#define QUORVANE_PARAMETER_out(type, name) , type* name
#define QUORVANE_PARAMETER_unread(type, name) , QUORVANE_UNREAD const type* name
#define QUORVANE_PARAMETER(name, type, use) QUORVANE_PARAMETER_##use(type, name)
#define QUORVANE_DROP_FIRST_(first, ...) __VA_ARGS__
#define QUORVANE_DROP_FIRST(...) QUORVANE_DROP_FIRST_(__VA_ARGS__)
#define QUORVANE_PARAMETERS(table) \
    QUORVANE_DROP_FIRST(table(QUORVANE_PARAMETER))
