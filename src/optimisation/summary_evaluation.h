#pragma once
#include "optimisation/problem.h"
namespace quorvane::search {
class SummaryEvaluation {
public:
    static bool exact(const Problem&) { return false; }
    explicit SummaryEvaluation(const Problem&) {}
    template <class W> void startPass(const W&) {}
    template <class W> void evaluate(const W&, const Trial&) {}
    void accept(const Trial&) {}
    bool restoresAfterUndo() const { return true; }
};
}
