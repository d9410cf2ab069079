// The criterion of a partition: for every block and relation the smallest
// weighted error among the candidate block types, summed over all blocks.
#include "optimisation/criterion.h"

#include <cstddef>
#include <limits>

#include "block_errors.h"
#include "block_errors/block.h"
#include "host.h"
#include "optimisation.h"
#include "scratch.h"

namespace quorvane {

void evaluateCriterion(
    const double* M, const int* nr, const int* nc, const int* nRel,
    const int* /*isTwoMode*/, const int* /*unused6*/, const int* relDiag,
    const int* nColClu, const int* nRowClu, const int* rowCluSize,
    const int* colCluSize, const int* rowParArr, const int* colParArr,
    const int* relApproach, const int* maxCand, const int* nCand,
    const int* candType, int* bestType, double* bestErr, double* candErr,
    double* crit, const int* incremental, const int* changedRowClu,
    const int* changedColClu, const int* jointTypes, const int* candRegFun,
    const int* relHomFun, const int* candUsePreSpecVal,
    const double* candPreSpecVal, const double* candWeight) {
    using Index = std::ptrdiff_t;
    constexpr double infinity = std::numeric_limits<double>::infinity();

    fillDispatchTables();

    const int nRelations = *nRel;
    const int nRows = *nr;
    const int nCols = *nc;
    const Index slots = *maxCand;
    const bool joint = *jointTypes != 0;
    const bool onlyChanged = *incremental != 0;

    ScratchScope scope;
    SharedBlockTotal sharedTotal;
    double* jointSum = ScratchScope::doubles(
        ScratchScope::criterionSums,
        static_cast<std::size_t>(slots > 0 ? slots : 0));

    double sum = 0.0;
    for (int i = 0; i < *nColClu; ++i) {
        const int* colUnits = colParArr + static_cast<Index>(i) * nCols;
        const int nColUnits = colCluSize[i];
        for (int j = 0; j < *nRowClu; ++j) {
            const Index first =
                (static_cast<Index>(i) * *nRowClu + j) * nRelations;

            // Blocks outside the changed clusters keep their stored errors.
            if (onlyChanged && j != changedRowClu[0] && j != changedRowClu[1] &&
                i != changedColClu[0] && i != changedColClu[1]) {
                for (int r = 0; r < nRelations; ++r) sum += bestErr[first + r];
                continue;
            }

            const int* rowUnits = rowParArr + static_cast<Index>(j) * nRows;
            const int nRowUnits = rowCluSize[j];
            const bool diagonal = i == j;

            for (int r = 0; r < nRelations; ++r) {
                const Index q = first + r;
                sharedTotal.nextBlock();
                const int entry =
                    relApproach[r] * 27 + (diagonal ? relDiag[r] : 0);
                double best = infinity;
                Index bestSlot = 0;  // slot 0 of the whole array, not of q
                for (Index s = q * slots, end = s + nCand[q]; s < end; ++s) {
                    const BlockErrorFn error = pBlockErr[entry + candType[s] * 3];
                    const double weighted =
                        error(M, nRows, nCols, r, nRowUnits, nColUnits, rowUnits,
                              colUnits, candRegFun[s], relHomFun[r],
                              candUsePreSpecVal[s], candPreSpecVal[s]) *
                        candWeight[s];
                    candErr[s] = weighted;
                    if (weighted < best) {
                        best = weighted;
                        bestSlot = s;
                    }
                }
                if (!joint) {
                    bestErr[q] = best;
                    // Without any slot there is no type to read: the
                    // block-relation keeps the type it held.
                    if (slots > 0) bestType[q] = candType[bestSlot];
                    sum += best;
                }
            }

            if (joint) {
                // One candidate position for all relations of the block: the
                // one with the smallest sum over relations, the lowest first.
                for (Index t = 0; t < slots; ++t) {
                    double s = 0.0;
                    for (int r = 0; r < nRelations; ++r) {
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
                for (int r = 0; r < nRelations; ++r) {
                    const Index q = first + r;
                    const Index s = q * slots + chosen;
                    bestErr[q] = candErr[s];
                    bestType[q] = candType[s];
                    sum += candErr[s];
                }
            }
        }
    }
    *crit = sum;
}

}  // namespace quorvane

extern "C" void critFun(
    const double* M, const int* nr, const int* nc, const int* nRel,
    const int* isTwoMode, const int* unused6, const int* relDiag,
    const int* nColClu, const int* nRowClu, const int* rowCluSize,
    const int* colCluSize, const int* rowParArr, const int* colParArr,
    const int* relApproach, const int* maxCand, const int* nCand,
    const int* candType, int* bestType, double* bestErr, double* candErr,
    double* crit, const int* incremental, const int* changedRowClu,
    const int* changedColClu, const int* jointTypes, const int* candRegFun,
    const int* relHomFun, const int* candUsePreSpecVal,
    const double* candPreSpecVal, const double* candWeight) {
    quorvane::host::runGuarded("critFun", [&] {
        quorvane::evaluateCriterion(
            M, nr, nc, nRel, isTwoMode, unused6, relDiag, nColClu, nRowClu,
            rowCluSize, colCluSize, rowParArr, colParArr, relApproach, maxCand,
            nCand, candType, bestType, bestErr, candErr, crit, incremental,
            changedRowClu, changedColClu, jointTypes, candRegFun, relHomFun,
            candUsePreSpecVal, candPreSpecVal, candWeight);
    });
}
