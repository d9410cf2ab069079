// Partition criterion and optimisation: entry points called by R through .C.
// Every argument points at the data of an R vector (int is 32-bit, real is
// double); randomInt alone takes and returns an integer by value.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Partition forms: parVec[u] is the cluster of unit u; parArr holds one
// column of n entries per cluster listing its units, cluSize their counts.
void parArr2Vec(const int* n, const int* k, const int* cluSize,
                const int* parArr, int* parVec);
void parVec2Arr(const int* n, int* k, int* cluSize, int* parArr,
                const int* parVec);

// Criterion of a partition: 30 arguments.
void critFun(const double* M, const int* nr, const int* nc, const int* nRel,
             const int* isTwoMode, const int* unused6, const int* relDiag,
             const int* nColClu, const int* nRowClu, const int* rowCluSize,
             const int* colCluSize, const int* rowParArr,
             const int* colParArr, const int* relApproach,
             const int* maxCand, const int* nCand, const int* candType,
             int* bestType, double* bestErr, double* candErr, double* crit,
             const int* incremental, const int* changedRowClu,
             const int* changedColClu, const int* jointTypes,
             const int* candRegFun, const int* relHomFun,
             const int* candUsePreSpecVal, const double* candPreSpecVal,
             const double* candWeight);

// First-improvement local search in random order: 37 arguments.
void optPar(const double* M, const int* nr, const int* nc, const int* nRel,
            const int* isTwoMode, const int* unused6, const int* relDiag,
            const int* nColClu, const int* nRowClu, int* rowCluSize,
            const int* colCluSize, int* rowParArr, const int* colParArr,
            const int* relApproach, const int* maxCand, const int* nCand,
            const int* candType, int* bestType, double* bestErr,
            double* candErr, double* crit, const int* incremental,
            int* trialClu, const int* changedColClu, const int* jointTypes,
            const int* candRegFun, const int* relHomFun,
            const int* candUsePreSpecVal, const double* candPreSpecVal,
            const int* minUnits, const int* unused31, const int* maxUnits,
            const int* unused33, int* nBest, int* nPasses,
            const double* candWeight, const int* moveAllowed);

// Best-neighbour search keeping a sample of equally good partitions:
// 42 arguments.
void optParMulti(const double* M, const int* nr, const int* nc,
                 const int* nRel, const int* isTwoMode, const int* unused6,
                 const int* relDiag, const int* nColClu, const int* nRowClu,
                 int* rowCluSize, const int* colCluSize, int* parVec,
                 const int* unused13, int* rowParArr, const int* colParArr,
                 const int* relApproach, const int* maxCand,
                 const int* nCand, const int* candType, int* bestType,
                 double* bestErr, double* candErr, double* crit,
                 const int* incremental, int* trialClu,
                 const int* changedColClu, const int* jointTypes,
                 const int* candRegFun, const int* relHomFun,
                 const int* candUsePreSpecVal, const double* candPreSpecVal,
                 const int* minUnits, const int* unused33,
                 const int* maxUnits, const int* unused35, int* nBest,
                 int* nPasses, const double* candWeight,
                 const int* moveAllowed, const int* maxBest,
                 const int* unused41, int* bestParVecs);

// optPar and optParMulti with every trial evaluated cell by cell, as critFun
// does, also where the optimisers would evaluate it from maintained
// summaries; the same arguments and results. For tests and benchmarks.
void optParCellwise(const double* M, const int* nr, const int* nc,
                    const int* nRel, const int* isTwoMode, const int* unused6,
                    const int* relDiag, const int* nColClu, const int* nRowClu,
                    int* rowCluSize, const int* colCluSize, int* rowParArr,
                    const int* colParArr, const int* relApproach,
                    const int* maxCand, const int* nCand, const int* candType,
                    int* bestType, double* bestErr, double* candErr,
                    double* crit, const int* incremental, int* trialClu,
                    const int* changedColClu, const int* jointTypes,
                    const int* candRegFun, const int* relHomFun,
                    const int* candUsePreSpecVal, const double* candPreSpecVal,
                    const int* minUnits, const int* unused31,
                    const int* maxUnits, const int* unused33, int* nBest,
                    int* nPasses, const double* candWeight,
                    const int* moveAllowed);
