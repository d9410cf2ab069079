// Two-matrix REGE: M holds a matrix of outgoing and one of incoming tie
// values; match values and maxima are double precision.
#include "regular_equivalence/similarity.h"

REGE_ROUTINE(regenm_, TwoMatrices, Joint<double>, OrdinaryLoops, Copy)
REGE_ROUTINE(regeownm_, TwoMatrices, OneWay, OrdinaryLoops, Copy)
