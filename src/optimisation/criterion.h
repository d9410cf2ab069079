// The criterion of a partition as the optimisers and critFun share it: the
// network, the candidate table, the two sides of a partition and the
// evaluation arrays as small views, and the frame that measures the
// candidates of every selected block, keeps the smallest weighted error of
// each block-relation and sums the kept errors in block order.
#pragma once

#include <cstddef>
#include <limits>

#include "codes.h"
#include "scratch.h"

namespace quorvane {

// nRel relations of nr x nc doubles, column-major, one after another.
struct Network {
    const double* M;
    int nr;
    int nc;
    int nRel;
};

// The candidate block types of every block-relation, slot s = q * maxCand +
// position, with their parameters and weights.
struct Candidates {
    const int* relDiag;
    const int* relApproach;
    int maxCand;
    const int* nCand;
    const int* candType;
    bool joint;  // one candidate position per block for all relations
    const int* candRegFun;
    const int* relHomFun;
    const int* candUsePreSpecVal;
    const double* candPreSpecVal;
    const double* candWeight;
};

// The candidate table of an entry point's arguments.
inline Candidates candidatesOf(const int* relDiag, const int* relApproach,
                               const int* maxCand, const int* nCand,
                               const int* candType, const int* jointTypes,
                               const int* candRegFun, const int* relHomFun,
                               const int* candUsePreSpecVal,
                               const double* candPreSpecVal,
                               const double* candWeight) {
    return {relDiag,    relApproach, *maxCand,          nCand,
            candType,   *jointTypes != 0, candRegFun, relHomFun,
            candUsePreSpecVal, candPreSpecVal, candWeight};
}

// One side of a partition in array form: cluster c lists its size[c] units
// from parArr + c * stride.
struct Clusters {
    int count;
    const int* size;
    const int* parArr;
    int stride;

    const int* units(int c) const {
        return parArr + static_cast<std::ptrdiff_t>(c) * stride;
    }
};

struct Evaluation {
    int* bestType;
    double* bestErr;
    double* candErr;
    double* crit;
};

// The blocks to measure: all, or (incremental) only those whose row cluster
// is one of changedRows or whose column cluster is one of changedCols; the
// others add their stored errors.
struct Selection {
    const int* changedRows = nullptr;  // nullptr: every block
    const int* changedCols = nullptr;

    bool measures(int j, int i) const {
        return changedRows == nullptr || j == changedRows[0] ||
               j == changedRows[1] || i == changedCols[0] || i == changedCols[1];
    }
};

// The frame of every evaluation. For a measured block of row cluster j and
// column cluster i, measure.block(j, i) comes first, then for every relation
// r measure.relation(r) and, for every candidate slot s, measure(r, s, mode)
// returns the unweighted error, where mode is the DiagMode the block uses
// (the relation's on a diagonal block, plain elsewhere).
template <class Measure>
void evaluateBlocks(const Candidates& cand, int nRel, int nRowClu, int nColClu,
                    const Selection& selection, const Evaluation& out,
                    Measure& measure) {
    using Index = std::ptrdiff_t;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const Index slots = cand.maxCand;
    int* bestType = out.bestType;
    double* bestErr = out.bestErr;
    double* candErr = out.candErr;
    double* jointSum = ScratchScope::doubles(
        ScratchScope::criterionSums,
        static_cast<std::size_t>(slots > 0 ? slots : 0));

    double sum = 0.0;
    for (int i = 0; i < nColClu; ++i) {
        for (int j = 0; j < nRowClu; ++j) {
            const Index first = (static_cast<Index>(i) * nRowClu + j) * nRel;

            // Blocks outside the changed clusters keep their stored errors.
            if (!selection.measures(j, i)) {
                for (int r = 0; r < nRel; ++r) sum += bestErr[first + r];
                continue;
            }

            measure.block(j, i);
            const bool diagonal = i == j;
            for (int r = 0; r < nRel; ++r) {
                const Index q = first + r;
                measure.relation(r);
                const DiagMode mode =
                    diagonal ? static_cast<DiagMode>(cand.relDiag[r]) : DiagMode::plain;
                double best = infinity;
                Index bestSlot = 0;  // slot 0 of the whole array, not of q
                for (Index s = q * slots, end = s + cand.nCand[q]; s < end; ++s) {
                    const double weighted = measure(r, s, mode) * cand.candWeight[s];
                    candErr[s] = weighted;
                    if (weighted < best) {
                        best = weighted;
                        bestSlot = s;
                    }
                }
                if (!cand.joint) {
                    bestErr[q] = best;
                    // Without any slot there is no type to read: the
                    // block-relation keeps the type it held.
                    if (slots > 0) bestType[q] = cand.candType[bestSlot];
                    sum += best;
                }
            }

            if (cand.joint) {
                // One candidate position for all relations of the block: the
                // one with the smallest sum over relations, the lowest first.
                for (Index t = 0; t < slots; ++t) {
                    double s = 0.0;
                    for (int r = 0; r < nRel; ++r) {
                        s += candErr[(first + r) * slots + t];
                    }
                    jointSum[t] = s;
                }
                double best = infinity;
                Index chosen = 0;
                for (Index t = 0; t < slots; ++t) {
                    if (jointSum[t] < best) {
                        best = jointSum[t];
                        chosen = t;
                    }
                }
                for (int r = 0; r < nRel; ++r) {
                    const Index q = first + r;
                    const Index s = q * slots + chosen;
                    bestErr[q] = candErr[s];
                    bestType[q] = cand.candType[s];
                    sum += candErr[s];
                }
            }
        }
    }
    *out.crit = sum;
}

// critFun's evaluation: every candidate measured cell by cell by the block
// error function of the dispatch tables. Fills the tables first. Throws
// std::bad_alloc when scratch memory cannot be had.
void evaluateCriterion(const Network& network, const Candidates& cand,
                       const Clusters& rows, const Clusters& cols,
                       const Selection& selection, const Evaluation& out);

}  // namespace quorvane
