// Normalised REGE: every sweep is followed by the copy and fifteen cycles of
// symmetric scaling, which end by setting the diagonal.
#include "regular_equivalence/similarity.h"

REGE_ROUTINE(regene_, Relations, Joint<float>, OrdinaryLoops,
             NormaliseSimilarities)
REGE_ROUTINE(regeowne_, Relations, OneWay, OrdinaryLoops,
             NormaliseSimilarities)
