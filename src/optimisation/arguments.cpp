// Argument checks of critFun, optPar and optParMulti.
#include "optimisation/arguments.h"

#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

#include "codes.h"
#include "host.h"

namespace quorvane::arguments {
namespace {

// The largest code of an enumeration.
template <class Code>
constexpr int lastCode = codeCount<Code> - 1;

// Writes a refusal and returns false, so that checks read `return fail(...)`.
template <class Value, class... Values>
bool fail(Message& m, const char* format, Value value, Values... values) {
    std::snprintf(m.text, sizeof m.text, format, value, values...);
    return false;
}

bool fail(Message& m, const char* text) {
    std::snprintf(m.text, sizeof m.text, "%s", text);
    return false;
}

// Every element of values[from .. to) lies in [low, high]; elements are
// counted from 1 in the message, as R users count them.
bool allIn(Message& m, const char* name, const int* values, long long from,
           long long to, int low, int high, const char* meaning) {
    for (long long e = from; e < to; ++e) {
        if (values[e] < low || values[e] > high) {
            return fail(m, "%s has %d at element %lld; %s are %d to %d", name,
                        values[e], e + 1, meaning, low, high);
        }
    }
    return true;
}

bool atLeast(Message& m, const char* name, int value, int low) {
    if (value >= low) return true;
    return fail(m, "%s is %d; it must be at least %d", name, value, low);
}

// The units listed by a partition in array form: cluster sizes within the
// number of units, and every listed unit one of them.
bool listedUnits(Message& m, const char* sizeName, const char* arrName,
                 const int* size, const int* arr, int k, int n) {
    if (!allIn(m, sizeName, size, 0, k, 0, n, "cluster sizes")) return false;
    for (int c = 0; c < k; ++c) {
        for (int p = 0; p < size[c]; ++p) {
            const long long at = static_cast<long long>(c) * n + p;
            if (arr[at] < 0 || arr[at] >= n) {
                return fail(m, "%s has unit %d at element %lld (cluster %d); units are 0 to %d",
                            arrName, arr[at], at + 1, c + 1, n - 1);
            }
        }
    }
    return true;
}

bool criterionValid(Message& m, const Criterion& a) {
    const Candidates& cand = a.candidates;
    if (!atLeast(m, "nr", *a.nr, 0) || !atLeast(m, "nc", *a.nc, 0) ||
        !atLeast(m, "nRel", *a.nRel, 0) || !atLeast(m, "nRowClu", *a.nRowClu, 0) ||
        !atLeast(m, "nColClu", *a.nColClu, 0) || !atLeast(m, "maxCand", cand.maxCand, 0)) {
        return false;
    }
    const int nRel = *a.nRel;
    const long long blockRels =
        static_cast<long long>(*a.nRowClu) * *a.nColClu * nRel;
    const bool joint = cand.joint;
    if (joint && blockRels > 0 && cand.maxCand < 1) {
        return fail(m, "maxCand is %d; a joint choice (jointTypes) needs at least 1",
                    cand.maxCand);
    }
    if (!allIn(m, "relApproach", cand.relApproach, 0, nRel, 0, lastCode<Approach>,
               "approaches (0 hom, 1 bin, 2 val)") ||
        !allIn(m, "relDiag", cand.relDiag, 0, nRel, 0, lastCode<DiagMode>,
               "diagonal modes (0 plain, 1 diag, 2 ignore)") ||
        !allIn(m, "relHomFun", cand.relHomFun, 0, nRel, 0, lastCode<Deviation>,
               "deviation measures (0 sums of squares, 1 absolute deviations)")) {
        return false;
    }
    if (!listedUnits(m, "rowCluSize", "rowParArr", a.rowCluSize, a.rowParArr,
                     *a.nRowClu, *a.nr) ||
        !listedUnits(m, "colCluSize", "colParArr", a.colCluSize, a.colParArr,
                     *a.nColClu, *a.nc)) {
        return false;
    }
    const int slots = cand.maxCand;
    if (!allIn(m, "nCand", cand.nCand, 0, blockRels, 0, slots, "candidate counts")) {
        return false;
    }
    for (long long q = 0; q < blockRels; ++q) {
        const long long first = q * slots;
        const long long evaluated = first + cand.nCand[q];
        // A joint choice reads the type of every position.
        const long long typed = joint ? first + slots : evaluated;
        if (!allIn(m, "candType", cand.candType, first, typed, 0, lastCode<BlockType>,
                   "block types") ||
            !allIn(m, "candRegFun", cand.candRegFun, first, evaluated, 0, lastCode<Summary>,
                   "summaries (0 max, 1 sum, 2 mean)") ||
            !allIn(m, "candUsePreSpecVal", cand.candUsePreSpecVal, first, evaluated, 0,
                   lastCode<Centre>, "centres (0 own, 1 pre-specified, 2 zero, 3 larger)")) {
            return false;
        }
    }
    // A block-relation without candidates keeps the type of slot 0.
    if (blockRels > 0 && slots > 0 &&
        !allIn(m, "candType", cand.candType, 0, 1, 0, lastCode<BlockType>, "block types")) {
        return false;
    }
    return true;
}

// The starting partition of a search lists each unit at most once: a move
// into a cluster writes below its listed units, past the end of the array
// once the sizes add up to more than n. Called after listedUnits, so sizes
// and units are in range. The marks are released when this returns,
// before any error is raised.
bool eachUnitOnce(Message& m, const int* size, const int* arr, int k, int n) {
    long long listed = 0;
    for (int c = 0; c < k; ++c) listed += size[c];
    if (listed > n) {
        return fail(m, "rowCluSize lists %lld units in all; the network has %d, "
                    "and a starting partition lists each unit once", listed, n);
    }
    try {
        std::vector<long long> firstAt(static_cast<std::size_t>(n), -1);
        for (int c = 0; c < k; ++c) {
            for (int p = 0; p < size[c]; ++p) {
                const long long at = static_cast<long long>(c) * n + p;
                long long& first = firstAt[static_cast<std::size_t>(arr[at])];
                if (first >= 0) {
                    return fail(m, "rowParArr lists unit %d twice (elements %lld "
                                "and %lld); a starting partition lists each unit once",
                                arr[at], first + 1, at + 1);
                }
                first = at;
            }
        }
    } catch (const std::bad_alloc&) {
        return fail(m, "could not allocate scratch memory");
    }
    return true;
}

}  // namespace

bool searchValid(Message& m, const Search& a) {
    const Criterion& c = a.criterion;
    if (*c.nr != *c.nc) {
        return fail(m, "nr and nc are %d and %d; the optimisers need a one-mode "
                    "network (nr = nc)", *c.nr, *c.nc);
    }
    if (*c.nRowClu != *c.nColClu) {
        return fail(m, "nRowClu and nColClu are %d and %d; the optimisers need one "
                    "partition for rows and columns", *c.nRowClu, *c.nColClu);
    }
    if (a.maxBest != nullptr && !atLeast(m, "maxBest", *a.maxBest, 0)) return false;
    return criterionValid(m, c) &&
           eachUnitOnce(m, c.rowCluSize, c.rowParArr, *c.nRowClu, *c.nr);
}

void checkCriterion(const char* entry, const Criterion& args) {
    Message m;
    if (!criterionValid(m, args)) host::raiseError(entry, m.text);
}

void checkSearch(const char* entry, const Search& args) {
    if (*args.isTwoMode != 0) return;
    Message m;
    if (searchValid(m, args)) return;
    host::getRngState();
    host::putRngState();
    host::raiseError(entry, m.text);
}

}  // namespace quorvane::arguments
