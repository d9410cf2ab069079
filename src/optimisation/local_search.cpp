// First-improvement local search: the neighbours of the current partition
// are tried in random order and the first strictly better one is taken.
#include <algorithm>
#include <type_traits>

#include "optimisation.h"
#include "optimisation/search.h"

using namespace quorvane;
using namespace quorvane::search;

namespace {

template <class Evaluation>
void firstImprovement(const Problem& problem, Evaluation& evaluation,
                      const Evaluated& current, const int* colCluSize,
                      const int* colParArr, int* nBest, int* nPasses) {
    Neighbourhood<Evaluation> search(problem, evaluation, current, colCluSize,
                                     colParArr);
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
        if (!search.template pass<RandomOrder>(better)) break;
    }
}

}  // namespace

// The parameters of optPar, with the names the optimisers' frame reads.
#define FIRST_IMPROVEMENT_PARAMETERS                                        \
    const double* M, const int* nr, const int* nc, const int* nRel,         \
        const int* isTwoMode, const int* /*unused6*/, const int* relDiag,   \
        const int* nColClu, const int* nRowClu, int* rowCluSize,            \
        const int* colCluSize, int* rowParArr, const int* colParArr,        \
        const int* relApproach, const int* maxCand, const int* nCand,       \
        const int* candType, int* bestType, double* bestErr,                \
        double* candErr, double* crit, const int* incremental,              \
        int* trialClu, const int* /*changedColClu*/, const int* jointTypes, \
        const int* candRegFun, const int* relHomFun,                        \
        const int* candUsePreSpecVal, const double* candPreSpecVal,         \
        const int* minUnits, const int* /*unused31*/, const int* maxUnits,  \
        const int* /*unused33*/, int* nBest, int* nPasses,                  \
        const double* candWeight, const int* moveAllowed

#define TWO_MODE_REFUSAL "Optimization of two-mode networks is not yet supported\n"

// optPar, optParCellwise which evaluates every trial cell by cell, and
// optParScreened with the same bits on any values (see ScreenedEvaluation).
#define FIRST_IMPROVEMENT_ENTRY(name, choice)                                 \
    void name(FIRST_IMPROVEMENT_PARAMETERS) {                                 \
        QUORVANE_RUN_OPTIMISER(                                               \
            name, TWO_MODE_REFUSAL, choice, nullptr,                          \
            ([&](const Problem& problem, auto& evaluation) {                  \
                firstImprovement(problem, evaluation,                         \
                                 {rowCluSize, rowParArr, bestType, bestErr,   \
                                  candErr, crit},                             \
                                 colCluSize, colParArr, nBest, nPasses);      \
            }));                                                              \
    }

extern "C" {

int randomInt(int m) { return draw(m); }

void randomCall(const int* m, int* result) {
    host::getRngState();
    *result = draw(*m);
    host::putRngState();
}

FIRST_IMPROVEMENT_ENTRY(optPar, TrialEvaluation::fastestExact)
FIRST_IMPROVEMENT_ENTRY(optParCellwise, TrialEvaluation::cellwise)
FIRST_IMPROVEMENT_ENTRY(optParScreened, TrialEvaluation::screened)

// The evaluation that optPar and optParMulti choose for these arguments,
// through the same frame, without searching.
void evaluatedFromSummaries(FIRST_IMPROVEMENT_PARAMETERS, int* fromSummaries) {
    QUORVANE_RUN_OPTIMISER(
        evaluatedFromSummaries, TWO_MODE_REFUSAL, TrialEvaluation::fastestExact, nullptr,
        ([&](const Problem& problem, auto& evaluation) {
            using Chosen = std::decay_t<decltype(evaluation)>;
            const int used = std::is_same_v<Chosen, SummaryEvaluation> ? 1 : 0;
            std::fill_n(fromSummaries, std::max(problem.network.nRel, 0), used);
        }));
}

}  // extern "C"
