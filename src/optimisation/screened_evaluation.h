// Trials on any finite values, decided as critFun decides them: each trial
// is first measured from floating sums and line maxima of the current
// partition, maintained as the summary evaluation maintains its sums, as a
// lower bound of its cell-by-cell criterion (or as that criterion itself,
// where the line maxima give it). A trial whose bound exceeds the value the
// pass started from is neither better nor tied, and is rejected without
// reading its cells; every other trial is evaluated cell by cell. So a
// search gives the bits of the cell-by-cell search, at the speed of the
// summaries wherever the bounds decide.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "optimisation/cellwise_evaluation.h"
#include "optimisation/problem.h"

namespace quorvane::search {

class ScreenedEvaluation {
public:
    // Whether the bounds hold for the problem's search: one-mode, every
    // value finite, incremental trials, weights above 0 and no joint
    // choice, a starting partition that lists each unit at most once.
    static bool covers(const Problem& problem);

    explicit ScreenedEvaluation(const Problem& problem);
    ~ScreenedEvaluation();
    ScreenedEvaluation(const ScreenedEvaluation&) = delete;
    ScreenedEvaluation& operator=(const ScreenedEvaluation&) = delete;

    // The starting partition in full, cell by cell; the summaries are built
    // afresh when its first pass starts.
    void evaluateStart(const Evaluated& start, const Clusters& cols) {
        built_ = false;
        cellwise_.evaluateStart(start, cols);
    }
    void startPass(const Evaluated& working);
    void evaluate(const Evaluated& working, const Trial& trial);
    // The summaries are built afresh when the next pass starts elsewhere.
    void accept(const Trial&) {}
    bool restoresAfterUndo() const { return true; }  // incremental

    class Relation;

private:
    const Problem& problem_;
    CellwiseEvaluation cellwise_;
    int n_, k_;
    std::vector<int> cluster_, trialCluster_, listed_;
    bool built_ = false;
    double passValue_ = 0.0;
    std::vector<std::unique_ptr<Relation>> relations_;
    std::vector<std::ptrdiff_t> bounded_;  // slots measured by lower bounds
};

}  // namespace quorvane::search
