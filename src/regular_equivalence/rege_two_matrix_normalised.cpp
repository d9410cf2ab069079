// Two-matrix REGE with the normalisation after every sweep.
#include "regular_equivalence.h"
#include "regular_equivalence/similarity.h"

using namespace quorvane::regeq;

REGULAR_EQUIVALENCE_FN(regenmne_) {
    similarities<TwoMatrices, Joint<double>, OrdinaryLoops,
                 NormaliseSimilarities>("regenmne_", M, E, n, nRel, iter);
}

REGULAR_EQUIVALENCE_FN(regeownmne_) {
    similarities<TwoMatrices, OneWay, OrdinaryLoops, NormaliseSimilarities>(
        "regeownmne_", M, E, n, nRel, iter);
}