void optParMultiCellwise(
    const double* M, const int* nr, const int* nc, const int* nRel,
    const int* isTwoMode, const int* unused6, const int* relDiag,
    const int* nColClu, const int* nRowClu, int* rowCluSize,
    const int* colCluSize, int* parVec, const int* unused13, int* rowParArr,
    const int* colParArr, const int* relApproach, const int* maxCand,
    const int* nCand, const int* candType, int* bestType, double* bestErr,
    double* candErr, double* crit, const int* incremental, int* trialClu,
    const int* changedColClu, const int* jointTypes, const int* candRegFun,
    const int* relHomFun, const int* candUsePreSpecVal,
    const double* candPreSpecVal, const int* minUnits, const int* unused33,
    const int* maxUnits, const int* unused35, int* nBest, int* nPasses,
    const double* candWeight, const int* moveAllowed, const int* maxBest,
    const int* unused41, int* bestParVecs);

// optPar and optParMulti on any values with the results of the cell-by-cell
// search: trials that bounds from floating summaries cannot decide are
// evaluated cell by cell. Called through .Call (see host.cpp).
void optParScreened(const double* M, const int* nr, const int* nc,
                    const int* nRel, const int* isTwoMode, const int* unused6,
                    const int* relDiag, const int* nColClu, const int* nRowClu,
                    int* rowCluSize, const int* colCluSize, int* rowParArr,
                    const int* colParArr, const int* relApproach,
                    const int* maxCand, const int* nCand, const int* candType,
                    int* bestType, double* bestErr, double* candErr,
                    double* crit, const int* incremental, int* trialClu,
                    const int* changedColClu, const int* jointTypes,
                    const int* candRegFun, const int* relHomFun,
                    const int* candUsePreSpecVal, const double* candPreSpecVal,
                    const int* minUnits, const int* unused31,
                    const int* maxUnits, const int* unused33, int* nBest,
                    int* nPasses, const double* candWeight,
                    const int* moveAllowed);
void optParMultiScreened(
    const double* M, const int* nr, const int* nc, const int* nRel,
    const int* isTwoMode, const int* unused6, const int* relDiag,
    const int* nColClu, const int* nRowClu, int* rowCluSize,
    const int* colCluSize, int* parVec, const int* unused13, int* rowParArr,
    const int* colParArr, const int* relApproach, const int* maxCand,
    const int* nCand, const int* candType, int* bestType, double* bestErr,
    double* candErr, double* crit, const int* incremental, int* trialClu,
    const int* changedColClu, const int* jointTypes, const int* candRegFun,
    const int* relHomFun, const int* candUsePreSpecVal,
    const double* candPreSpecVal, const int* minUnits, const int* unused33,
    const int* maxUnits, const int* unused35, int* nBest, int* nPasses,
    const double* candWeight, const int* moveAllowed, const int* maxBest,
    const int* unused41, int* bestParVecs);

// The evaluation that optPar and optParMulti choose for optPar's arguments,
// without searching: fromSummaries[r] (nRel elements) becomes 1 where the
// trials of relation r are evaluated from maintained summaries and 0 where
// they are evaluated cell by cell. A two-mode request is refused as optPar
// refuses it, writing nothing. For tests and benchmarks.
void evaluatedFromSummaries(
    const double* M, const int* nr, const int* nc, const int* nRel,
    const int* isTwoMode, const int* unused6, const int* relDiag,
    const int* nColClu, const int* nRowClu, int* rowCluSize,
    const int* colCluSize, int* rowParArr, const int* colParArr,
    const int* relApproach, const int* maxCand, const int* nCand,
    const int* candType, int* bestType, double* bestErr, double* candErr,
    double* crit, const int* incremental, int* trialClu,
    const int* changedColClu, const int* jointTypes, const int* candRegFun,
    const int* relHomFun, const int* candUsePreSpecVal,
    const double* candPreSpecVal, const int* minUnits, const int* unused31,
    const int* maxUnits, const int* unused33, int* nBest, int* nPasses,
    const double* candWeight, const int* moveAllowed, int* fromSummaries);

// Copy of a partition with its evaluation: 17 arguments.
void updateResults(const int* n, const int* nRel, const int* nColClu,
                   const int* nRowClu, const int* maxCand,
                   const int* srcCluSize, const int* srcParArr,
                   const int* srcBestType, const double* srcBestErr,
                   const double* srcCandErr, const double* srcCrit,
                   int* dstCluSize, int* dstParArr, int* dstBestType,
                   double* dstBestErr, double* dstCandErr, double* dstCrit);

// The integer part of unif_rand() * m. randomInt does not fetch or store
// R's random-number state; randomCall brackets one draw with both.
int randomInt(int m);
void randomCall(const int* m, int* result);

#ifdef __cplusplus
}
#endif
