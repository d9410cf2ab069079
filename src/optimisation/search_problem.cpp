// The summaries of a search problem, decided and built once; the problem
// held across the searches of a fit; the parameter tables as data.
#include "optimisation/search_problem.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

#include "interface.h"
#include "optimisation/held_problem.h"
#include "optimisation/search.h"
#include "optimisation/table_arguments.h"
#include "optimisation/two_mode.h"

namespace quorvane::search {

// The start is tested on every call because each search sets a new one, while prepare settles its
// part once and keeps the answer. The result is also null when prepare ran out of memory, since
// summaries_ then stays empty.
SummaryEvaluation* SearchProblem::summaries() {
    if (choice_ == TrialEvaluation::cellwise ||
        !SummaryEvaluation::startExact(problem_))
        return nullptr;
    prepare();
    return summaries_.get();
}

// The choice in force at the first call settles the decision for good: if it is cellwise, a later
// choose cannot reopen it. Nothing here may depend on the start, because create calls this before
// any start is set.
void SearchProblem::prepare() {
    if (decision_ != Decision::open) return;
    // Set before the attempt, so that a failed allocation leaves the decision closed and later
    // searches do not try to build again.
    decision_ = Decision::none;
    if (choice_ == TrialEvaluation::cellwise || !SummaryEvaluation::valuesExact(problem_))
        return;
    try {
        summaries_ = std::make_unique<SummaryEvaluation>(problem_);
        decision_ = Decision::made;
    } catch (const std::bad_alloc&) {
    }
}

// The choice is tested on each call but the screening is decided once, so a search with another
// choice in between neither discards nor rebuilds it. run asks here only after summaries() has
// returned null.
ScreenedEvaluation* SearchProblem::screened() {
    if (choice_ != TrialEvaluation::screened) return nullptr;
    // The start's part of covers holds for every checked start.
    if (screening_ == Decision::open) {
        screening_ = Decision::none;
        if (ScreenedEvaluation::covers(problem_)) {
            try {
                screened_ = std::make_unique<ScreenedEvaluation>(problem_);
                screening_ = Decision::made;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    return screened_.get();
}

// Slots only grow: asking for 3 after 5 keeps all five and what they hold. A resize can move the
// slots, so it must not happen while a helper thread is using a reference to one.
void SearchProblem::reserveHelpers(int count) {
    if (static_cast<int>(helpers_.size()) < count) helpers_.resize(count);
}

SummaryEvaluation* SearchProblem::helperSummaries(int i, bool make) {
    // The index is not checked, so reserveHelpers must already have made slot i. Taking the slot
    // by reference stores the new summaries in place, and threads with different i touch different
    // slots, which is why no lock is needed.
    std::unique_ptr<SummaryEvaluation>& helper = helpers_[i];
    if (helper == nullptr && make) helper = std::make_unique<SummaryEvaluation>(problem_);
    return helper.get();
}

}  // namespace quorvane::search

namespace quorvane::interface {

// A row (x, double, u) becomes {"x", true, "u"}. The type must be exactly double to give true;
// const double gives false.
#define QUORVANE_DESCRIBE(name, type, use) {#name, std::is_same_v<type, double>, #use},
// The table is itself a macro, applied here to QUORVANE_DESCRIBE so that each of its rows yields
// one initialiser.
#define QUORVANE_PARAMETER_ARRAY(name, table) \
    constexpr Parameter name##Parameters[] = {table(QUORVANE_DESCRIBE)};
// The array name is looked up where the macro is expanded, so the arrays must be visible there
// without qualification.
#define QUORVANE_ROUTINE(name, table) \
    {#name, name##Parameters, static_cast<int>(std::size(name##Parameters))},

namespace {
QUORVANE_ENTRY_POINTS(QUORVANE_PARAMETER_ARRAY)
namespace held {
QUORVANE_HELD_ROUTINES(QUORVANE_PARAMETER_ARRAY)
}
namespace calls {
QUORVANE_CALL_ROUTINES(QUORVANE_PARAMETER_ARRAY)
}
}  // namespace

const Routine entryPoints[] = {QUORVANE_ENTRY_POINTS(QUORVANE_ROUTINE)};
const int entryPointCount = static_cast<int>(std::size(entryPoints));
using namespace held;
// The arrays of this list are found through the using directive above. A routine name that is also
// in the entry point list would be ambiguous here and would not compile.
const Routine heldRoutines[] = {QUORVANE_HELD_ROUTINES(QUORVANE_ROUTINE)};
const int heldRoutineCount = static_cast<int>(std::size(heldRoutines));
using namespace calls;
const Routine callRoutines[] = {QUORVANE_CALL_ROUTINES(QUORVANE_ROUTINE)};
const int callRoutineCount = static_cast<int>(std::size(callRoutines));

}  // namespace quorvane::interface

namespace quorvane::held {
namespace {

using namespace quorvane::search;

QUORVANE_ARGUMENTS(ProblemArguments, QUORVANE_HELD_PROBLEM)
QUORVANE_ARGUMENTS(FirstArguments, QUORVANE_HELD_FIRST)
QUORVANE_ARGUMENTS(SeveralArguments, QUORVANE_HELD_SEVERAL)
QUORVANE_ARGUMENTS(FromSummariesArguments, QUORVANE_HELD_FROM_SUMMARIES)

// What a held problem keeps: its arguments and the problem built from them.
// A two-mode problem (isTwoMode nonzero) has nr x nc values, nRowClu x
// nColClu blocks and moves among nRowClu + nColClu clusters; its searches
// are the two-mode search's.
struct Held {
    // These are pointers that later searches still dereference, nRel for instance, so what they
    // point to must outlive the Held.
    ProblemArguments args;
    // Members are initialised in order of declaration, so candidates must stay ahead of search and
    // twoModeProblem, which are both built from it.
    Candidates candidates;
    SearchProblem search;
    twomode::Problem twoModeProblem;
    // Null for a one-mode problem; search tells the two kinds apart by this pointer, not by
    // isTwoMode.
    std::unique_ptr<twomode::Searches> twoMode;

    explicit Held(const ProblemArguments& a)
        : args(a),
          candidates(candidatesOf(a.relDiag, a.relApproach, a.maxCand, a.nCand, a.candType,
                                  a.jointTypes, a.candRegFun, a.relHomFun,
                                  a.candUsePreSpecVal, a.candPreSpecVal, a.candWeight)),
          search(fixedProblem(a.M, a.nr, a.nc, a.nRel, a.nColClu, a.nRowClu, candidates,
                              a.incremental, a.minUnits, a.maxUnits, a.moveAllowed),
                 TrialEvaluation::fastestExact),
          twoModeProblem{a.M,          *a.nr,       *a.nc,         *a.nRel,
                         *a.nRowClu,   *a.nColClu,  candidates,    a.moveAllowed,
                         *a.minUnits,  *a.maxUnits} {}
};

// A search of a two-mode problem from a start: the refusal or failure, or
// nullptr; outputs as the two-mode search leaves them.
const char* twoModeSearch(Held& h, const twomode::Start& start) {
    *start.crit = 0.0;
    *start.nBest = *start.nPasses = 0;
    const char* refusal = nullptr;
    const char* failure = host::tryRun([&] { refusal = h.twoMode->refusal(start); });
    // A failure comes first, because the refusal was then never assigned. Either way the search
    // does not run and the outputs keep the zeros set above.
    if (failure != nullptr || refusal != nullptr) return failure != nullptr ? failure : refusal;
    return h.twoMode->run(start);
}

// A search from the start (size, parArr), its partition in array form read
// as rows and columns, in the optimisers' frame: the arguments checked as
// optPar and optParMulti check theirs, then body(search) with the start
// set.
template <class Body>
void searchFrom(const char* entry, const char* refusal, Held& h, const int* size,
                const int* parArr, int* trialClu, const int* maxBest, Body&& body) {
    const ProblemArguments& a = h.args;
    // One partition serves as both rows and columns, hence size and parArr twice. A null maxBest
    // marks a search that keeps no ties.
    arguments::checkSearch(entry, {{a.nr, a.nc, a.nRel, a.nColClu, a.nRowClu, size, size,
                                    parArr, parArr, h.candidates},
                                   a.isTwoMode, maxBest});
    runSearch(entry, a.isTwoMode, refusal, [&] {
        // The start has to be in the problem before body runs, because summaries() decides from
        // the start it finds there.
        startSearch(h.search.problem(), size, parArr, size, parArr, trialClu,
                    maxBest != nullptr);
        body(h.search);
    });
}

// The searches of a held two-mode problem, from the partition of all its
// units (rowCluSize, rowParArr); the evaluation arrays are not written.
// Every trial is evaluated from sums.
void searchTwoMode(const interface::Routine& routine, Held& h, void* const* args) {
    if (std::strcmp(routine.name, "fromSummaries") == 0) {
        const FromSummariesArguments s = FromSummariesArguments::of(args);
        std::fill_n(s.fromSummaries, std::max(*h.args.nRel, 0), 1);
        return;
    }
    const char* failure = nullptr;
    if (std::strcmp(routine.name, "firstImprovement") == 0) {
        const FirstArguments s = FirstArguments::of(args);
        failure = twoModeSearch(h, {false, 0, s.rowCluSize, s.rowParArr, nullptr, nullptr,
                                    s.crit, s.nBest, s.nPasses});
    } else {
        // Any name other than the two tested above ends up here.
        const SeveralArguments s = SeveralArguments::of(args);
        failure = twoModeSearch(h, {true, *s.maxBest, s.rowCluSize, s.rowParArr, s.parVec,
                                    s.bestParVecs, s.crit, s.nBest, s.nPasses});
    }
    if (failure != nullptr) host::reportFailure(routine.name, failure);
}

// Never gives cellwise, so a held problem's summaries stay available to all its searches.
TrialEvaluation choiceOf(const int* screened) {
    return *screened != 0 ? TrialEvaluation::screened : TrialEvaluation::fastestExact;
}

}  // namespace

// The caller owns the result and releases it with destroy. On failure the result is null and
// *failure holds the message; a refusal's text sits in static storage, which a later call can
// overwrite.
void* create(void* const* args, const char** failure) noexcept {
    // The refusal outlives the call, for the caller to raise.
    static arguments::Message refusal;
    Held* held = nullptr;
    bool valid = true;
    const char* twoModeRefusal = nullptr;
    *failure = host::tryRun([&] {
        const ProblemArguments a = ProblemArguments::of(args);
        auto made = std::make_unique<Held>(a);
        if (*a.isTwoMode != 0) {
            twoModeRefusal = twomode::Searches::problemRefusal(made->twoModeProblem);
            valid = twoModeRefusal == nullptr;
            // Made only once the problem has been accepted.
            if (valid) made->twoMode = std::make_unique<twomode::Searches>(made->twoModeProblem);
        } else {
            // What the searches share is checked as theirs, with no unit listed.
            const std::vector<int> none(static_cast<std::size_t>(std::max(*a.nRowClu, 0)), 0);
            // With nRowClu 3 the sizes are {0, 0, 0}, so the null partition arrays have no entries
            // to read.
            valid = arguments::searchValid(
                refusal, {{a.nr, a.nc, a.nRel, a.nColClu, a.nRowClu, none.data(), none.data(),
                           nullptr, nullptr, made->candidates},
                          a.isTwoMode, nullptr});
            // Running out of memory for the summaries does not fail the creation: prepare catches
            // it and the searches go cell by cell.
            if (valid) made->search.prepare();
        }
        // Released even when refused, and then destroyed below. If something throws earlier, made
        // frees the object and held stays null.
        held = made.release();
    });
    if (*failure == nullptr && !valid) {
        destroy(held);
        *failure = twoModeRefusal != nullptr ? twoModeRefusal : refusal.text;
        return nullptr;
    }
    return held;
}

void destroy(void* problem) noexcept { delete static_cast<Held*>(problem); }

void search(const interface::Routine& routine, void* problem, void* const* args) {
    Held& h = *static_cast<Held*>(problem);
    if (h.twoMode) {
        searchTwoMode(routine, h, args);
        return;
    }
    if (std::strcmp(routine.name, "fromSummaries") == 0) {
        const FromSummariesArguments s = FromSummariesArguments::of(args);
        // The choice persists between searches, so each branch sets its own; otherwise a preceding
        // screened search would still be in force.
        h.search.choose(TrialEvaluation::fastestExact);
        searchFrom("fromSummaries", firstImprovementRefusal, h, s.rowCluSize, s.rowParArr,
                   nullptr, nullptr, [&](SearchProblem& p) {
                       // Asks exactly what a search from this start would ask, so the answer
                       // depends on the start as well as on the problem. With nRel 3 the output is
                       // 1, 1, 1 or 0, 0, 0.
                       const int used = p.summaries() != nullptr ? 1 : 0;
                       std::fill_n(s.fromSummaries, std::max(*h.args.nRel, 0), used);
                   });
    } else if (std::strcmp(routine.name, "firstImprovement") == 0) {
        const FirstArguments s = FirstArguments::of(args);
        h.search.choose(choiceOf(s.screened));
        searchFrom("firstImprovement", firstImprovementRefusal, h, s.rowCluSize, s.rowParArr,
                   s.trialClu, nullptr, [&](SearchProblem& p) {
                       firstImprovementInThreads(p,
                                                 {s.rowCluSize, s.rowParArr, s.bestType,
                                                  s.bestErr, s.candErr, s.crit},
                                                 s.nBest, s.nPasses, *s.threads);
                   });
    } else {
        const SeveralArguments s = SeveralArguments::of(args);
        h.search.choose(choiceOf(s.screened));
        searchFrom("bestNeighbour", bestNeighbourRefusal, h, s.rowCluSize, s.rowParArr,
                   s.trialClu, s.maxBest, [&](SearchProblem& p) {
                       // The same arrays are passed as the start and as the column partition, and
                       // they end as the best partition found.
                       bestNeighbour(p,
                                     {s.rowCluSize, s.rowParArr, s.bestType, s.bestErr,
                                      s.candErr, s.crit},
                                     s.rowCluSize, s.rowParArr, s.parVec, s.nBest,
                                     s.nPasses, *s.maxBest, s.bestParVecs);
                   });
    }
}

}  // namespace quorvane::held
