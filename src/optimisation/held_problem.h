// What host.cpp needs for the entry points through .Call: the parameter
// tables of interface.h as data, and a search problem held across the
// searches of a fit behind an opaque pointer. No R types here.
#pragma once

namespace quorvane::interface {

// One parameter of a table: its name, whether it is a double (otherwise
// an int) and its use ("in", "out" or "unread").
struct Parameter {
    const char* name;
    bool isDouble;
    const char* use;
};
struct Routine {
    const char* name;
    const Parameter* parameters;
    int count;
};

// The entry points through .C, and the routines of a held problem:
// problem (what it holds), firstImprovement and bestNeighbour (a search),
// fromSummaries (the evaluation a search would use).
extern const Routine entryPoints[];
extern const int entryPointCount;
extern const Routine heldRoutines[];
extern const int heldRoutineCount;
constexpr int maxParameters = 64;

}  // namespace quorvane::interface

namespace quorvane::held {

// A problem from the arguments of the table problem (pointers to their
// data, in its order), which must stay alive and unchanged as long as the
// problem; nullptr and a message in failure when it cannot be made.
void* create(void* const* args, const char** failure) noexcept;
void destroy(void* problem) noexcept;

// The search `routine` (or fromSummaries) on a problem,
// from the arguments of its table; refusals and failures are raised as R
// errors, and as optPar does, after every C++ object of the search is gone.
void search(const interface::Routine& routine, void* problem, void* const* args);

}  // namespace quorvane::held
