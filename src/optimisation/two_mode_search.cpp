// The two-mode search: the one-mode neighbourhood over the partition of row
// and column units (see two_mode.h), its trials evaluated from the sums,
// line counts and level counts of the nr x nc values of the blocks between
// row and column clusters, measured by the one-mode block families.
#include "optimisation/two_mode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "block_errors/valued_rules.h"
#include "host.h"
#include "optimisation.h"
#include "optimisation/families/measure.h"
#include "optimisation/search.h"
#include "optimisation/search_loops.h"
#include "optimisation/two_mode_levels.h"
#include "optimisation/two_mode_maxima.h"
#include "optimisation/two_mode_lines.h"
#include "optimisation/two_mode_sums.h"

namespace quorvane::twomode {

using search::Evaluated;
using search::Side;
using search::SideTrial;
using search::Trial;
using Index = std::ptrdiff_t;

namespace {

namespace families = search::families;
using families::CellOf;
using families::Needs;

// The values themselves, as a cell function of the sums.
struct Value {
    double operator()(double v) const { return v; }
};

// What the sums of relation r must hold, as the one-mode summaries take it.
std::vector<Needs> needsOf(int nRel, int kr, int kc, const Candidates& cand) {
    std::vector<Needs> needs(std::max(nRel, 0));
    const Index blockRels = static_cast<Index>(kr) * kc * nRel;
    for (Index q = 0; q < blockRels; ++q) {
        const int r = static_cast<int>(q % nRel);
        for (Index s = q * cand.maxCand, end = s + cand.nCand[q]; s < end; ++s)
            families::addNeeds(needs[r], families::candidateOf(cand, r, s));
    }
    return needs;
}

// Whether every code is in range, and every relation in the plain diagonal
// mode, which every two-mode block has.
bool codesKnown(int nRel, int kr, int kc, const Candidates& cand) {
    for (int r = 0; r < nRel; ++r) {
        if (!isCode<Approach>(cand.relApproach[r]) || !isCode<Deviation>(cand.relHomFun[r]) ||
            cand.relDiag[r] != static_cast<int>(DiagMode::plain))
            return false;
    }
    const Index blockRels = static_cast<Index>(kr) * kc * nRel;
    for (Index q = 0; q < blockRels; ++q) {
        if (cand.nCand[q] < 0 || cand.nCand[q] > cand.maxCand) return false;
        // A joint choice reads the type of every position.
        const Index first = q * cand.maxCand;
        const Index typed = first + (cand.joint ? cand.maxCand : cand.nCand[q]);
        for (Index s = first; s < typed; ++s) {
            if (!isCode<BlockType>(cand.candType[s]) || !isCode<Summary>(cand.candRegFun[s]) ||
                !isCode<Centre>(cand.candUsePreSpecVal[s]))
                return false;
        }
    }
    return true;
}

// The summaries of one relation, as the block families read those of the
// one-mode frame (SummaryEvaluation::Relation): units and clusters in the
// numbering of the partition of all units (column units from nr, column
// clusters from kr), of which only blocks of a row and a column cluster
// are measured. Trials and accepts are within one side.
class Relation {
public:
    using ValueSums = search::TwoModeSums<Value>;
    using DerivedSums = search::TwoModeSums<CellOf>;
    using Lines = search::TwoModeLines<ValueSums>;

    Relation(const double* M, int nr, int nc, int kr, int kc, Approach approach,
             Deviation homFun, const Needs& needs)
        : approach(approach), homFun(homFun), grid(M, static_cast<Index>(nr) * nc, true),
          nr_(nr), kr_(kr), values_(M, nr, nc, kr, kc, Value{}), shortfallP_(needs.shortfalls),
          maximaView_{nullptr, kr} {
        for (const double p : shortfallP_)
            shortfalls_.emplace_back(M, nr, nc, kr, kc, CellOf{CellOf::shortfall, p});
        if ((needs.deviations && homFun == Deviation::ss) || needs.zeroDeviations) {
            zeroDeviations_ = std::make_unique<DerivedSums>(
                M, nr, nc, kr, kc,
                CellOf{homFun == Deviation::ss ? CellOf::square : CellOf::absolute});
        }
        if (needs.lines) lines_ = std::make_unique<Lines>(M, nr, nc, kr, kc);
        const bool blockLevels = needs.deviations && homFun == Deviation::ad;
        if (needs.maxima || blockLevels)
            levels_ = std::make_unique<search::TwoModeLevels>(M, nr, nc, kr, kc, blockLevels);
        if (needs.maximumCounts && families::withLineFamily(approach, [&](auto family) {
                return family.countsExact(grid, needs, homFun, nr + nc);
            }))
            maxima_ = std::make_unique<search::TwoModeMaxima>(*levels_, nr, nc, kr, kc);
        maximaView_.maxima = maxima_.get();
    }

