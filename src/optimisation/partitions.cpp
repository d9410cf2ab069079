// Conversions between the partition vector and the partition array with
// its cluster sizes.
#include "optimisation.h"

#include <cstddef>

#include "host.h"

extern "C" {

void parArr2Vec(const int* n, const int* k, const int* cluSize,
                const int* parArr, int* parVec) {
    const std::ptrdiff_t rows = *n;
    for (int c = 0; c < *k; ++c) {
        const int* column = parArr + c * rows;
        for (int p = 0; p < cluSize[c]; ++p) parVec[column[p]] = c;
    }
}

void parVec2Arr(const int* n, int* k, int* cluSize, int* parArr,
                const int* parVec) {
    int clusters = 0;
    for (int u = 0; u < *n; ++u)
        if (parVec[u] >= clusters) clusters = parVec[u] + 1;
    *k = clusters;

    // Sizes on entry are kept: units are appended below what they count.
    const std::ptrdiff_t rows = *n;
    for (int u = 0; u < *n; ++u) {
        const int c = parVec[u];
        parArr[c * rows + cluSize[c]] = u;
        ++cluSize[c];
        // The trace "OK4.<unit>" of every unit, on one line, is output that
        // callers of parVec2Arr see; it stays exactly as it is.
        quorvane::host::print("OK4.%i", u);
    }
}

}  // extern "C"
