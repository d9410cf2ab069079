// Two-matrix REGE in which a unit's loop is matched only with the other
// unit's loop.
#include "regular_equivalence/similarity.h"

REGE_ROUTINE(regenmdiag_, TwoMatrices, Joint<double>, SeparateLoops, Copy)
REGE_ROUTINE(regeownmdiag_, TwoMatrices, OneWay, SeparateLoops, Copy)
