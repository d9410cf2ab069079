// What a search holds fixed from its start to its end: what the searches
// of a problem share (the network, the candidate table, the restrictions on
// the neighbourhood, the switches; fixedProblem) and the start of each
// (startSearch); and a partition with its evaluation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "optimisation/criterion.h"
#include "optimisation/trial.h"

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

// The cluster of each unit of a partition in array form (k columns of n
// entries), -1 for a unit it does not list.
inline void listClusters(const Evaluated& e, int k, int n, std::vector<int>& cluster) {
    std::fill(cluster.begin(), cluster.end(), -1);
    for (int c = 0; c < k; ++c) {
        const int* units = e.parArr + static_cast<std::ptrdiff_t>(c) * n;
        for (int p = 0; p < e.cluSize[c]; ++p) cluster[units[p]] = c;
    }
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


// Restrictions on the neighbourhood.
struct Limits {
    const int* moveAllowed;  // k x k, element c1 * k + c2
    int minUnits;            // a source cluster keeps more than this
    int maxUnits;            // a target cluster has fewer than this
};

struct Problem {
    Network network;
    Candidates candidates;
    int nRowClu;       // k, the clusters of the search
    int nColClu;       // equal to k in one-mode use
    bool incremental;  // trials measure only the blocks of their clusters
    int* trialClu;     // the two clusters of the current trial
    Limits limits;
    Clusters start;    // the caller's starting partition
    bool tiesKept;     // a tied trial may become the best partition
    // The caller's column partition, which only the first evaluation
    // reads, lists the units of the rows in the same order.
    bool startColumnsAreRows;

    // The one side of the search's partition in array form.
    Clusters rows(const int* size, const int* parArr) const {
        return {nRowClu, size, parArr, network.nr};
    }
    Clusters cols(const int* size, const int* parArr) const {
        return {nColClu, size, parArr, network.nc};
    }
};

// Sets the start of the next search: the row partition it starts from,
// the column partition its first evaluation reads (the caller's, which
// lists the units of the rows in the same order when both are one), where
// the clusters of its trials go and whether a tied trial may become the
// best partition.
inline void startSearch(Problem& p, const int* rowCluSize, const int* rowParArr,
                        const int* colCluSize, const int* colParArr,
                        int* trialClu, bool tiesKept) {
    const Clusters rows = p.rows(rowCluSize, rowParArr);
    const int nr = p.network.nr, nc = p.network.nc;
    bool sameColumns = p.nColClu == p.nRowClu && nc == nr;
    for (int c = 0; sameColumns && c < rows.count; ++c) {
        const int size = rowCluSize[c];
        sameColumns = size == colCluSize[c] && size >= 0 && size <= nr &&
                      std::equal(rows.units(c), rows.units(c) + size,
                                 colParArr + static_cast<std::ptrdiff_t>(c) * nc);
    }
    p.start = rows;
    p.trialClu = trialClu;
    p.tiesKept = tiesKept;
    p.startColumnsAreRows = sameColumns;
}

// Whether the start lists each unit of the rows at most once, every one
// within the network: what evaluations other than cell by cell rely on.
inline bool startListsUnitsOnce(const Problem& p) {
    const int n = p.network.nr;
    if (n < 0) return false;
    std::vector<char> listed(static_cast<std::size_t>(n), 0);
    long long units = 0;
    for (int c = 0; c < p.nRowClu; ++c) {
        const int size = p.start.size[c];
        units += size;
        if (size < 0 || units > n) return false;
        for (int q = 0; q < size; ++q) {
            const int u = p.start.units(c)[q];
            if (u < 0 || u >= n || listed[u]) return false;
            listed[u] = 1;
        }
    }
    return true;
}

// What the searches of a problem share, from an entry point's arguments;
// startSearch sets the rest.
inline Problem fixedProblem(const double* M, const int* nr, const int* nc,
                            const int* nRel, const int* nColClu, const int* nRowClu,
                            const Candidates& candidates, const int* incremental,
                            const int* minUnits, const int* maxUnits,
                            const int* moveAllowed) {
    return {{M, *nr, *nc, *nRel},
            candidates,
            *nRowClu,
            *nColClu,
            *incremental != 0,
            nullptr,
            {moveAllowed, *minUnits, *maxUnits},
            {*nRowClu, nullptr, nullptr, *nr},
            false,
            false};
}

}  // namespace quorvane::search
