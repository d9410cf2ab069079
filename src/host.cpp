#include "host.h"

#include <cstdarg>

#define R_NO_REMAP
#include <R.h>
#include <R_ext/Print.h>
#include <R_ext/Random.h>
#include <R_ext/Utils.h>
#include <Rinternals.h>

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
