// Normalised REGD: every sweep is followed by the copy and fifteen cycles of
// symmetric scaling that leave the diagonal alone.
#include "regular_equivalence.h"
#include "regular_equivalence/distance.h"

using namespace quorvane::regeq;

REGULAR_EQUIVALENCE_FN(regdne_) {
    distances<JointCost, NormaliseDistances>("regdne_", M, E, n, nRel, iter);
}

REGULAR_EQUIVALENCE_FN(regdowne_) {
    distances<OneWayCost, NormaliseDistances>("regdowne_", M, E, n, nRel,
                                              iter);
}