    void rebuild(const int* rowCluster, const int* colCluster) {
        forEachSums([&](auto& sums) { sums.rebuild(rowCluster, colCluster); });
        if (lines_) lines_->rebuild(values_, rowCluster, colCluster);
        if (levels_) levels_->rebuild(rowCluster, colCluster);
        if (maxima_) maxima_->rebuild(rowCluster, colCluster);
    }
    // The lines are counted from the current sums, before the trial.
    void trial(const SideTrial& t, const int* rowCluster, const int* colCluster) {
        if (lines_) lines_->trial(t, values_, rowCluster, colCluster);
        forEachSums([&](auto& sums) { sums.trial(t); });
        if (levels_) levels_->trial(t);
        if (maxima_) maxima_->trial(t);
    }
    // The clusters given to rebuild hold the partition with the trial.
    void accept() {
        forEachSums([](auto& sums) { sums.accept(); });
        if (lines_) lines_->accept();
        if (levels_) levels_->accept();
        if (maxima_) maxima_->accept();
    }

    // The reads of the families. Two-mode blocks have no diagonal: the
    // diagonal modes, which read it, are not searched here.
    class Totals {
    public:
        Totals(const DerivedSums& sums, int kr) : sums_(sums), kr_(kr) {}
        double total(int j, int i) const { return sums_.total(j, i - kr_); }
        double diagonal(int) const { return 0.0; }

    private:
        const DerivedSums& sums_;
        int kr_;
    };
    class Values {
    public:
        explicit Values(const Relation& rel) : rel_(rel) {}
        double rowSum(Index x, int i) const { return rel_.values_.trialRowSum(x, i - rel_.kr_); }
        double colSum(Index y, int j) const {
            return rel_.values_.trialColSum(y - rel_.nr_, j);
        }
        double total(int j, int i) const { return rel_.values_.total(j, i - rel_.kr_); }
        int nonNullRows(int j, int i) const { return rel_.lines_->nonNullRows(j, i - rel_.kr_); }
        int nonNullCols(int j, int i) const { return rel_.lines_->nonNullCols(j, i - rel_.kr_); }
        double diagonal(int) const { return 0.0; }
        double m(Index, Index) const { return 0.0; }

    private:
        const Relation& rel_;
    };
    class Levels {
    public:
        Levels(const search::TwoModeLevels& levels, int kr) : levels_(levels), kr_(kr) {}
        int levelCount() const { return levels_.levelCount(); }
        double value(int level) const { return levels_.value(level); }
        const int* blockCounts(int j, int i) const { return levels_.blockCounts(j, i - kr_); }
        const int* diagonalCounts(int) const { return nullptr; }

    private:
        const search::TwoModeLevels& levels_;
        int kr_;
    };

    struct Maxima {
        const search::TwoModeMaxima* maxima;
        int kr;
        const int* rowCounts(int j, int i) const { return maxima->rowCounts(j, i - kr); }
        const int* colCounts(int j, int i) const { return maxima->colCounts(j, i - kr); }
    };

    Values values() const { return Values(*this); }
    Totals shortfalls(double p) const {
        const auto at = std::find(shortfallP_.begin(), shortfallP_.end(), p);
        return {shortfalls_[at - shortfallP_.begin()], kr_};
    }
    Totals zeroDeviations() const { return {*zeroDeviations_, kr_}; }
    Levels levels() const { return {*levels_, kr_}; }
    int rowMaxLevel(Index x, int i) const { return levels_->rowMaxLevel(x, i - kr_); }
    int colMaxLevel(Index y, int j) const { return levels_->colMaxLevel(y - nr_, j); }
    // The lines of the blocks counted by the level of their maximum, where
    // they hold the last trial; null otherwise.
    const Maxima* maximumCounts() const {
        return maxima_ && maxima_->ready() ? &maximaView_ : nullptr;
    }

    const Approach approach;
    const Deviation homFun;
    const families::Grid grid;

private:
    template <class Visit>
    void forEachSums(Visit&& visit) {
        visit(values_);
        for (DerivedSums& g : shortfalls_) visit(g);
        if (zeroDeviations_) visit(*zeroDeviations_);
    }

