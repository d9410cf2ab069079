// What the two local-search optimisers share: a partition with its
// evaluation, the working copy that trials change, the moves and exchanges
// with their undo, the orders in which neighbours are visited and the frame
// of an entry point (random-number state, refusal, failure).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "host.h"
#include "optimisation/arguments.h"
#include "optimisation/cellwise_evaluation.h"
#include "optimisation/problem.h"
#include "optimisation/search_problem.h"
#include "optimisation/screened_evaluation.h"
#include "optimisation/summary_evaluation.h"
#include "scratch.h"

namespace quorvane::search {

// The draw of m: the integer part of a uniform draw times m.
inline int draw(int m) {
    return static_cast<int>(host::unifRand() * m);
}

// A list of indices handed out one entry at a time, in random order or in
// list order. take(r) is called with r = size, size - 1, ..., 1.
class IndexList {
public:
    explicit IndexList(int capacity) : entries_(std::max(capacity, 0)) {}

    // 0 .. count-1 in ascending order, leaving out skip.
    void fill(int count, int skip = -1) {
        size_ = 0;
        for (int i = 0; i < count; ++i)
            if (i != skip) entries_[size_++] = i;
    }
    int size() const { return size_; }

    // Random order: the entry at index draw(remaining); the last remaining
    // entry takes its place.
    int takeRandom(int remaining) { return takeAt(draw(remaining), remaining); }
    int takeAt(int i, int remaining) {
        const int entry = entries_[i];
        entries_[i] = entries_[remaining - 1];
        return entry;
    }
    int takeInOrder(int remaining) { return entries_[size_ - remaining]; }

private:
    std::vector<int> entries_;
    int size_ = 0;
};

struct RandomOrder {
    int take(IndexList& list, int remaining) { return list.takeRandom(remaining); }
};
struct AscendingOrder {
    int take(IndexList& list, int remaining) { return list.takeInOrder(remaining); }
};

// The neighbourhood of the current partition, held in the caller's arrays,
// explored through a working copy. A trial changes the working copy in
// constant time, is evaluated by the Evaluation policy, and is undone
// unless the judge keeps it.
template <class Evaluation>
class Neighbourhood {
public:
    // Evaluates the starting partition in the caller's arrays in full,
    // together with the column partition the caller passed for it, and
    // makes the working copy.
    Neighbourhood(const Problem& problem, Evaluation& evaluation,
                  const Evaluated& current, const int* colCluSize,
                  const int* colParArr)
        : problem_(problem), evaluation_(evaluation), shape_(shapeOf(problem)),
          current_(current), storage_(shape_), working_(storage_.ref()),
          clusters_(shape_.k), others_(shape_.k), sources_(shape_.n),
          targets_(shape_.n) {
        evaluation.evaluateStart(current, problem.cols(colCluSize, colParArr));
        copyEvaluated(shape_, asConst(current), working_);
    }

    Evaluated working() const { return working_; }
    const Shape& shape() const { return shape_; }

    // A copy of `other` for a search that explores the same neighbourhood
    // with an evaluation of its own (a thread of it): the same problem and
    // current partition, a working copy of its own, equal to other's.
    Neighbourhood(const Neighbourhood& other, Evaluation& evaluation)
        : problem_(other.problem_), evaluation_(evaluation), shape_(other.shape_),
          current_(other.current_), storage_(shape_), working_(storage_.ref()),
          clusters_(shape_.k), others_(shape_.k), sources_(shape_.n),
          targets_(shape_.n) {
        copyEvaluated(shape_, asConst(other.working_), working_);
    }

    // One pass over the neighbours of the current partition, which the
    // working copy holds on entry. judge(t) receives the value of every
    // trial and returns true to keep it, which ends the pass at once; the
    // return value says whether that happened.
    template <class Order, class Judge>
    bool pass(Judge&& judge) {
        startPass();
        Order order;
        return visit(order, [&](int c1, int u, int c2, int v) {
            return tryTrial(c1, u, c2, v, judge);
        });
    }

