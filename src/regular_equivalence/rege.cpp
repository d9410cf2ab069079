// REGE similarities: every relation counts, both directions of a tie are
// matched together in single precision, and each sweep ends with the copy.
#include "regular_equivalence/similarity.h"

REGE_ROUTINE(rege_, Relations, Joint<float>, OrdinaryLoops, Copy)
