// Normalised REGD: every sweep is followed by the copy and fifteen cycles of
// symmetric scaling that leave the diagonal alone.
#include "regular_equivalence/distance.h"

REGD_ROUTINE(regdne_, JointCost, NormaliseDistances)
REGD_ROUTINE(regdowne_, OneWayCost, NormaliseDistances)
