// The native search of a two-mode network: nr row units and nc column units
// in kr row and kc column clusters, each unit moving only among the
// clusters of its own side, on the nr x nc values alone.
//
// The partition is held as the one-mode search holds a partition of
// nr + nc units (rows first) into kr + kc clusters (row clusters first),
// with moves allowed only within a side: its neighbours are tried in the
// same order and with the same random draws. Every trial is evaluated by
// the one-mode block families from maintained sums, counts of non-null
// lines and counts of levels of the nr x nc values, where those give the
// bits of the cell-by-cell criterion (summarised); blocks between two row
// or two column clusters do not exist and add nothing.
#pragma once

#include <memory>

#include "optimisation/criterion.h"

namespace quorvane::twomode {

// The values (nr x nc x nRel), the candidate table of the kr x kc blocks,
// and what every search of them shares: the moves allowed between the
// kr + kc clusters (element c1 * (kr + kc) + c2) and the size limits.
struct Problem {
    const double* M;
    int nr, nc, nRel, kr, kc;
    Candidates candidates;
    const int* moveAllowed;
    int minUnits, maxUnits;
};

// One search: its partition of nr + nc units into kr + kc clusters in
// array form (rows of every column nr + nc) and the method.
struct Start {
    bool several;  // best neighbour keeping ties (else first improvement)
    int maxBest;   // columns of bestParVecs (several)
    // In: the starting partition; out: the final one, as the one-mode
    // optimisers leave theirs (cluSize, parArr; parVec and bestParVecs of
    // the best partitions for several), its criterion, the ties and passes.
    int* cluSize;
    int* parArr;
    int* parVec;
    int* bestParVecs;
    double* crit;
    int* nBest;
    int* nPasses;
};

// Whether every trial of a search of these values and candidates is
// evaluated from the sums exactly as the one-mode search of the embedded
// network (nr + nc units, values between row and column units, do-not-care
// blocks elsewhere) evaluates it from its summaries: every block type and
// measure in the plain diagonal mode, where the values lie within the
// bounds of those summaries on the embedded network. A code out of range
// gives false.
bool summarised(const double* M, int nr, int nc, int nRel, int kr, int kc,
                const Candidates& candidates);

// A problem searched from any number of starts: the sums, line counts and
// level counts of its values are made once and reset to every start.
class Searches {
public:
    // Why the problem cannot be searched from sums (not summarised), or
    // nullptr.
    static const char* problemRefusal(const Problem& problem);
    // problem must be accepted by problemRefusal; its arrays must outlive
    // this.
    explicit Searches(const Problem& problem);
    ~Searches();
    Searches(const Searches&) = delete;
    Searches& operator=(const Searches&) = delete;

    // A refusal of a start (a partition that does not list every unit once
    // on its own side), or nullptr.
    const char* refusal(const Start& start) const;
    // Runs the search from a start that refusal() accepts, between
    // fetching and storing R's random-number state. Returns nullptr, or
    // the failure (see host::tryRun) once all memory of the search has
    // been released.
    const char* run(const Start& start);

private:
    struct Sums;
    Problem problem_;
    std::unique_ptr<Sums> sums_;
};

}  // namespace quorvane::twomode
