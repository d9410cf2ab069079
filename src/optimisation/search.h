// What the two local-search optimisers share: a partition with its
// evaluation, the working copy that trials change, the moves and exchanges
// with their undo, the orders in which neighbours are visited and the frame
// of an entry point (random-number state, refusal, failure).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "host.h"
#include "optimisation/criterion.h"
#include "scratch.h"

namespace quorvane::search {

// Counts that size a partition with its evaluation; negative counts are
// treated as 0.
struct Shape {
    int n = 0;                     // units: rows of each partition column
    int k = 0;                     // clusters
    std::size_t blockRels = 0;     // Q, block-relations
    std::size_t slots = 0;         // Q x maxCand candidate slots

    Shape(int nUnits, int nRel, int nColClu, int nRowClu, int maxCand)
        : n(std::max(nUnits, 0)), k(std::max(nRowClu, 0)) {
        const long long q = static_cast<long long>(nRel) * nRowClu * nColClu;
        if (q > 0) blockRels = static_cast<std::size_t>(q);
        if (maxCand > 0) slots = blockRels * static_cast<std::size_t>(maxCand);
    }
    std::size_t cells() const { return static_cast<std::size_t>(n) * k; }
};

// Pointers to a partition in array form with its evaluation.
template <class Int, class Real>
struct EvaluatedRef {
    Int* cluSize;
    Int* parArr;
    Int* bestType;
    Real* bestErr;
    Real* candErr;
    Real* crit;
};
using Evaluated = EvaluatedRef<int, double>;
using ConstEvaluated = EvaluatedRef<const int, const double>;

inline ConstEvaluated asConst(const Evaluated& e) {
    return {e.cluSize, e.parArr, e.bestType, e.bestErr, e.candErr, e.crit};
}

// Copies a partition with its evaluation, the value first and each array
// from its first element.
inline void copyEvaluated(const Shape& s, const ConstEvaluated& from,
                          const Evaluated& to) {
    *to.crit = *from.crit;
    std::copy_n(from.cluSize, s.k, to.cluSize);
    std::copy_n(from.parArr, s.cells(), to.parArr);
    std::copy_n(from.bestType, s.blockRels, to.bestType);
    std::copy_n(from.bestErr, s.blockRels, to.bestErr);
    std::copy_n(from.candErr, s.slots, to.candErr);
}

// Heap storage for a partition with its evaluation.
class OwnedEvaluated {
public:
    explicit OwnedEvaluated(const Shape& s)
        : cluSize_(s.k), parArr_(s.cells()), bestType_(s.blockRels),
          bestErr_(s.blockRels), candErr_(s.slots) {}
    Evaluated ref() {
        return {cluSize_.data(), parArr_.data(), bestType_.data(),
                bestErr_.data(), candErr_.data(), &crit_};
    }

private:
    std::vector<int> cluSize_, parArr_, bestType_;
    std::vector<double> bestErr_, candErr_;
    double crit_ = 0;
};

// The criterion's arguments that stay fixed during a search: the network,
// the candidate block types and the switches.
struct Problem {
    const double* M;
    const int* nr;
    const int* nc;
    const int* nRel;
    const int* isTwoMode;
    const int* unused6;
    const int* relDiag;
    const int* nColClu;
    const int* nRowClu;
    const int* relApproach;
    const int* maxCand;
    const int* nCand;
    const int* candType;
    const int* jointTypes;
    const int* candRegFun;
    const int* relHomFun;
    const int* candUsePreSpecVal;
    const double* candPreSpecVal;
    const double* candWeight;
    const int* incremental;
    int* trialClu;

    Shape shape() const { return {*nr, *nRel, *nColClu, *nRowClu, *maxCand}; }

    // Full evaluation of the caller's starting partition; its column
    // partition is the caller's own.
    void evaluateStart(const Evaluated& start, const int* colCluSize,
                       const int* colParArr,
                       const int* changedColClu) const {
        static const int full = 0;
        evaluate(start, colCluSize, colParArr, &full, changedColClu);
    }

    // Evaluation of a trial partition, incremental when asked for, with the
    // two clusters of the trial in trialClu.
    void evaluateTrial(const Evaluated& w) const {
        evaluate(w, w.cluSize, w.parArr, incremental, trialClu);
    }

private:
    void evaluate(const Evaluated& rows, const int* colCluSize,
                  const int* colParArr, const int* incr,
                  const int* changedColClu) const {
        evaluateCriterion(M, nr, nc, nRel, isTwoMode, unused6, relDiag,
                          nColClu, nRowClu, rows.cluSize, colCluSize,
                          rows.parArr, colParArr, relApproach, maxCand, nCand,
                          candType, rows.bestType, rows.bestErr, rows.candErr,
                          rows.crit, incr, trialClu, changedColClu,
                          jointTypes, candRegFun, relHomFun,
                          candUsePreSpecVal, candPreSpecVal, candWeight);
    }
};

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

