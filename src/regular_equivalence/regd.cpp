// REGD distances: both directions of a tie are matched together, with the
// running minimum in single precision; each sweep ends with the copy.
#include "regular_equivalence/distance.h"

REGD_ROUTINE(regd_, JointCost, Copy)
