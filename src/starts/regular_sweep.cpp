// Sweeps of rege_ over some of the rows, so that the pairs of one sweep,
// which read only the values of the previous sweep, can be computed in
// pieces on several processes with the same result.
#include "starts.h"

#include <algorithm>

#include "regular_equivalence/similarity.h"

extern "C" {

void regeSweepRows(const double* M, double* E, const int* n, const int* nRel,
                   const int* from, const int* to) {
    using namespace quorvane::regeq;
    const Index units = std::max(*n, 0);
    const Network net = Relations::read(M, units, *nRel);
    quorvane::host::runGuarded("regeSweepRows", [&] {
        Weights weights(units);
        Similarity<Joint<float>, OrdinaryLoops> measure(net);
        weights.load(E);
        measure.sweepStart(weights);
        for (Index i = std::max(*from, 0); i < std::min<Index>(*to, units - 1); ++i) {
            quorvane::host::checkInterrupt();
            for (Index j = i + 1; j < units; ++j)
                measure.pair(i, j, weights, E[i + j * units]);
        }
    });
}

}  // extern "C"
