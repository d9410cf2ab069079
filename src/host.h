// The thin layer between the numerical kernels and R: random numbers,
// console output and error reporting. Only host.cpp includes R's headers.
#pragma once

#include <new>
#include <vector>

namespace quorvane::host {

void getRngState();
void putRngState();
double unifRand();

// R's random-number state when made, to go back to: between getRngState
// and putRngState. R keeps the whole state of every generator but a
// user-supplied one, whose state is not saved.
class SavedRngState {
public:
    SavedRngState();
    bool saved() const { return !seed_.empty(); }
    // R's stream goes on from the saved state; throws std::bad_alloc when
    // R cannot take it back.
    void restore() const;

private:
    std::vector<int> seed_;
};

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

// What tryRun returns when the user interrupted the body.
extern const char* const interruptedByUser;

// Reports what tryRun returned: an interrupt as R's own interrupt condition
// (class "interrupt", which handlers of errors do not catch), anything else
// with raiseError. Never returns; the same precondition as raiseError.
[[noreturn]] void reportFailure(const char* entry, const char* failure);

// Runs body, catching every C++ exception. Returns nullptr on success or a
// message describing the failure; the body's locals are gone by then, so
// the caller can clean up and call reportFailure.
template <class Body>
const char* tryRun(Body&& body) noexcept {
    try {
        body();
        return nullptr;
    } catch (const std::bad_alloc&) {
        return "could not allocate scratch memory";
    } catch (const Interrupted&) {
        return interruptedByUser;
    } catch (...) {
        return "internal error";
    }
}

// tryRun, then reportFailure on failure: the usual frame of an entry point.
template <class Body>
void runGuarded(const char* entry, Body&& body) {
    if (const char* failure = tryRun(body)) reportFailure(entry, failure);
}

}  // namespace quorvane::host