    // Readies the evaluation for a pass from the working copy.
    void startPass() { evaluation_.startPass(working_); }

    // The trials of a pass, in the order's sequence: visit(c1, u, c2, v)
    // for the exchange of position u of c1 with position v of c2, or with
    // v = -1 for the move of u to c2, until it returns true (then so does
    // this). Positions are those of the current partition.
    template <class Order, class Visit>
    bool visit(Order& order, Visit&& visit) {
        const int k = shape_.k;
        const int* size = current_.cluSize;
        const Limits& limits = problem_.limits;
        int* trialClu = problem_.trialClu;
        clusters_.fill(k);
        for (int r1 = k; r1 > 0; --r1) {
            const int c1 = order.take(clusters_, r1);
            trialClu[0] = c1;
            sources_.fill(size[c1]);
            for (int ru = sources_.size(); ru > 0; --ru) {
                host::checkInterrupt();
                const int u = order.take(sources_, ru);
                others_.fill(k, c1);
                for (int r2 = others_.size(); r2 > 0; --r2) {
                    const int c2 = order.take(others_, r2);
                    trialClu[1] = c2;
                    if (limits.moveAllowed[c1 * k + c2] == 0) continue;
                    if (size[c1] > limits.minUnits && size[c2] < limits.maxUnits &&
                        visit(c1, u, c2, -1))
                        return true;
                    if (c1 >= c2) continue;
                    targets_.fill(size[c2]);
                    for (int rv = targets_.size(); rv > 0; --rv) {
                        const int v = order.take(targets_, rv);
                        if (visit(c1, u, c2, v)) return true;
                    }
                }
            }
        }
        return false;
    }

    // Applies the trial that visit names to the working copy and evaluates
    // it; when judge does not keep it, it is undone.
    template <class Judge>
    bool tryTrial(int c1, int u, int c2, int v, Judge& judge) {
        return v < 0 ? tryMove(c1, u, c2, judge) : tryExchange(c1, u, c2, v, judge);
    }

private:
    static Shape shapeOf(const Problem& p) {
        return {p.network.nr, p.network.nRel, p.nColClu, p.nRowClu,
                p.candidates.maxCand};
    }

    std::ptrdiff_t at(int c, int p) const {
        return static_cast<std::ptrdiff_t>(c) * shape_.n + p;
    }

    // Unit at position u of c1 goes to the end of c2; the last unit of c1
    // fills its place.
    void move(int c1, int u, int c2) {
        int* arr = working_.parArr;
        int* size = working_.cluSize;
        arr[at(c2, size[c2]++)] = arr[at(c1, u)];
        --size[c1];
        arr[at(c1, u)] = arr[at(c1, size[c1])];
    }
    void undoMove(int c1, int u, int c2) {
        int* arr = working_.parArr;
        int* size = working_.cluSize;
        const std::ptrdiff_t added = at(c2, --size[c2]);
        arr[added] = current_.parArr[added];
        arr[at(c1, u)] = current_.parArr[at(c1, u)];
        ++size[c1];
    }
    void exchange(int c1, int u, int c2, int v) {
        std::swap(working_.parArr[at(c1, u)], working_.parArr[at(c2, v)]);
    }

    // Evaluates the trial just applied; when the judge does not keep it,
    // undo restores the partition and the evaluation arrays are restored
    // from the current partition's where the next evaluation relies on them.
    template <class Undo, class Judge>
    bool judgeTrial(const Trial& trial, Undo&& undo, Judge& judge) {
        evaluation_.evaluate(working_, trial);
        if (judge(*working_.crit)) {
            evaluation_.accept(trial);
            return true;
        }
        undo();
        if (evaluation_.restoresAfterUndo()) restoreEvaluation();
        return false;
    }
    template <class Judge>
    bool tryMove(int c1, int u, int c2, Judge& judge) {
        const Trial trial{1, {working_.parArr[at(c1, u)], -1}, {c1, -1}, {c2, -1}};
        move(c1, u, c2);
        return judgeTrial(trial, [&] { undoMove(c1, u, c2); }, judge);
    }
    template <class Judge>
    bool tryExchange(int c1, int u, int c2, int v, Judge& judge) {
        const Trial trial{2,
                          {working_.parArr[at(c1, u)], working_.parArr[at(c2, v)]},
                          {c1, c2},
                          {c2, c1}};
        exchange(c1, u, c2, v);
        return judgeTrial(trial, [&] { exchange(c1, u, c2, v); }, judge);
    }

