#include "host.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

#define R_NO_REMAP
#include <R.h>
#include <R_ext/Print.h>
#include <R_ext/Random.h>
#include <R_ext/Utils.h>
#include <Rinternals.h>

#include "optimisation/held_problem.h"

namespace quorvane::host {

void getRngState() { GetRNGstate(); }
void putRngState() { PutRNGstate(); }
double unifRand() { return unif_rand(); }

namespace {
// R's errors (memory) jump out of these; they run under R_ToplevelExec,
// which stops the jump before any C++ frame.
void saveSeed(void* data) {
    auto& seed = *static_cast<std::vector<int>*>(data);
    PutRNGstate();
    SEXP s = Rf_findVarInFrame(R_GlobalEnv, Rf_install(".Random.seed"));
    // The kind of the uniform generator is the code modulo 100; 5 is a
    // user-supplied one.
    if (TYPEOF(s) != INTSXP || XLENGTH(s) < 1 || INTEGER(s)[0] % 100 == 5 ||
        static_cast<std::size_t>(XLENGTH(s)) > seed.capacity())
        return;
    seed.assign(INTEGER(s), INTEGER(s) + XLENGTH(s));
}
void restoreSeed(void* data) {
    const auto& seed = *static_cast<const std::vector<int>*>(data);
    SEXP s = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(seed.size())));
    std::copy(seed.begin(), seed.end(), INTEGER(s));
    Rf_defineVar(Rf_install(".Random.seed"), s, R_GlobalEnv);
    UNPROTECT(1);
    GetRNGstate();
}
}  // namespace

SavedRngState::SavedRngState() {
    // Room for the state of every generator of R (at most 626 integers),
    // taken before R runs.
    std::vector<int> seed;
    seed.reserve(1024);
    if (R_ToplevelExec(saveSeed, &seed)) seed_ = std::move(seed);
}

void SavedRngState::restore() const {
    std::vector<int> seed = seed_;
    if (!R_ToplevelExec(restoreSeed, &seed)) throw std::bad_alloc();
}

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

const Routine* routineNamed(const Routine* routines, int count, const char* name) {
    for (int r = 0; r < count; ++r)
        if (std::strcmp(routines[r].name, name) == 0) return &routines[r];
    return nullptr;
}

const Routine* heldRoutine(const char* name) {
    const Routine* r = routineNamed(quorvane::interface::heldRoutines,
                                    quorvane::interface::heldRoutineCount, name);
    if (r == nullptr) Rf_error("no routine %s of a held problem", name);
    return r;
}

const char* routineName(SEXP routine) {
    if (TYPEOF(routine) != STRSXP || XLENGTH(routine) != 1) Rf_error("routine must be a name");
    return CHAR(STRING_ELT(routine, 0));
}

// A shallow copy of the list `args` of `routine`, with fresh copies of the
// arguments it writes: the vectors given are never changed.
SEXP copiesOfOutputs(const Routine& routine, SEXP args) {
    if (TYPEOF(args) != VECSXP) Rf_error("%s: needs a list of arguments", routine.name);
    SEXP out = PROTECT(Rf_shallow_duplicate(args));
    if (XLENGTH(out) == routine.count) {
        for (int i = 0; i < routine.count; ++i)
            if (std::strcmp(routine.parameters[i].use, "out") == 0)
                SET_VECTOR_ELT(out, i, Rf_duplicate(VECTOR_ELT(out, i)));
    }
    UNPROTECT(1);
    return out;
}

// The data of the list `args`, one vector of the right type per parameter
// of `routine`, into pointers, and their lengths (if wanted).
void pointersOf(const Routine& routine, SEXP args, void** pointers,
                double* lengths = nullptr) {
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
        if (lengths != nullptr) lengths[i] = static_cast<double>(XLENGTH(v));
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
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
    const char* fields[] = {"entries", "held", "calls"};
    Rf_setAttrib(out, R_NamesSymbol, strings(fields, 3));
    SET_VECTOR_ELT(out, 0, describe(quorvane::interface::entryPoints,
                                    quorvane::interface::entryPointCount));
    SET_VECTOR_ELT(out, 1, describe(quorvane::interface::heldRoutines,
                                    quorvane::interface::heldRoutineCount));
    SET_VECTOR_ELT(out, 2, describe(quorvane::interface::callRoutines,
                                    quorvane::interface::callRoutineCount));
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
    const Routine& r = *heldRoutine(routineName(routine));
    void* held = heldProblem(problem);
    SEXP out = PROTECT(copiesOfOutputs(r, args));
    void* pointers[quorvane::interface::maxParameters];
    pointersOf(r, out, pointers);
    quorvane::held::search(r, held, pointers);
    UNPROTECT(1);
    return out;
}

// An entry point or a routine of the .Call table, by name, on the list
// `args` (its table): returns `args` with fresh copies of the arguments it
// writes, filled in, as .C returns its arguments.
SEXP quorvaneCall(SEXP routine, SEXP args) {
    namespace in = quorvane::interface;
    const char* name = routineName(routine);
    const Routine* r = routineNamed(in::entryPoints, in::entryPointCount, name);
    if (r == nullptr) r = routineNamed(in::callRoutines, in::callRoutineCount, name);
    if (r == nullptr) Rf_error("no entry point or routine %s", name);
    SEXP out = PROTECT(copiesOfOutputs(*r, args));
    void* pointers[in::maxParameters];
    double lengths[in::maxParameters];
    pointersOf(*r, out, pointers, lengths);
    in::call(*r, pointers, lengths);
    UNPROTECT(1);
    return out;
}

}  // extern "C"