    int nr_, kr_;
    ValueSums values_;
    std::vector<double> shortfallP_;
    std::vector<DerivedSums> shortfalls_;
    std::unique_ptr<DerivedSums> zeroDeviations_;  // v * v or |v|
    std::unique_ptr<Lines> lines_;                 // binary line types
    std::unique_ptr<search::TwoModeLevels> levels_;
    std::unique_ptr<search::TwoModeMaxima> maxima_;
    Maxima maximaView_{nullptr, 0};
};

using Measure = families::SummaryMeasureOf<Relation, std::vector<Relation>>;

// The evaluation of one block choice per block-relation.
struct Choice {
    std::vector<int> bestType;
    std::vector<double> bestErr, candErr;
    double crit = 0.0;

    Choice(std::size_t blockRels, std::size_t slots)
        : bestType(blockRels), bestErr(blockRels), candErr(slots) {}
    Evaluation ref() { return {bestType.data(), bestErr.data(), candErr.data(), &crit}; }
};

// The evaluation policy of the neighbourhood (see search::Neighbourhood):
// the partition of row and column units in the working copy, read by side;
// the errors of the kr x kc blocks of the current partition and of the
// trial, which differs from it only in the blocks of the trial's clusters.
class TwoModeEvaluation {
public:
    // relations: the sums of the problem, of any partition (reset to the
    // start at the first pass); tiesKept: whether a tied trial may become
    // the best partition.
    TwoModeEvaluation(const Problem& s, std::vector<Relation>& relations, bool tiesKept)
        : s_(s), n_(s.nr + s.nc), K_(s.kr + s.kc), tiesKept_(tiesKept), rowCluster_(s.nr, -1),
          colCluster_(s.nc, -1), listed_(static_cast<std::size_t>(n_), -1),
          relations_(relations), current_(blockRels(), slots()),
          trial_(blockRels(), slots()) {
        // Bounds pass through the choice of one candidate per block-relation
        // and through weights of at least 0; only valued regular types are
        // bounded.
        bounds_ = !s.candidates.joint;
        bool bounded = false;
        for (std::size_t q = 0; q < slots(); ++q) {
            bounds_ = bounds_ && s.candidates.candWeight[q] >= 0 &&
                      std::isfinite(s.candidates.candWeight[q]);
            bounded = bounded || boundedType(q);
        }
        bounds_ = bounds_ && bounded;
    }

    // The neighbourhood's first evaluation: the criterion of the start.
    void evaluateStart(const Evaluated& start, const Clusters&) {
        startPass(start);
        *start.crit = current_.crit;
    }

    void startPass(const Evaluated& working) {
        listClusters(working, K_, n_, listed_);
        passValue_ = *working.crit;
        const bool same = built_ && std::equal(rowCluster_.begin(), rowCluster_.end(),
                                               listed_.begin()) &&
                          std::equal(colCluster_.begin(), colCluster_.end(),
                                     listed_.begin() + s_.nr, [&](int own, int listed) {
                                         return own == listed - s_.kr;
                                     });
        if (same) return;
        for (int x = 0; x < s_.nr; ++x) rowCluster_[x] = listed_[x];
        for (int y = 0; y < s_.nc; ++y) colCluster_[y] = listed_[s_.nr + y] - s_.kr;
        for (Relation& rel : relations_) rel.rebuild(rowCluster_.data(), colCluster_.data());
        measure(working, Selection{}, current_, families::exactSums);
        trial_ = current_;
        built_ = true;
    }

    void evaluate(const Evaluated& working, const Trial& t) {
        // The blocks of the last trial that was not kept.
        if (tried_) restoreTrial();
        last_ = sideOf(t);
        for (Relation& rel : relations_) rel.trial(last_, rowCluster_.data(), colCluster_.data());
        const int changed[2] = {last_.a, last_.b};
        const int none[2] = {-1, -1};
        const bool rows = last_.side == Side::rows;
        const Selection selection{rows ? changed : none, rows ? none : changed};
        tried_ = true;
        // Lower bounds first, where regular blocks would sum their charges
        // cell by cell, as SummaryEvaluation::evaluate argues them: a
        // bounded value above the pass's is rejected by both searches.
        if (bounds_) {
            for (const auto bounding :
                 {families::totalBounds, families::lineBounds, families::sortedBounds}) {
                const std::vector<Index> bounded = measure(working, selection, trial_, bounding);
                *working.crit = trial_.crit;
                if (bounded.empty() || trial_.crit > passValue_) return;
                const Index maxCand = s_.candidates.maxCand;
                const bool exactValue =
                    std::all_of(bounded.begin(), bounded.end(), [&](Index q) {
                        return trial_.candErr[q] > trial_.bestErr[q / maxCand];
                    });
                if (exactValue && !tiesKept_ && trial_.crit == passValue_) return;
            }
        }
        measure(working, selection, trial_, families::exactSums);
        *working.crit = trial_.crit;
    }

