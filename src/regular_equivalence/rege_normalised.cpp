// Normalised REGE: every sweep is followed by the copy and fifteen cycles of
// symmetric scaling, which end by setting the diagonal.
#include "regular_equivalence.h"
#include "regular_equivalence/similarity.h"

using namespace quorvane::regeq;

REGULAR_EQUIVALENCE_FN(regene_) {
    similarities<Relations, Joint<float>, OrdinaryLoops,
                 NormaliseSimilarities>("regene_", M, E, n, nRel, iter);
}

REGULAR_EQUIVALENCE_FN(regeowne_) {
    similarities<Relations, OneWay, OrdinaryLoops, NormaliseSimilarities>(
        "regeowne_", M, E, n, nRel, iter);
}
