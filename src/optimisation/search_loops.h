// The loops of the two local searches over the neighbourhood of a start,
// for any evaluation policy (see Neighbourhood): first improvement, whose
// neighbours are tried in random order and the first strictly better one
// is taken, and best neighbour, whose passes try all neighbours of their
// start in a fixed order, move on to the best one found and keep a uniform
// sample of the partitions that share the best value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "optimisation.h"
#include "optimisation/search.h"

namespace quorvane::search {
// Internal linkage: each file that runs a search inlines its own copy.
namespace {

// First improvement on `search` from `current` (the caller's arrays, which
// end as the partition found); runPass(judge) makes one pass over the
// neighbours of the working copy with the judge of the trials.
template <class Evaluation, class RunPass>
void firstImprovementPasses(Neighbourhood<Evaluation>& search, const Evaluated& current,
                            int* nBest, int* nPasses, RunPass&& runPass) {
    const Evaluated working = search.working();
    double* crit = current.crit;

    // An accepted trial stays in the working copy, which becomes the
    // current partition of the next pass.
    const auto better = [&](double t) {
        if (*crit > t) return true;
        if (t == *crit) ++*nBest;
        return false;
    };
    for (int pass = 1;; ++pass) {
        *nPasses = pass;
        copyEvaluated(search.shape(), asConst(working), current);
        *nBest = 1;
        if (!runPass(better)) break;
    }
}

// First improvement from `current`, with the column partition given for
// its evaluation, its trials in random order.
template <class Evaluation>
void firstImprovementWith(const Problem& problem, Evaluation& evaluation,
                          const Evaluated& current, const int* colCluSize,
                          const int* colParArr, int* nBest, int* nPasses) {
    Neighbourhood<Evaluation> search(problem, evaluation, current, colCluSize,
                                     colParArr);
    firstImprovementPasses(search, current, nBest, nPasses, [&](const auto& judge) {
        return search.template pass<RandomOrder>(judge);
    });
}

// Best neighbour from `start` (the caller's arrays, which end as the best
// partition), keeping up to maxBest ties in bestParVecs.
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
    OwnedEvaluated bestStorage(shape);
    const Evaluated best = bestStorage.ref();
    const std::size_t n = shape.n;
    std::vector<int> bestVec(parVec, parVec + n), tieVec(n);
    copyEvaluated(shape, asConst(start), best);
    *nBest = 1;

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
        if (*best.crit > t) {
            *nBest = 1;
            becomeBest();
            store(bestVec.data(), 0);
            improved = true;
        } else if (t == *best.crit) {
            const int m = ++*nBest;
            const int* tie = tieVec.data();
            if (draw(m) == 0) {
                becomeBest();
                tie = bestVec.data();
            } else {
                toVector(tieVec.data());
            }
            store(tie, m > maxBest ? draw(m) : m - 1);
        }
        return false;
    };
    for (int pass = 1;; ++pass) {
        *nPasses = pass;
        copyEvaluated(shape, asConst(best), start);
        copyEvaluated(shape, asConst(best), working);
        improved = false;
        search.template pass<AscendingOrder>(judge);
        if (!improved) break;
    }
    std::copy(bestVec.begin(), bestVec.end(), parVec);
}

}  // namespace
}  // namespace quorvane::search