    void accept(const Trial& t) {
        for (int p = 0; p < t.count; ++p) {
            const int u = t.unit[p];
            if (u < s_.nr) rowCluster_[u] = t.to[p];
            else colCluster_[u - s_.nr] = t.to[p] - s_.kr;
        }
        for (Relation& rel : relations_) rel.accept();
        current_ = trial_;
        tried_ = false;
    }

    // The neighbourhood's own copies hold no errors.
    bool restoresAfterUndo() const { return false; }

private:
    std::size_t blockRels() const {
        return static_cast<std::size_t>(s_.kr) * s_.kc * std::max(s_.nRel, 0);
    }
    std::size_t slots() const {
        return blockRels() * static_cast<std::size_t>(std::max(s_.candidates.maxCand, 0));
    }

    // Whether slot q holds a valued regular, row- or column-regular type,
    // whose error may be a lower bound (see ValuedLines).
    bool boundedType(std::size_t q) const {
        const Candidates& c = s_.candidates;
        const int r = static_cast<int>(q / std::max(c.maxCand, 1) % std::max(s_.nRel, 1));
        if (c.relApproach[r] != static_cast<int>(Approach::val)) return false;
        const int type = c.candType[q];
        return type == static_cast<int>(BlockType::reg) ||
               type == static_cast<int>(BlockType::cre) ||
               type == static_cast<int>(BlockType::rre);
    }

    // A trial of the combined partition as a trial within its side.
    SideTrial sideOf(const Trial& t) const {
        const bool rows = t.from[0] < s_.kr;
        const int unitShift = rows ? 0 : s_.nr, clusterShift = rows ? 0 : s_.kr;
        return {rows ? Side::rows : Side::cols, t.count,
                {t.unit[0] - unitShift, t.count == 2 ? t.unit[1] - unitShift : -1},
                t.from[0] - clusterShift, t.to[0] - clusterShift};
    }

    // The errors of the blocks of the last trial's clusters back to the
    // current partition's.
    void restoreTrial() {
        trial_.bestType = current_.bestType;
        trial_.bestErr = current_.bestErr;
        trial_.candErr = current_.candErr;
    }

    // The slots whose error is a lower bound (none when exact).
    std::vector<Index> measure(const Evaluated& working, const Selection& selection, Choice& out,
                               families::Bounds bounding) {
        Measure m(s_.candidates, relations_, working, n_, bounding, s_.kr);
        evaluateBlocks(s_.candidates, s_.nRel, s_.kr, s_.kc, selection, out.ref(), m);
        return m.boundedSlots();
    }

