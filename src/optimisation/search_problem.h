// A search problem as the searches of a fit share it: the network, the
// candidate table and the restrictions on the neighbourhood, with what is
// derived from them once (whether trials can be evaluated from summaries,
// and the summaries' own structures: copies, indices, counts). Every
// search sets its start and resets the summaries to it. The entry points
// through .C build one for their single search; a problem held through
// .Call serves all the searches of a fit.
#pragma once

#include <memory>
#include <vector>

#include "optimisation/problem.h"
#include "optimisation/screened_evaluation.h"
#include "optimisation/summary_evaluation.h"

namespace quorvane::search {

// How trials are evaluated: from maintained summaries where that is exact
// (see SummaryEvaluation::exact), otherwise cell by cell; or always cell
// by cell, as the reference for tests and benchmarks; or, where the
// summaries are not exact, cell by cell where bounds from floating
// summaries do not decide them (see ScreenedEvaluation): the same bits.
enum class TrialEvaluation { fastestExact, cellwise, screened };

class SearchProblem {
public:
    // problem: from fixedProblem; its start is set by startSearch.
    SearchProblem(const Problem& problem, TrialEvaluation choice)
        : problem_(problem), choice_(choice) {}
    SearchProblem(const SearchProblem&) = delete;
    SearchProblem& operator=(const SearchProblem&) = delete;

    Problem& problem() { return problem_; }
    // The evaluation of the next searches (not cellwise for a problem
    // made for another).
    void choose(TrialEvaluation choice) { choice_ = choice; }

    // The summaries for the search from the start that problem() holds,
    // built at the first search that can use them; null where trials are
    // evaluated cell by cell. They take memory of their own (up to a few
    // copies of the network); without it the search is evaluated cell by
    // cell.
    SummaryEvaluation* summaries();
    // Decides whether the searches can use summaries and builds them if so,
    // ahead of the first search. The arguments must have been checked.
    void prepare();
    // Where the summaries are not exact, the screening of a screened
    // search, decided and built at its first search; null otherwise.
    ScreenedEvaluation* screened();

    // Beyond this many threads a search gains nothing: the calling thread's
    // draws are the limit.
    static constexpr int mostThreads = 64;
    // The summaries of helper thread i of a search, which the thread builds
    // (make) and keeps for the next searches; null when there are none.
    // Slots for `count` helpers are made by reserveHelpers, in the calling
    // thread, before the helpers start.
    void reserveHelpers(int count);
    SummaryEvaluation* helperSummaries(int i, bool make);

    // search(problem, evaluation) with the evaluation chosen for the start.
    template <class Search>
    void run(Search&& search);

private:
    enum class Decision { open, made, none };

    Problem problem_;
    TrialEvaluation choice_;
    Decision decision_ = Decision::open, screening_ = Decision::open;
    std::unique_ptr<SummaryEvaluation> summaries_;
    std::unique_ptr<ScreenedEvaluation> screened_;
    std::vector<std::unique_ptr<SummaryEvaluation>> helpers_;
};

}  // namespace quorvane::search

#include "optimisation/cellwise_evaluation.h"

namespace quorvane::search {

template <class Search>
void SearchProblem::run(Search&& search) {
    if (SummaryEvaluation* s = summaries()) {
        search(static_cast<const Problem&>(problem_), *s);
        return;
    }
    if (ScreenedEvaluation* s = screened()) {
        search(static_cast<const Problem&>(problem_), *s);
        return;
    }
    CellwiseEvaluation evaluation(problem_);
    search(static_cast<const Problem&>(problem_), evaluation);
}

// The two searches, each from the start that problem.problem() holds, with
// the caller's arrays as in optPar and optParMulti (local_search.cpp,
// multiple_best.cpp). current (start) holds the starting partition and
// receives the result; colCluSize and colParArr are the column partition
// of the first evaluation.
void firstImprovement(SearchProblem& problem, const Evaluated& current,
                      const int* colCluSize, const int* colParArr, int* nBest,
                      int* nPasses);
// First improvement as firstImprovement, with `threads` threads where the
// trials are evaluated from summaries (parallel_pass.cpp): the same bits.
void firstImprovementInThreads(SearchProblem& problem, const Evaluated& current, int* nBest,
                               int* nPasses, int threads);
void bestNeighbour(SearchProblem& problem, const Evaluated& start,
                   const int* colCluSize, const int* colParArr, int* parVec,
                   int* nBest, int* nPasses, int maxBest, int* bestParVecs);

}  // namespace quorvane::search
