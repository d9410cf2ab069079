// The entry points and routines through .Call (quorvaneCall): each called
// with the arguments of its table, the two-mode search's checked first for
// the lengths its counts imply.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "host.h"
#include "interface.h"
#include "optimisation.h"
#include "optimisation/held_problem.h"
#include "optimisation/table_arguments.h"
#include "optimisation/two_mode.h"
#include "regular_equivalence.h"
#include "starts.h"

namespace quorvane::interface {
namespace {

// Each pointer is cast to the type of the parameter at the same position: for an entry taking
// (const double*, int*), args[0] becomes const double* and args[1] int*. The casts trust the
// order, so args must follow the entry's own parameter list and hold at least as many pointers.
template <class... P, std::size_t... I>
void callWith(void (*entry)(P...), void* const* args, std::index_sequence<I...>) {
    entry(static_cast<P>(args[I])...);
}
// An entry point on the pointers of its parameters, converted to their types.
template <class... P>
void callWith(void (*entry)(P...), void* const* args) {
    callWith(entry, args, std::index_sequence_for<P...>{});
}

// The of() of each type gives the pointers of args names, so the checks below read a.nr instead of
// a position.
QUORVANE_ARGUMENTS(TwoModeArguments, QUORVANE_TWO_MODE_SEARCH)
QUORVANE_ARGUMENTS(SummarisedArguments, QUORVANE_TWO_MODE_SUMMARISED)

// The refusal of the first argument whose length or value does not fit, or
// nullptr; the text outlives the call, for the caller to raise.
class Lengths {
public:
    // Only a reference and a pointer are kept, so both arguments must outlive the object. lengths
    // runs parallel to routine.parameters.
    Lengths(const Routine& routine, const double* lengths)
        : routine_(routine), lengths_(lengths) {}

    // Whether `name` has `length` elements.
    bool fits(const char* name, double length) {
        for (int i = 0; i < routine_.count; ++i)
            if (std::strcmp(routine_.parameters[i].name, name) == 0) {
                // Lengths are compared as doubles, since a product such as 50000 * 50000 =
                // 2500000000 does not fit an int.
                if (lengths_[i] == length) return true;
                std::snprintf(text, sizeof text, "%s must be %s of length %.0f", name,
                              routine_.parameters[i].isDouble ? "a double vector"
                                                              : "an integer vector",
                              length);
                refusal = text;
                return false;
            }
        return false;
    }
    // Whether `name` is one count (0 or more), read into `v`.
    bool count(const char* name, const int* x, int& v) {
        // The length comes first, so that an empty vector is refused before x is read.
        if (!fits(name, 1)) return false;
        v = *x;
        if (v >= 0) return true;  // NA_integer_ is negative too
        std::snprintf(text, sizeof text, "%s must be a count", name);
        refusal = text;
        return false;
    }

