// One-way REGE: the outgoing and incoming values of a tie are matched
// separately; the sweeps end early once a sweep changes nothing.
#include "regular_equivalence.h"
#include "regular_equivalence/similarity.h"

using namespace quorvane::regeq;

REGULAR_EQUIVALENCE_FN(regeow_) {
    similarities<Relations, OneWay, OrdinaryLoops, CopyUntilUnchanged>(
        "regeow_", M, E, n, nRel, iter);
}