    const Problem& s_;
    int n_, K_;
    bool tiesKept_, bounds_;
    double passValue_ = 0.0;  // the value of the partition the pass starts from
    std::vector<int> rowCluster_, colCluster_;  // of the current partition
    std::vector<int> listed_;
    std::vector<Relation>& relations_;
    Choice current_, trial_;
    SideTrial last_{Side::rows, 0, {-1, -1}, -1, -1};
    bool built_ = false;
    bool tried_ = false;
};

// The problem the neighbourhood reads: the partition of all units into all
// clusters with its limits. It measures no block of its own (no column
// clusters): the evaluation policy holds the errors.
search::Problem neighbourhoodProblem(const Problem& s, const Start& start, int* trialClu) {
    const int n = s.nr + s.nc, K = s.kr + s.kc;
    return {{s.M, n, n, s.nRel},
            s.candidates,
            K,
            0,
            true,
            trialClu,
            {s.moveAllowed, s.minUnits, s.maxUnits},
            {K, start.cluSize, start.parArr, n},
            start.several,
            true};
}

}  // namespace

// The one-mode summaries of the embedded network are exact where its
// values lie on one grid within the bounds of the measures (see
// SummaryEvaluation::exact and each family's exact()). The embedded network
// holds these values and zeros, (nr + nc)^2 cells in all: the same grid,
// sums of absolute values and of squares, a largest value of at least 0
// and zero among its levels (Grid with zeros), and for the shortfalls from
// p those of the zeros besides. Those are sums of whole units of the grid
// of p: exact in any order up to 2^53 units, beyond the limit of 2^52
// where they are not. The sums here are over fewer cells of the same
// values, so exact where those are.
bool summarised(const double* M, int nr, int nc, int nRel, int kr, int kc,
                const Candidates& cand) {
    if (nr < 1 || nc < 1 || kr < 1 || kc < 1 || nRel < 0 || cand.maxCand < 0 ||
        (cand.joint && cand.maxCand < 1) || !codesKnown(nRel, kr, kc, cand))
        return false;
    const int n = nr + nc;
    const Index cells = static_cast<Index>(nr) * nc;
    const double zeros = static_cast<double>(n) * n - static_cast<double>(cells);
    const std::vector<Needs> needs = needsOf(nRel, kr, kc, cand);
    for (int r = 0; r < nRel; ++r) {
        const double* values = M + r * cells;
        const families::Grid grid(values, cells, true);
        if (grid.exponent < 0 || !(grid.magnitude <= families::limit)) return false;
        const Approach approach = static_cast<Approach>(cand.relApproach[r]);
        const Deviation homFun = static_cast<Deviation>(cand.relHomFun[r]);
        Needs summed = needs[r];
        summed.shortfalls.clear();
        if (!families::Sums::exact(grid, summed, nullptr, n, approach, homFun) ||
            !families::withLineFamily(approach, [&](auto family) {
                return family.exact(grid, summed, nullptr, n, homFun);
            }))
            return false;
        const std::vector<double>& shortfalls = needs[r].shortfalls;
        if (shortfalls.size() > families::maxShortfallCopies) return false;
        for (const double p : shortfalls) {
            const int e = families::exponentOf(p, grid.exponent);
            if (e < 0 || grid.inUnits(p, e) > families::limit) return false;
            double gaps = zeros * valued::pos(p);
            for (Index c = 0; c < cells; ++c) gaps += valued::pos(p - values[c]);
            if (!(std::ldexp(gaps, e) <= families::limit)) return false;
        }
    }
    return true;
}

struct Searches::Sums {
    std::vector<Relation> relations;
};

Searches::Searches(const Problem& problem) : problem_(problem), sums_(std::make_unique<Sums>()) {
    const Problem& s = problem_;
    const std::vector<Needs> needs = needsOf(s.nRel, s.kr, s.kc, s.candidates);
    const Index cells = static_cast<Index>(s.nr) * s.nc;
    sums_->relations.reserve(s.nRel);
    for (int r = 0; r < s.nRel; ++r)
        sums_->relations.emplace_back(s.M + r * cells, s.nr, s.nc, s.kr, s.kc,
                                      static_cast<Approach>(s.candidates.relApproach[r]),
                                      static_cast<Deviation>(s.candidates.relHomFun[r]),
                                      needs[r]);
}

Searches::~Searches() = default;

const char* Searches::problemRefusal(const Problem& s) {
    if (!summarised(s.M, s.nr, s.nc, s.nRel, s.kr, s.kc, s.candidates))
        return "the values or candidates are not searched from sums";
    return nullptr;
}

const char* Searches::refusal(const Start& start) const {
    const Problem& s = problem_;
    if (start.several && start.maxBest < 1) return "maxBest must be at least 1";
    const int n = s.nr + s.nc, K = s.kr + s.kc;
    std::vector<char> listed(static_cast<std::size_t>(n), 0);
    long long units = 0;
    for (int c = 0; c < K; ++c) {
        const int size = start.cluSize[c];
        units += size;
        if (size < 0 || units > n) return "cluSize does not add up to the units";
        const bool rows = c < s.kr;
        for (int p = 0; p < size; ++p) {
            const int u = start.parArr[static_cast<Index>(c) * n + p];
            if (u < 0 || u >= n || listed[u] || (u < s.nr) != rows)
                return "parArr does not list every unit once, in a cluster of its side";
            listed[u] = 1;
        }
    }
    if (units != n) return "cluSize does not add up to the units";
    for (int u = 0; u < (start.several ? n : 0); ++u) {
        const int c = start.parVec[u];
        if (c < 0 || c >= K || (u < s.nr) != (c < s.kr))
            return "parVec does not give every unit a cluster of its side";
    }
    return nullptr;
}

const char* Searches::run(const Start& start) {
    host::getRngState();
    const char* failure = host::tryRun([&] {
        ScratchScope scope;
        int trialClu[2] = {0, 0};
        const search::Problem problem = neighbourhoodProblem(problem_, start, trialClu);
        TwoModeEvaluation evaluation(problem_, sums_->relations, start.several);
        const Evaluated current{start.cluSize, start.parArr, nullptr,
                                nullptr,       nullptr,      start.crit};
        if (start.several)
            search::bestNeighbourWith(problem, evaluation, current, start.cluSize,
                                      start.parArr, start.parVec, start.nBest,
                                      start.nPasses, start.maxBest, start.bestParVecs);
        else
            search::firstImprovementWith(problem, evaluation, current, start.cluSize,
                                         start.parArr, start.nBest, start.nPasses);
    });
    host::putRngState();
    return failure;
}

}  // namespace quorvane::twomode
