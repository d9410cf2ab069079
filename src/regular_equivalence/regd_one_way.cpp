// One-way REGD: the outgoing and incoming values of a tie each look for
// their own cheapest candidate.
#include "regular_equivalence/distance.h"

REGD_ROUTINE(regdow_, OneWayCost, Copy)
