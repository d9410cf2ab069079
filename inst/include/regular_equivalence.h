// Regular equivalence: similarities (rege*) and distances (regd*) between
// all pairs of units, refined by repeated sweeps over the n x n matrix E.
// Entry points called by R through .C; every argument is a pointer to the
// data of an R vector:
//   M     the network, n x n x nRel doubles (two n x n matrices, outgoing
//         then incoming tie values, for the *nm* routines, which ignore nRel)
//   E     n x n doubles: start values on entry, result on return
//   n, nRel, iter   number of units, relations and sweeps
// All arrays are column-major. When scratch memory cannot be had, E is left
// unchanged and an R error is raised.
#pragma once

#include "interface.h"

#ifdef __cplusplus
extern "C" {
#endif

#define REGULAR_EQUIVALENCE_FN(name) \
    void name(QUORVANE_PARAMETERS(QUORVANE_REGULAR))

// Similarities.
REGULAR_EQUIVALENCE_FN(rege_);
REGULAR_EQUIVALENCE_FN(regeow_);
REGULAR_EQUIVALENCE_FN(regene_);
REGULAR_EQUIVALENCE_FN(regeowne_);
REGULAR_EQUIVALENCE_FN(regenm_);
REGULAR_EQUIVALENCE_FN(regeownm_);
REGULAR_EQUIVALENCE_FN(regenmdiag_);
REGULAR_EQUIVALENCE_FN(regeownmdiag_);
REGULAR_EQUIVALENCE_FN(regenmne_);
REGULAR_EQUIVALENCE_FN(regeownmne_);

// Distances.
REGULAR_EQUIVALENCE_FN(regd_);
REGULAR_EQUIVALENCE_FN(regdow_);
REGULAR_EQUIVALENCE_FN(regdne_);
REGULAR_EQUIVALENCE_FN(regdowne_);

#ifdef __cplusplus
}
#endif