    // Random order: the entry at a drawn index; the last remaining entry
    // takes its place.
    int takeRandom(int remaining) {
        const int i = draw(remaining);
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
    static int take(IndexList& list, int remaining) {
        return list.takeRandom(remaining);
    }
};
struct AscendingOrder {
    static int take(IndexList& list, int remaining) {
        return list.takeInOrder(remaining);
    }
};

// Restrictions on the neighbourhood.
struct Limits {
    const int* moveAllowed;  // k x k, element c1 * k + c2
    int minUnits;            // a source cluster keeps more than this
    int maxUnits;            // a target cluster has fewer than this
};

// The neighbourhood of the current partition, held in the caller's arrays,
// explored through a working copy. A trial changes the working copy in
// constant time, is evaluated, and is undone unless the judge keeps it.
class Neighbourhood {
public:
    // Evaluates the starting partition in the caller's arrays in full,
    // together with the column partition the caller passed for it, and
    // makes the working copy.
    Neighbourhood(const Problem& problem, const Evaluated& current,
                  const int* colCluSize, const int* colParArr,
                  const int* changedColClu, const Limits& limits)
        : problem_(problem), shape_(problem.shape()), current_(current),
          limits_(limits), storage_(shape_), working_(storage_.ref()),
          clusters_(shape_.k), others_(shape_.k), sources_(shape_.n),
          targets_(shape_.n) {
        problem.evaluateStart(current, colCluSize, colParArr, changedColClu);
        copyEvaluated(shape_, asConst(current), working_);
    }

    Evaluated working() const { return working_; }
    const Shape& shape() const { return shape_; }

    // One pass over the neighbours of the current partition. judge(t)
    // receives the value of every trial and returns true to keep it, which
    // ends the pass at once; the return value says whether that happened.
    template <class Order, class Judge>
    bool pass(Judge&& judge) {
        const int k = shape_.k;
        const int* size = current_.cluSize;
        int* trialClu = problem_.trialClu;
        clusters_.fill(k);
        for (int r1 = k; r1 > 0; --r1) {
            const int c1 = Order::take(clusters_, r1);
            trialClu[0] = c1;
            sources_.fill(size[c1]);
            for (int ru = sources_.size(); ru > 0; --ru) {
                host::checkInterrupt();
                const int u = Order::take(sources_, ru);
                others_.fill(k, c1);
                for (int r2 = others_.size(); r2 > 0; --r2) {
                    const int c2 = Order::take(others_, r2);
                    trialClu[1] = c2;
                    if (limits_.moveAllowed[c1 * k + c2] == 0) continue;
                    if (size[c1] > limits_.minUnits &&
                        size[c2] < limits_.maxUnits &&
                        tryMove(c1, u, c2, judge))
                        return true;
                    if (c1 >= c2) continue;
                    targets_.fill(size[c2]);
                    for (int rv = targets_.size(); rv > 0; --rv) {
                        const int v = Order::take(targets_, rv);
                        if (tryExchange(c1, u, c2, v, judge)) return true;
                    }
                }
            }
        }
        return false;
    }

private:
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
    // undo restores the partition and, in incremental mode, the evaluation
    // arrays are restored from the current partition's.
    template <class Undo, class Judge>
    bool judgeTrial(Undo&& undo, Judge& judge) {
        problem_.evaluateTrial(working_);
        if (judge(*working_.crit)) return true;
        undo();
        if (*problem_.incremental != 0) restoreEvaluation();
        return false;
    }
    template <class Judge>
    bool tryMove(int c1, int u, int c2, Judge& judge) {
        move(c1, u, c2);
        return judgeTrial([&] { undoMove(c1, u, c2); }, judge);
    }
    template <class Judge>
    bool tryExchange(int c1, int u, int c2, int v, Judge& judge) {
        exchange(c1, u, c2, v);
        return judgeTrial([&] { exchange(c1, u, c2, v); }, judge);
    }

    void restoreEvaluation() {
        std::copy_n(current_.bestType, shape_.blockRels, working_.bestType);
        std::copy_n(current_.bestErr, shape_.blockRels, working_.bestErr);
        std::copy_n(current_.candErr, shape_.slots, working_.candErr);
    }

    const Problem& problem_;
    Shape shape_;
    Evaluated current_;
    Limits limits_;
    OwnedEvaluated storage_;
    Evaluated working_;
    IndexList clusters_, others_, sources_, targets_;
};

// The frame of an optimiser entry point: fetches R's random-number state,
// refuses two-mode networks with the given message, runs the search with
// one scratch scope for all its evaluations, stores the random-number
// state on every path and reports a failure as an R error once all memory
// of the search has been released.
template <class Search>
void runSearch(const char* entry, const int* isTwoMode, const char* refusal,
               Search&& search) {
    host::getRngState();
    if (*isTwoMode != 0) {
        host::print("%s", refusal);
        host::putRngState();
        return;
    }
    const char* failure = host::tryRun([&] {
        ScratchScope scope;
        search();
    });
    host::putRngState();
    if (failure != nullptr) host::raiseError(entry, failure);
}

}  // namespace quorvane::search