    void restoreEvaluation() {
        std::copy_n(current_.bestType, shape_.blockRels, working_.bestType);
        std::copy_n(current_.bestErr, shape_.blockRels, working_.bestErr);
        std::copy_n(current_.candErr, shape_.slots, working_.candErr);
    }

    const Problem& problem_;
    Evaluation& evaluation_;
    Shape shape_;
    Evaluated current_;
    OwnedEvaluated storage_;
    Evaluated working_;
    IndexList clusters_, others_, sources_, targets_;
};

// What the two searches print when asked for a two-mode network, word for
// word as callers know it ("corrently" included: do not correct it).
inline constexpr const char* firstImprovementRefusal =
    "Optimization of two-mode networks is not yet supported\n";
inline constexpr const char* bestNeighbourRefusal =
    "Optimization of two-mode networks is corrently supported through one-mode "
    "networks.\n";

// The frame of an optimiser entry point: fetches R's random-number state,
// refuses two-mode networks with the given message, runs body() with one
// scratch scope for all its evaluations, stores the random-number state on
// every path and reports a failure as an R error once all memory of the
// body has been released.
template <class Body>
void runSearch(const char* entry, const int* isTwoMode, const char* refusal,
               Body&& body) {
    host::getRngState();
    if (*isTwoMode != 0) {
        host::print("%s", refusal);
        host::putRngState();
        return;
    }
    const char* failure = host::tryRun([&] {
        ScratchScope scope;
        body();
    });
    host::putRngState();
    if (failure != nullptr) host::reportFailure(entry, failure);
}

}  // namespace quorvane::search

// The body shared by the optimisers' entry points through .C, whose
// parameters carry the criterion's names: checks the arguments, then, in
// runSearch's frame, runs body(searchProblem) on the problem they describe
// with its start set. maxBest is null for optPar, whose ties are only
// counted; body must be parenthesised.
#define QUORVANE_RUN_OPTIMISER(name, refusal, choice, maxBest, body)          \
    /* Nothing of a two-mode request is read: the optimisers refuse it. */   \
    const quorvane::Candidates candidates =                                  \
        *isTwoMode != 0 ? quorvane::Candidates{}                             \
                        : quorvane::candidatesOf(                            \
                              relDiag, relApproach, maxCand, nCand, candType, \
                              jointTypes, candRegFun, relHomFun,             \
                              candUsePreSpecVal, candPreSpecVal, candWeight); \
    quorvane::arguments::checkSearch(                                        \
        #name, {{nr, nc, nRel, nColClu, nRowClu, rowCluSize, colCluSize,    \
                 rowParArr, colParArr, candidates},                          \
                isTwoMode, maxBest});                                       \
    quorvane::search::runSearch(#name, isTwoMode, refusal, [&] {             \
        quorvane::search::SearchProblem searchProblem(                       \
            quorvane::search::fixedProblem(M, nr, nc, nRel, nColClu, nRowClu, \
                                           candidates, incremental, minUnits, \
                                           maxUnits, moveAllowed),           \
            choice);                                                         \
        quorvane::search::startSearch(searchProblem.problem(), rowCluSize,   \
                                      rowParArr, colCluSize, colParArr,      \
                                      trialClu, maxBest != nullptr);         \
        body(searchProblem);                                                 \
    })
