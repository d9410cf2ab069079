// Trials evaluated from summaries of the current partition that the search
// maintains, instead of re-reading the cells of every changed block: per
// relation the row and column sums of every unit into every cluster and,
// per block, the total, the diagonal sum and the counts of non-null rows and
// columns; as the candidates need them, the same sums of shortfalls, of
// squares or of absolute values, and the counts of each value per line and
// per block. A trial derives the summaries of its changed blocks from these
// in time linear in the units; an accepted trial updates them.
#pragma once

#include <memory>
#include <vector>

#include "optimisation/problem.h"

namespace quorvane::search {

class SummaryEvaluation {
public:
    // Whether every trial of the problem's search gets, from the summaries,
    // the same bits as cell by cell: valuesExact for what the searches of
    // the problem share, startExact for the start of the next one.
    static bool exact(const Problem& problem) {
        return startExact(problem) && valuesExact(problem);
    }
    static bool valuesExact(const Problem& problem);
    static bool startExact(const Problem& problem);

    explicit SummaryEvaluation(const Problem& problem);
    ~SummaryEvaluation();
    SummaryEvaluation(const SummaryEvaluation&) = delete;
    SummaryEvaluation& operator=(const SummaryEvaluation&) = delete;

    // Evaluates the starting partition of a search in full, from the
    // summaries reset to it where the columns are its rows, otherwise cell
    // by cell with the caller's column partition (the summaries are then
    // reset at the first pass).
    void evaluateStart(const Evaluated& start, const Clusters& cols);
    // The working copy holds the partition the pass starts from.
    void startPass(const Evaluated& working);
    // The working copy holds the trial, applied to the current partition.
    void evaluate(const Evaluated& working, const Trial& trial);
    void accept(const Trial& trial);
    // A trial measures only the blocks it changes and reads the stored
    // errors of the others, which must be the current partition's: when
    // the evaluation is incremental, or when the first evaluation, which
    // reads the caller's column partition, measured the rows' partition.
    bool restoresAfterUndo() const {
        return problem_.incremental || problem_.startColumnsAreRows;
    }

    class Relation;

private:
    // The summaries of the partition that `partition` lists.
    void reset(const Evaluated& partition);

    const Problem& problem_;
    int n_, k_;
    std::vector<int> cluster_;       // of every unit in the current partition
    std::vector<int> trialCluster_;  // the same, with the trial applied
    std::vector<int> listed_;
    bool built_ = false;
    bool bounds_;              // trials may be measured with lower bounds
    double passValue_ = 0.0;   // the value of the partition the pass starts from
    std::vector<std::unique_ptr<Relation>> relations_;
};

}  // namespace quorvane::search
