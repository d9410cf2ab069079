// The thin layer between the numerical kernels and R: random numbers,
// console output and error reporting. Only host.cpp includes R's headers.
#pragma once

#include <new>

namespace quorvane::host {

void getRngState();
void putRngState();
double unifRand();

// printf-style output to the R console.
void print(const char* format, ...);

// Thrown by checkInterrupt when the user has asked R to stop (Ctrl-C).
struct Interrupted {};

// Long computations call this now and then. It lets R handle a pending
// interrupt without leaving C++ frames, and throws Interrupted when there
// was one, so that the entry point can release its memory and stop.
void checkInterrupt();

// Raises an R error "<entry>: <message>". Never returns. Call it only when
// no C++ object with a destructor is alive on the stack above R.
[[noreturn]] void raiseError(const char* entry, const char* message);

// Runs body, catching every C++ exception. Returns nullptr on success or a
// message describing the failure; the body's locals are gone by then, so
// the caller can clean up and call raiseError.
template <class Body>
const char* tryRun(Body&& body) noexcept {
    try {
        body();
        return nullptr;
    } catch (const std::bad_alloc&) {
        return "could not allocate scratch memory";
    } catch (const Interrupted&) {
        return "interrupted by the user";
    } catch (...) {
        return "internal error";
    }
}

// tryRun, then raiseError on failure: the usual frame of an entry point.
template <class Body>
void runGuarded(const char* entry, Body&& body) {
    if (const char* failure = tryRun(body)) raiseError(entry, failure);
}

}  // namespace quorvane::host