    // Static, so that refusal stays readable after the object is gone. All objects share the one
    // buffer, and a later refusal overwrites an earlier one.
    static char text[128];
    const char* refusal = nullptr;

private:
    const Routine& routine_;
    const double* lengths_;
};
char Lengths::text[128];

// The values and candidate table of a two-mode problem, checked.
template <class Arguments>
const char* problemRefusal(Lengths& l, const Arguments& a, twomode::Problem& s) {
    int maxCand = 0;
    // The tests stop at the first failure, whose text is then in l.refusal. The products below
    // need all these counts read and non-negative.
    if (!l.count("nr", a.nr, s.nr) || !l.count("nc", a.nc, s.nc) ||
        !l.count("nRel", a.nRel, s.nRel) || !l.count("nRowClu", a.nRowClu, s.kr) ||
        !l.count("nColClu", a.nColClu, s.kc) || !l.count("maxCand", a.maxCand, maxCand))
        return l.refusal;
    // The cast makes the whole product floating. With kr = 2, kc = 3, nRel = 2 and maxCand = 4
    // there are 12 block-relations, the length of nCand, and 48 slots, the length of candType.
    const double blockRels = static_cast<double>(s.kr) * s.kc * s.nRel;
    const double slots = blockRels * maxCand;
    if (!l.fits("M", static_cast<double>(s.nr) * s.nc * s.nRel) ||
        !l.fits("relDiag", s.nRel) || !l.fits("relApproach", s.nRel) ||
        !l.fits("nCand", blockRels) || !l.fits("candType", slots) ||
        !l.fits("jointTypes", 1) || !l.fits("candRegFun", slots) ||
        !l.fits("relHomFun", s.nRel) || !l.fits("candUsePreSpecVal", slots) ||
        !l.fits("candPreSpecVal", slots) || !l.fits("candWeight", slots))
        return l.refusal;
    // The problem borrows the caller's array, and takes it only once every length has fitted.
    s.M = a.M;
    s.candidates = candidatesOf(a.relDiag, a.relApproach, a.maxCand, a.nCand, a.candType,
                                a.jointTypes, a.candRegFun, a.relHomFun,
                                a.candUsePreSpecVal, a.candPreSpecVal, a.candWeight);
    return nullptr;
}

// The search of the arguments, checked for the lengths and counts.
const char* searchRefusal(Lengths& l, const TwoModeArguments& a, twomode::Problem& s,
                          twomode::Start& start) {
    if (const char* refusal = problemRefusal(l, a, s)) return refusal;
    // Rows and columns count together here: 5 rows and 4 columns in 2 and 3 clusters give n = 9
    // and K = 5, so moveAllowed needs 25 elements and parArr 45.
    const double n = static_cast<double>(s.nr) + s.nc, K = static_cast<double>(s.kr) + s.kc;
    if (!l.fits("several", 1)) return l.refusal;
    // Without several, maxBest, parVec and bestParVecs go unchecked; the start then keeps its zero
    // maxBest and gets null for the two arrays.
    start.several = *a.several != 0;
    if (start.several && !l.count("maxBest", a.maxBest, start.maxBest)) return l.refusal;
    if (!l.fits("moveAllowed", K * K) || !l.count("minUnits", a.minUnits, s.minUnits) ||
        !l.count("maxUnits", a.maxUnits, s.maxUnits) || !l.fits("cluSize", K) ||
        !l.fits("parArr", n * K) || !l.fits("crit", 1) || !l.fits("nBest", 1) ||
        !l.fits("nPasses", 1))
        return l.refusal;
    if (start.several && (!l.fits("parVec", n) || !l.fits("bestParVecs", n * start.maxBest)))
        return l.refusal;
    s.moveAllowed = a.moveAllowed;
    start.cluSize = a.cluSize;
    start.parArr = a.parArr;
    start.parVec = start.several ? a.parVec : nullptr;
    start.bestParVecs = start.several ? a.bestParVecs : nullptr;
    // The outputs are cleared only after the last check, so a call refused here leaves them as
    // they were.
    start.crit = a.crit;
    start.nBest = a.nBest;
    start.nPasses = a.nPasses;
    *start.crit = 0.0;
    *start.nBest = *start.nPasses = 0;
    return nullptr;
}

// One search on a problem made for it; its refusal or failure, or nullptr
// once its memory has been released.
const char* searchOnce(const twomode::Problem& s, const twomode::Start& start) {
    // Declared outside the body, because the search must survive tryRun to be run below. Every
    // return destroys it before the caller raises an error.
    std::unique_ptr<twomode::Searches> searches;
    const char* refusal = nullptr;
    const char* failure = host::tryRun([&] {
        // Asked before construction, so that a refused problem never reaches the constructor.
        refusal = twomode::Searches::problemRefusal(s);
        if (refusal != nullptr) return;
        searches = std::make_unique<twomode::Searches>(s);
        refusal = searches->refusal(start);
    });
    // A null failure only means that the body ended without an exception; the problem or the start
    // may still have been refused.
    if (failure != nullptr || refusal != nullptr) return failure != nullptr ? failure : refusal;
    return searches->run(start);
}

void twoModeSearch(const Routine& routine, void* const* args, const double* lengths) {
    twomode::Problem s{};
    twomode::Start start{};
    const char* refusal = nullptr;
    {
        Lengths l(routine, lengths);
        refusal = searchRefusal(l, TwoModeArguments::of(args), s, start);
    }
    // Refusals of the arguments and failures of the search leave through the same call, after
    // searchOnce has released its memory.
    if (refusal == nullptr) refusal = searchOnce(s, start);
    if (refusal != nullptr) host::reportFailure("twoModeSearch", refusal);
}

void twoModeSummarised(const Routine& routine, void* const* args, const double* lengths) {
    twomode::Problem s{};
    const SummarisedArguments a = SummarisedArguments::of(args);
    const char* refusal = nullptr;
    {
        Lengths l(routine, lengths);
        refusal = problemRefusal(l, a, s);
        // Checked only when the problem was accepted, which keeps the first refusal.
        if (refusal == nullptr && !l.fits("summarised", 1)) refusal = l.refusal;
    }
    if (refusal != nullptr) host::reportFailure("twoModeSummarised", refusal);
    bool summed = false;
    // The answer goes to a local first; the caller's vector is written only when no exception
    // occurred, as reportFailure does not return.
    const char* failure = host::tryRun([&] {
        summed = twomode::summarised(s.M, s.nr, s.nc, s.nRel, s.kr, s.kc, s.candidates);
    });
    if (failure != nullptr) host::reportFailure("twoModeSummarised", failure);
    *a.summarised = summed ? 1 : 0;
}

}  // namespace

void call(const Routine& routine, void* const* args, const double* lengths) {
// Each entry of the table becomes one name test that returns after the call; the second macro
// argument is not used here.
#define QUORVANE_CALL_ENTRY(entry, table) \
    if (std::strcmp(routine.name, #entry) == 0) return callWith(entry, args);
    QUORVANE_ENTRY_POINTS(QUORVANE_CALL_ENTRY)
#undef QUORVANE_CALL_ENTRY
    if (std::strcmp(routine.name, "twoModeSummarised") == 0)
        return twoModeSummarised(routine, args, lengths);
    // Every name not matched above ends here, so a new routine outside the entry table needs its
    // own test before this line.
    twoModeSearch(routine, args, lengths);
}

}  // namespace quorvane::interface
