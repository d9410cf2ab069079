// Two-matrix REGE: M holds a matrix of outgoing and one of incoming tie
// values; match values and maxima are double precision.
#include "regular_equivalence.h"
#include "regular_equivalence/similarity.h"

using namespace quorvane::regeq;

REGULAR_EQUIVALENCE_FN(regenm_) {
    similarities<TwoMatrices, Joint<double>, OrdinaryLoops, Copy>(
        "regenm_", M, E, n, nRel, iter);
}

REGULAR_EQUIVALENCE_FN(regeownm_) {
    similarities<TwoMatrices, OneWay, OrdinaryLoops, Copy>(
        "regeownm_", M, E, n, nRel, iter);
}
