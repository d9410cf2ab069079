// Two-matrix REGE with the normalisation after every sweep.
#include "regular_equivalence/similarity.h"

REGE_ROUTINE(regenmne_, TwoMatrices, Joint<double>, OrdinaryLoops,
             NormaliseSimilarities)
REGE_ROUTINE(regeownmne_, TwoMatrices, OneWay, OrdinaryLoops,
             NormaliseSimilarities)
