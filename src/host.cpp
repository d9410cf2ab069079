#include "host.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#define R_NO_REMAP
#include <R.h>
#include <R_ext/Print.h>
#include <R_ext/Random.h>
#include <R_ext/Utils.h>
#include <Rinternals.h>

#include "optimisation.h"
#include "optimisation/held_problem.h"
#include "optimisation/two_mode.h"

namespace quorvane::host {

void getRngState() { GetRNGstate(); }
void putRngState() { PutRNGstate(); }
double unifRand() { return unif_rand(); }

void print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Rvprintf(format, args);
    va_end(args);
}

namespace {
void checkPendingInterrupt(void*) { R_CheckUserInterrupt(); }
}  // namespace

void checkInterrupt() {
    // R_ToplevelExec catches the jump an interrupt makes, so no C++ frame
    // is skipped; it returns FALSE when one happened.
    if (!R_ToplevelExec(checkPendingInterrupt, nullptr)) throw Interrupted();
}

void raiseError(const char* entry, const char* message) {
    Rf_error("%s: %s", entry, message);
}

const char* const interruptedByUser = "interrupted by the user";

namespace {
// Signals the condition R itself makes for an interrupt, an empty list of
// class c("interrupt", "condition"); when no handler takes it, jumps to the
// top level as an interrupt that nobody handles does.
[[noreturn]] void raiseInterrupt() {
    SEXP condition = PROTECT(Rf_allocVector(VECSXP, 0));
    SEXP classes = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(classes, 0, Rf_mkChar("interrupt"));
    SET_STRING_ELT(classes, 1, Rf_mkChar("condition"));
    Rf_classgets(condition, classes);
    SEXP signal = PROTECT(Rf_lang2(Rf_install("signalCondition"), condition));
    Rf_eval(signal, R_BaseEnv);
    SEXP abort = PROTECT(Rf_lang2(Rf_install("invokeRestart"), Rf_mkString("abort")));
    Rf_eval(abort, R_BaseEnv);
    UNPROTECT(4);
    Rf_error("interrupted by the user");  // not reached: abort always jumps
}
}  // namespace

void reportFailure(const char* entry, const char* failure) {
    if (failure == interruptedByUser) raiseInterrupt();
    raiseError(entry, failure);
}

}  // namespace quorvane::host

// ---- .Call entries ------------------------------------------------------
// Each takes one named list of vectors; an element missing, of another type
// or of another length than the others imply is refused with an R error
// before any work starts.

namespace {

SEXP element(SEXP list, const char* name) {
    SEXP names = Rf_getAttrib(list, R_NamesSymbol);
    for (R_xlen_t e = 0; e < Rf_xlength(list); ++e)
        if (std::strcmp(CHAR(STRING_ELT(names, e)), name) == 0) return VECTOR_ELT(list, e);
    Rf_error("%s is missing", name);
}

SEXP checked(SEXP list, const char* name, SEXPTYPE type, double length) {
    SEXP x = element(list, name);
    if (static_cast<SEXPTYPE>(TYPEOF(x)) != type || static_cast<double>(Rf_xlength(x)) != length)
        Rf_error("%s must be %s of length %.0f", name,
                 type == INTSXP ? "an integer vector" : "a double vector", length);
    return x;
}
int* ints(SEXP list, const char* name, double length) {
    return INTEGER(checked(list, name, INTSXP, length));
}
double* reals(SEXP list, const char* name, double length) {
    return REAL(checked(list, name, REALSXP, length));
}
int count(SEXP list, const char* name) {
    const int v = *ints(list, name, 1);
    if (v == NA_INTEGER || v < 0) Rf_error("%s must be a count", name);
    return v;
}

// The values and candidate table of a two-mode problem (see two_mode.h).
struct TwoModeProblem {
    const double* M;
    int nr, nc, nRel, kr, kc;
    quorvane::Candidates candidates;
};

TwoModeProblem twoModeProblem(SEXP args) {
    if (TYPEOF(args) != VECSXP) Rf_error("the arguments must be a list");
    TwoModeProblem p{};
    p.nr = count(args, "nr");
    p.nc = count(args, "nc");
    p.nRel = count(args, "nRel");
    p.kr = count(args, "nRowClu");
    p.kc = count(args, "nColClu");
    const int maxCand = count(args, "maxCand");
    const double blockRels = static_cast<double>(p.kr) * p.kc * p.nRel;
    const double slots = blockRels * maxCand;
    p.M = reals(args, "M", static_cast<double>(p.nr) * p.nc * p.nRel);
    p.candidates = quorvane::candidatesOf(
        ints(args, "relDiag", p.nRel), ints(args, "relApproach", p.nRel),
        &maxCand, ints(args, "nCand", blockRels), ints(args, "candType", slots),
        ints(args, "jointTypes", 1), ints(args, "candRegFun", slots),
        ints(args, "relHomFun", p.nRel), ints(args, "candUsePreSpecVal", slots),
        reals(args, "candPreSpecVal", slots), reals(args, "candWeight", slots));
    return p;
}

// A copy of element `name` of args, as the list `out` returns it.
SEXP output(SEXP args, SEXP out, int at, const char* name) {
    SEXP copy = Rf_duplicate(element(args, name));
    SET_VECTOR_ELT(out, at, copy);
    return copy;
}

}  // namespace

