// REGD distances: both directions of a tie are matched together, with the
// running minimum in single precision; each sweep ends with the copy.
#include "regular_equivalence.h"
#include "regular_equivalence/distance.h"

using namespace quorvane::regeq;

REGULAR_EQUIVALENCE_FN(regd_) {
    distances<JointCost, Copy>("regd_", M, E, n, nRel, iter);
}
