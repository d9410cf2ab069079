// REGE similarities: every relation counts, both directions of a tie are
// matched together in single precision, and each sweep ends with the copy.
#include "regular_equivalence.h"
#include "regular_equivalence/similarity.h"

using namespace quorvane::regeq;

REGULAR_EQUIVALENCE_FN(rege_) {
    similarities<Relations, Joint<float>, OrdinaryLoops, Copy>(
        "rege_", M, E, n, nRel, iter);
}
