// Checks of the arguments that the criterion and the optimisers use as
// table codes, counts and indices. A value out of range is refused with an
// R error "<entry>: <argument> ..." before any work starts, instead of a
// read outside a table or an array.
#pragma once

#include "optimisation/criterion.h"

namespace quorvane::arguments {

// The arguments of critFun that are read as codes, counts or unit numbers:
// the sizes, both partitions and the candidate table.
struct Criterion {
    const int* nr;
    const int* nc;
    const int* nRel;
    const int* nColClu;
    const int* nRowClu;
    const int* rowCluSize;
    const int* colCluSize;
    const int* rowParArr;
    const int* colParArr;
    Candidates candidates;
};

// The optimisers read the criterion's arguments and use one partition of
// n = nr = nc units into k = nRowClu = nColClu clusters for rows and
// columns. maxBest is that of optParMulti (null for optPar). Nothing is
// checked for a two-mode request, which the optimisers refuse on their own.
struct Search {
    Criterion criterion;
    const int* isTwoMode;
    const int* maxBest;
};

// Room for one refusal; a plain array, so that nothing needs destroying when
// the error is raised.
struct Message {
    char text[240] = {};
};

// Whether every argument of a search is in range; otherwise the refusal
// that checkSearch raises is in m. For callers that raise it themselves.
bool searchValid(Message& m, const Search& args);

// Each returns normally when every argument is in range and raises the R
// error otherwise. Call them first in an entry point, while no object with
// a destructor is alive. checkSearch fetches and stores the random-number
// state around its refusal, as the optimisers do on every path.
void checkCriterion(const char* entry, const Criterion& args);
void checkSearch(const char* entry, const Search& args);

}  // namespace quorvane::arguments
