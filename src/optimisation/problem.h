// What a search holds fixed from its start to its end: the network, the
// candidate table, the restrictions on the neighbourhood and the switches.
// Built once by each optimiser entry point from its arguments.
#pragma once

#include "optimisation/criterion.h"

namespace quorvane::search {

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

    // The one side of the search's partition in array form.
    Clusters rows(const int* size, const int* parArr) const {
        return {nRowClu, size, parArr, network.nr};
    }
    Clusters cols(const int* size, const int* parArr) const {
        return {nColClu, size, parArr, network.nc};
    }
};

// The problem of an optimiser call, from the entry point's arguments.
inline Problem makeProblem(
    const double* M, const int* nr, const int* nc, const int* nRel,
    const int* relDiag, const int* nColClu, const int* nRowClu,
    const int* relApproach, const int* maxCand, const int* nCand,
    const int* candType, const int* incremental, int* trialClu,
    const int* jointTypes, const int* candRegFun, const int* relHomFun,
    const int* candUsePreSpecVal, const double* candPreSpecVal,
    const int* minUnits, const int* maxUnits, const double* candWeight,
    const int* moveAllowed) {
    return {{M, *nr, *nc, *nRel},
            {relDiag, relApproach, *maxCand, nCand, candType, *jointTypes != 0,
             candRegFun, relHomFun, candUsePreSpecVal, candPreSpecVal,
             candWeight},
            *nRowClu,
            *nColClu,
            *incremental != 0,
            trialClu,
            {moveAllowed, *minUnits, *maxUnits}};
}

// A trial changes the cluster of one unit (a move) or of two (an exchange).
struct Trial {
    int count;
    int unit[2];
    int from[2];
    int to[2];
};

}  // namespace quorvane::search
