// One-way REGD: the outgoing and incoming values of a tie each look for
// their own cheapest candidate.
#include "regular_equivalence.h"
#include "regular_equivalence/distance.h"

using namespace quorvane::regeq;

REGULAR_EQUIVALENCE_FN(regdow_) {
    distances<OneWayCost, Copy>("regdow_", M, E, n, nRel, iter);
}