// Whether the two-mode search evaluates every trial of the problem from its
// sums (TRUE or FALSE).
extern "C" SEXP twoModeSummarised(SEXP args) {
    const TwoModeProblem p = twoModeProblem(args);
    bool summed = false;
    const char* failure = quorvane::host::tryRun([&] {
        summed = quorvane::twomode::summarised(p.M, p.nr, p.nc, p.nRel, p.kr, p.kc,
                                               p.candidates);
    });
    if (failure != nullptr) quorvane::host::reportFailure("twoModeSummarised", failure);
    return Rf_ScalarLogical(summed);
}

// The two-mode search from the partition of args: a list of the final
// cluSize and parArr, parVec and bestParVecs (only for several, which
// takes them as arguments too), crit, nBest and nPasses.
extern "C" SEXP twoModeSearch(SEXP args) {
    const TwoModeProblem p = twoModeProblem(args);
    const double n = static_cast<double>(p.nr) + p.nc, K = static_cast<double>(p.kr) + p.kc;
    const int several = *ints(args, "several", 1);
    const int maxBest = several != 0 ? count(args, "maxBest") : 0;
    quorvane::twomode::Search s{p.M, p.nr, p.nc, p.nRel, p.kr, p.kc, p.candidates,
                                ints(args, "moveAllowed", K * K), count(args, "minUnits"),
                                count(args, "maxUnits"), several != 0, maxBest,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr};
    ints(args, "cluSize", K);
    ints(args, "parArr", n * K);
    if (several != 0) {
        ints(args, "parVec", n);
        ints(args, "bestParVecs", n * maxBest);
    }
    const char* names[] = {"cluSize", "parArr", "parVec", "bestParVecs", "crit", "nBest",
                           "nPasses"};
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 7));
    SEXP outNames = PROTECT(Rf_allocVector(STRSXP, 7));
    for (int e = 0; e < 7; ++e) SET_STRING_ELT(outNames, e, Rf_mkChar(names[e]));
    Rf_setAttrib(out, R_NamesSymbol, outNames);
    s.cluSize = INTEGER(output(args, out, 0, "cluSize"));
    s.parArr = INTEGER(output(args, out, 1, "parArr"));
    if (several != 0) {
        s.parVec = INTEGER(output(args, out, 2, "parVec"));
        s.bestParVecs = INTEGER(output(args, out, 3, "bestParVecs"));
    }
    SEXP crit = Rf_allocVector(REALSXP, 1);
    SET_VECTOR_ELT(out, 4, crit);
    SEXP nBest = Rf_allocVector(INTSXP, 1);
    SET_VECTOR_ELT(out, 5, nBest);
    SEXP nPasses = Rf_allocVector(INTSXP, 1);
    SET_VECTOR_ELT(out, 6, nPasses);
    s.crit = REAL(crit);
    s.nBest = INTEGER(nBest);
    s.nPasses = INTEGER(nPasses);
    *s.crit = 0.0;
    *s.nBest = *s.nPasses = 0;
    const char* refusal = nullptr;
    const char* failure =
        quorvane::host::tryRun([&] { refusal = quorvane::twomode::refusal(s); });
    if (failure == nullptr && refusal != nullptr) quorvane::host::raiseError("twoModeSearch", refusal);
    if (failure == nullptr) failure = quorvane::twomode::run(s);
    if (failure != nullptr) quorvane::host::reportFailure("twoModeSearch", failure);
    UNPROTECT(2);
    return out;
}

// ---- .C entry points through .Call ---------------------------------------

