// Best-neighbour search: every pass tries all neighbours of its start in a
// fixed order, moves on to the best one found and keeps a uniform sample of
// the partitions that share the best value.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "optimisation.h"
#include "optimisation/search.h"
#include "optimisation/search_problem.h"

using namespace quorvane;
using namespace quorvane::search;

namespace {

// Hill climbing by whole passes: start seeds best, each pass offers the trials around its start to
// judge, and best then seeds the next pass, until a pass finds nothing strictly better. On entry
// parVec must describe the same partition as start, since it seeds bestVec; it is overwritten only
// at the end.
template <class Evaluation>
void bestNeighbourWith(const Problem& problem, Evaluation& evaluation,
                       const Evaluated& start, const int* colCluSize,
                       const int* colParArr, int* parVec, int* nBest, int* nPasses,
                       int maxBest, int* bestParVecs) {
    // The caller's arrays hold the start of each pass.
    Neighbourhood<Evaluation> search(problem, evaluation, start, colCluSize,
                                     colParArr);
    const Shape& shape = search.shape();
    const Evaluated working = search.working();
    // bestStorage owns the arrays that best refers to, so it has to live as long as best is used.
    OwnedEvaluated bestStorage(shape);
    const Evaluated best = bestStorage.ref();
    // Held as size_t so that column * n in store is not computed in int: with n = 50000, column
    // 50000 starts at element 2500000000, beyond a 32-bit int.
    const std::size_t n = shape.n;
    std::vector<int> bestVec(parVec, parVec + n), tieVec(n);
    copyEvaluated(shape, asConst(start), best);
    *nBest = 1;

    // Reads the working copy, so it gives the trial's partition only while that trial is still
    // applied, that is, from within judge.
    const auto toVector = [&](int* vec) {
        parArr2Vec(&problem.network.nr, &problem.nRowClu, working.cluSize,
                   working.parArr, vec);
    };
    // Columns at or beyond maxBest do not exist.
    const auto store = [&](const int* vec, int column) {
        if (column < maxBest) std::copy_n(vec, n, bestParVecs + column * n);
    };
    const auto becomeBest = [&] {
        copyEvaluated(shape, asConst(working), best);
        toVector(bestVec.data());
    };

    bool improved = false;
    // Every trial is undone: the pass explores the neighbours of its start
    // while comparing with the best value found so far.
    const auto judge = [&](double t) {
        // A NaN criterion fails this test and the equality below, so such a trial is passed over.
        if (*best.crit > t) {
            *nBest = 1;
            becomeBest();
            // A strictly better value restarts the sample at column 0; columns left from the old
            // value are stale, and *nBest tells how many count.
            store(bestVec.data(), 0);
            improved = true;
        } else if (t == *best.crit) {
            const int m = ++*nBest;
            const int* tie = tieVec.data();
            // With draw(m) uniform on 0 to m - 1, the m-th tie replaces the best with chance 1/m,
            // which keeps all m equally likely: at m = 3 the newcomer has 1/3 and each earlier one
            // 1/2 * 2/3 = 1/3.
            if (draw(m) == 0) {
                becomeBest();
                tie = bestVec.data();
            } else {
                toVector(tieVec.data());
            }
            // Ties fill the columns in order until maxBest is reached; later ones go to a random
            // column or are dropped. With maxBest = 2 and m = 3, draws 0 and 1 overwrite a column
            // and 2 stores nothing.
            store(tie, m > maxBest ? draw(m) : m - 1);
        }
        return false;
    };
    for (int pass = 1;; ++pass) {
        *nPasses = pass;
        // *nBest is not reset here, so ties from earlier passes stay counted while their value
        // remains the best.
        copyEvaluated(shape, asConst(best), start);
        copyEvaluated(shape, asConst(best), working);
        improved = false;
        search.template pass<AscendingOrder>(judge);
        // Ties leave improved false. Each further pass therefore needs a strict fall of the
        // criterion, which rules out cycling among equal partitions.
        if (!improved) break;
    }
    std::copy(bestVec.begin(), bestVec.end(), parVec);
}

}  // namespace

namespace quorvane::search {

void bestNeighbour(SearchProblem& problem, const Evaluated& start,
                   const int* colCluSize, const int* colParArr, int* parVec,
                   int* nBest, int* nPasses, int maxBest, int* bestParVecs) {
    // The generic lambda instantiates the search for whichever evaluation type run passes.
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
    // The braces fill the shape and both views by position, with nColClu ahead of nRowClu, so the
    // order must follow the fields.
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
