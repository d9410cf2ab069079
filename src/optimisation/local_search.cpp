// First-improvement local search: the neighbours of the current partition
// are tried in random order and the first strictly better one is taken.
#include <algorithm>

#include "optimisation.h"
#include "optimisation/search.h"
#include "optimisation/search_problem.h"

using namespace quorvane;
using namespace quorvane::search;

namespace {

template <class Evaluation>
void firstImprovementWith(const Problem& problem, Evaluation& evaluation,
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

namespace quorvane::search {

void firstImprovement(SearchProblem& problem, const Evaluated& current,
                      const int* colCluSize, const int* colParArr, int* nBest,
                      int* nPasses) {
    problem.run([&](const Problem& p, auto& evaluation) {
        firstImprovementWith(p, evaluation, current, colCluSize, colParArr, nBest, nPasses);
    });
}

}  // namespace quorvane::search

// The problem of optPar's arguments, checked, with its start set, given to
// body(searchProblem) in the optimisers' frame.
#define FIRST_IMPROVEMENT_FRAME(name, choice, body)                            \
    QUORVANE_RUN_OPTIMISER(name, firstImprovementRefusal, choice, nullptr, body)

// optPar, optParCellwise which evaluates every trial cell by cell, and
// optParScreened with the same bits on any values (see ScreenedEvaluation).
#define FIRST_IMPROVEMENT_ENTRY(name, choice)                                 \
    void name(QUORVANE_PARAMETERS(QUORVANE_OPTPAR)) {                         \
        FIRST_IMPROVEMENT_FRAME(name, choice, ([&](SearchProblem& problem) {  \
            firstImprovement(problem,                                         \
                             {rowCluSize, rowParArr, bestType, bestErr,       \
                              candErr, crit},                                 \
                             colCluSize, colParArr, nBest, nPasses);          \
        }));                                                                  \
    }

extern "C" {

// Makes no getRngState or putRngState call, unlike randomCall, so that is left to its caller.
int randomInt(int m) { return draw(m); }

void randomCall(const int* m, int* result) {
    host::getRngState();
    *result = draw(*m);
    // Stores the advanced state, so that the next call continues the sequence.
    host::putRngState();
}

FIRST_IMPROVEMENT_ENTRY(optPar, TrialEvaluation::fastestExact)
FIRST_IMPROVEMENT_ENTRY(optParCellwise, TrialEvaluation::cellwise)
FIRST_IMPROVEMENT_ENTRY(optParScreened, TrialEvaluation::screened)

// The evaluation that optPar and optParMulti choose for these arguments,
// through the same frame, without searching.
void evaluatedFromSummaries(QUORVANE_PARAMETERS(QUORVANE_EVALUATED_FROM_SUMMARIES)) {
    FIRST_IMPROVEMENT_FRAME(
        evaluatedFromSummaries, TrialEvaluation::fastestExact,
        ([&](SearchProblem& problem) {
            const int used = problem.summaries() != nullptr ? 1 : 0;
            std::fill_n(fromSummaries, std::max(problem.problem().network.nRel, 0), used);
        }));
}

}  // extern "C"