namespace {

// An argument of an entry point that takes pointers to vector data: an
// element of an R list, converted to the pointer type of its parameter.
struct VectorData {
    SEXP x;
    template <class T>
    static bool fits(SEXP x) {
        return TYPEOF(x) == (std::is_same_v<std::remove_const_t<T>, double> ? REALSXP : INTSXP);
    }
    template <class T>
    operator T*() const {
        if constexpr (std::is_same_v<std::remove_const_t<T>, double>)
            return REAL(x);
        else
            return INTEGER(x);
    }
};

template <class... P, std::size_t... I>
bool argumentsFit(SEXP args, std::index_sequence<I...>) {
    return (VectorData::fits<std::remove_pointer_t<P>>(VECTOR_ELT(args, I)) && ...);
}
template <class... P, std::size_t... I>
void callWith(void (*entry)(P...), SEXP args, std::index_sequence<I...>) {
    entry(VectorData{VECTOR_ELT(args, I)}...);
}

// As .C calls an entry point: on copies of the arguments (a list in the
// entry's order and types), returned with the outputs filled in.
template <class... P>
SEXP callOnCopies(const char* name, void (*entry)(P...), SEXP args) {
    constexpr std::size_t count = sizeof...(P);
    if (TYPEOF(args) != VECSXP || static_cast<std::size_t>(XLENGTH(args)) != count ||
        !argumentsFit<P...>(args, std::index_sequence_for<P...>{}))
        quorvane::host::raiseError(name, "the arguments do not fit the entry point");
    SEXP copies = PROTECT(Rf_duplicate(args));
    callWith(entry, copies, std::index_sequence_for<P...>{});
    UNPROTECT(1);
    return copies;
}

}  // namespace

extern "C" {

SEXP optParScreenedCall(SEXP args) {
    return callOnCopies("optParScreened", optParScreened, args);
}
SEXP optParMultiScreenedCall(SEXP args) {
    return callOnCopies("optParMultiScreened", optParMultiScreened, args);
}

}  // extern "C"

// The entry points through .Call: the parameter tables, and search
// problems held by R as external pointers. Their frames hold no C++ object
// with a destructor, so that R's errors may leave them.
namespace {

using quorvane::interface::Routine;

SEXP strings(const char* const* values, int count) {
    SEXP out = PROTECT(Rf_allocVector(STRSXP, count));
    for (int i = 0; i < count; ++i) SET_STRING_ELT(out, i, Rf_mkChar(values[i]));
    UNPROTECT(1);
    return out;
}

// list(name = list(names, types, uses), ...) of routines.
SEXP describe(const Routine* routines, int count) {
    SEXP out = PROTECT(Rf_allocVector(VECSXP, count));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, count));
    const char* fields[] = {"names", "types", "uses"};
    for (int r = 0; r < count; ++r) {
        const Routine& routine = routines[r];
        SET_STRING_ELT(names, r, Rf_mkChar(routine.name));
        SEXP entry = PROTECT(Rf_allocVector(VECSXP, 3));
        Rf_setAttrib(entry, R_NamesSymbol, strings(fields, 3));
        SEXP n = PROTECT(Rf_allocVector(STRSXP, routine.count));
        SEXP t = PROTECT(Rf_allocVector(STRSXP, routine.count));
        SEXP u = PROTECT(Rf_allocVector(STRSXP, routine.count));
        for (int i = 0; i < routine.count; ++i) {
            const quorvane::interface::Parameter& p = routine.parameters[i];
            SET_STRING_ELT(n, i, Rf_mkChar(p.name));
            SET_STRING_ELT(t, i, Rf_mkChar(p.isDouble ? "double" : "integer"));
            SET_STRING_ELT(u, i, Rf_mkChar(p.use));
        }
        SET_VECTOR_ELT(entry, 0, n);
        SET_VECTOR_ELT(entry, 1, t);
        SET_VECTOR_ELT(entry, 2, u);
        SET_VECTOR_ELT(out, r, entry);
        UNPROTECT(4);
    }
    Rf_setAttrib(out, R_NamesSymbol, names);
    UNPROTECT(2);
    return out;
}

const Routine* heldRoutine(const char* name) {
    for (int r = 0; r < quorvane::interface::heldRoutineCount; ++r)
        if (std::strcmp(quorvane::interface::heldRoutines[r].name, name) == 0)
            return &quorvane::interface::heldRoutines[r];
    Rf_error("no routine %s of a held problem", name);
}

