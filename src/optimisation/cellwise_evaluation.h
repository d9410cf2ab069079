// Trials evaluated as critFun evaluates them: every measured block read
// cell by cell, all blocks or (incremental) the blocks of the trial's two
// clusters.
#pragma once

#include "optimisation/criterion.h"
#include "optimisation/problem.h"

namespace quorvane::search {

class CellwiseEvaluation {
public:
    explicit CellwiseEvaluation(const Problem& problem) : problem_(problem) {}

    // The starting partition with the caller's column partition.
    template <class Start>
    void evaluateStart(const Start& s, const Clusters& cols) {
        evaluateCriterion(problem_.network, problem_.candidates,
                          problem_.rows(s.cluSize, s.parArr), cols, Selection{},
                          {s.bestType, s.bestErr, s.candErr, s.crit});
    }

    template <class Working>
    void startPass(const Working&) {}

    template <class Working>
    void evaluate(const Working& w, const Trial&) {
        Selection selection;
        if (problem_.incremental) {
            selection = {problem_.trialClu, problem_.trialClu};
        }
        evaluateCriterion(problem_.network, problem_.candidates,
                          problem_.rows(w.cluSize, w.parArr),
                          problem_.cols(w.cluSize, w.parArr), selection,
                          {w.bestType, w.bestErr, w.candErr, w.crit});
    }

    void accept(const Trial&) {}

    // Only an incremental evaluation reads the stored errors of the blocks
    // it does not measure.
    bool restoresAfterUndo() const { return problem_.incremental; }

private:
    const Problem& problem_;
};

}  // namespace quorvane::search
