// One-way REGE: the outgoing and incoming values of a tie are matched
// separately; the sweeps end early once a sweep changes nothing.
#include "regular_equivalence/similarity.h"

REGE_ROUTINE(regeow_, Relations, OneWay, OrdinaryLoops, CopyUntilUnchanged)