// The data of the list `args`, one vector of the right type per parameter
// of `routine`, into pointers.
void pointersOf(const Routine& routine, SEXP args, void** pointers) {
    if (TYPEOF(args) != VECSXP || XLENGTH(args) != routine.count ||
        routine.count > quorvane::interface::maxParameters)
        Rf_error("%s: needs a list of %d arguments", routine.name, routine.count);
    for (int i = 0; i < routine.count; ++i) {
        const quorvane::interface::Parameter& p = routine.parameters[i];
        SEXP v = VECTOR_ELT(args, i);
        if (TYPEOF(v) != (p.isDouble ? REALSXP : INTSXP))
            Rf_error("%s: %s must be %s", routine.name, p.name,
                     p.isDouble ? "double" : "integer");
        pointers[i] = p.isDouble ? static_cast<void*>(REAL(v)) : static_cast<void*>(INTEGER(v));
    }
}

void finalizeProblem(SEXP problem) {
    quorvane::held::destroy(R_ExternalPtrAddr(problem));
    R_ClearExternalPtr(problem);
}

void* heldProblem(SEXP problem) {
    if (TYPEOF(problem) != EXTPTRSXP || R_ExternalPtrAddr(problem) == nullptr)
        Rf_error("the search problem is not held in this process");
    return R_ExternalPtrAddr(problem);
}

}  // namespace

extern "C" {

SEXP quorvaneInterface() {
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 2));
    const char* fields[] = {"entries", "held"};
    Rf_setAttrib(out, R_NamesSymbol, strings(fields, 2));
    SET_VECTOR_ELT(out, 0, describe(quorvane::interface::entryPoints,
                                    quorvane::interface::entryPointCount));
    SET_VECTOR_ELT(out, 1, describe(quorvane::interface::heldRoutines,
                                    quorvane::interface::heldRoutineCount));
    UNPROTECT(1);
    return out;
}

// An external pointer to the problem of `args` (the table problem), which
// keeps `args` alive; its finalizer releases the problem.
SEXP quorvaneProblem(SEXP args) {
    const Routine& routine = *heldRoutine("problem");
    void* pointers[quorvane::interface::maxParameters];
    pointersOf(routine, args, pointers);
    SEXP problem = PROTECT(R_MakeExternalPtr(nullptr, R_NilValue, args));
    R_RegisterCFinalizerEx(problem, finalizeProblem, TRUE);
    const char* failure = nullptr;
    void* held = quorvane::held::create(pointers, &failure);
    if (held == nullptr) quorvane::host::reportFailure("problem", failure);
    R_SetExternalPtrAddr(problem, held);
    UNPROTECT(1);
    return problem;
}

// Whether `problem` holds a problem in this process: an external pointer
// read back from a serialisation (a socket worker's copy) holds none.
SEXP quorvaneProblemHeld(SEXP problem) {
    return Rf_ScalarLogical(TYPEOF(problem) == EXTPTRSXP &&
                            R_ExternalPtrAddr(problem) != nullptr);
}

// Releases the problem now rather than when R collects the pointer.
SEXP quorvaneProblemRelease(SEXP problem) {
    if (TYPEOF(problem) == EXTPTRSXP) finalizeProblem(problem);
    return R_NilValue;
}

// The search `routine` on a held problem from the list `args` (its table):
// returns `args` with fresh copies of the arguments it writes, filled in;
// the vectors given are never changed.
SEXP quorvaneProblemSearch(SEXP problem, SEXP routine, SEXP args) {
    if (TYPEOF(routine) != STRSXP || XLENGTH(routine) != 1) Rf_error("routine must be a name");
    const Routine& r = *heldRoutine(CHAR(STRING_ELT(routine, 0)));
    void* held = heldProblem(problem);
    if (TYPEOF(args) != VECSXP) Rf_error("%s: needs a list of arguments", r.name);
    SEXP out = PROTECT(Rf_shallow_duplicate(args));
    if (XLENGTH(out) == r.count) {
        for (int i = 0; i < r.count; ++i)
            if (std::strcmp(r.parameters[i].use, "out") == 0)
                SET_VECTOR_ELT(out, i, Rf_duplicate(VECTOR_ELT(out, i)));
    }
    void* pointers[quorvane::interface::maxParameters];
    pointersOf(r, out, pointers);
    quorvane::held::search(r, held, pointers);
    UNPROTECT(1);
    return out;
}

}  // extern "C"
