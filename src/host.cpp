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

}  // namespace quorvane::host
