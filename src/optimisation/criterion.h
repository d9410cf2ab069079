// Internal form of the criterion for the optimisers: the 30 arguments of
// critFun in the same order. Unlike the entry point it throws
// std::bad_alloc when scratch memory cannot be had, so a caller can release
// its own memory before reporting to R.
#pragma once

namespace quorvane {

void evaluateCriterion(
    const double* M, const int* nr, const int* nc, const int* nRel,
    const int* isTwoMode, const int* unused6, const int* relDiag,
    const int* nColClu, const int* nRowClu, const int* rowCluSize,
    const int* colCluSize, const int* rowParArr, const int* colParArr,
    const int* relApproach, const int* maxCand, const int* nCand,
    const int* candType, int* bestType, double* bestErr, double* candErr,
    double* crit, const int* incremental, const int* changedRowClu,
    const int* changedColClu, const int* jointTypes, const int* candRegFun,
    const int* relHomFun, const int* candUsePreSpecVal,
    const double* candPreSpecVal, const double* candWeight);

}  // namespace quorvane
