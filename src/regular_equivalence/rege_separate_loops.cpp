// Two-matrix REGE in which a unit's loop is matched only with the other
// unit's loop.
#include "regular_equivalence.h"
#include "regular_equivalence/similarity.h"

using namespace quorvane::regeq;

REGULAR_EQUIVALENCE_FN(regenmdiag_) {
    similarities<TwoMatrices, Joint<double>, SeparateLoops, Copy>(
        "regenmdiag_", M, E, n, nRel, iter);
}

REGULAR_EQUIVALENCE_FN(regeownmdiag_) {
    similarities<TwoMatrices, OneWay, SeparateLoops, Copy>(
        "regeownmdiag_", M, E, n, nRel, iter);
}
