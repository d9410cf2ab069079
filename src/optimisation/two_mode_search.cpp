// The two-mode search: the one-mode neighbourhood over the partition of row
// and column units (see two_mode.h), its trials evaluated from the sums and
// line counts of the nr x nc values of the blocks between row and column
// clusters.
#include "optimisation/two_mode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "block_errors/binary_rules.h"
#include "block_errors/homogeneity_rules.h"
#include "block_errors/valued_rules.h"
#include "host.h"
#include "optimisation.h"
#include "optimisation/families/binary_lines.h"
#include "optimisation/families/sums.h"
#include "optimisation/search.h"
#include "optimisation/search_loops.h"
#include "optimisation/two_mode_lines.h"
#include "optimisation/two_mode_sums.h"

namespace quorvane::twomode {

using search::Evaluated;
using search::Side;
using search::SideTrial;
using search::Trial;
using Index = std::ptrdiff_t;

namespace {

using search::families::Candidate;
using search::families::CellOf;
using search::families::Needs;
using search::families::Sums;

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
        for (Index s = q * cand.maxCand, end = s + cand.nCand[q]; s < end; ++s) {
            const Candidate c{static_cast<Approach>(cand.relApproach[r]),
                              static_cast<DiagMode>(cand.relDiag[r]),
                              static_cast<BlockType>(cand.candType[s]),
                              static_cast<Summary>(cand.candRegFun[s]),
                              static_cast<Centre>(cand.candUsePreSpecVal[s]),
                              cand.candPreSpecVal[s]};
            switch (c.type) {
            case BlockType::nul:
            case BlockType::com:
            case BlockType::avg:
                Sums::need(needs[r], c);
                break;
            case BlockType::cfn:
            case BlockType::rfn:
            case BlockType::reg:
            case BlockType::cre:
            case BlockType::rre:
                search::families::BinaryLines::need(needs[r], c);  // binary only
                break;
            case BlockType::dnc:
                break;
            }
        }
    }
    return needs;
}

// Whether every code is in range and every block type one of the sums or,
// under the binary approach, of the non-null lines.
bool codesSummed(int nRel, int kr, int kc, const Candidates& cand) {
    for (int r = 0; r < nRel; ++r) {
        if (!isCode<Approach>(cand.relApproach[r]) || !isCode<Deviation>(cand.relHomFun[r]) ||
            cand.relDiag[r] != static_cast<int>(DiagMode::plain))
            return false;
        if (cand.relApproach[r] == static_cast<int>(Approach::hom) &&
            cand.relHomFun[r] != static_cast<int>(Deviation::ss))
            return false;
    }
    const Index blockRels = static_cast<Index>(kr) * kc * nRel;
    for (Index q = 0; q < blockRels; ++q) {
        if (cand.nCand[q] < 0 || cand.nCand[q] > cand.maxCand) return false;
        // A joint choice reads the type of every position.
        const Index first = q * cand.maxCand;
        const Index typed = first + (cand.joint ? cand.maxCand : cand.nCand[q]);
        const bool binary = cand.relApproach[q % nRel] == static_cast<int>(Approach::bin);
        for (Index s = first; s < typed; ++s) {
            if (!isCode<BlockType>(cand.candType[s]) || !isCode<Summary>(cand.candRegFun[s]) ||
                !isCode<Centre>(cand.candUsePreSpecVal[s]))
                return false;
            switch (static_cast<BlockType>(cand.candType[s])) {
            case BlockType::nul:
            case BlockType::com:
            case BlockType::avg:
            case BlockType::dnc:
                break;
            case BlockType::cfn:
            case BlockType::rfn:
            case BlockType::reg:
            case BlockType::cre:
            case BlockType::rre:
                if (!binary) return false;
                break;
            }
        }
    }
    return true;
}

// The sums of one relation: of the values and, as its candidates need
// them, of the shortfalls from the p of valued complete blocks and of the
// squares.
struct Relation {
    using Sums = search::TwoModeSums<Value>;
    using Derived = search::TwoModeSums<CellOf>;
    using Lines = search::TwoModeLines<Sums>;

    Relation(const double* M, int nr, int nc, int kr, int kc, Approach approach,
             const Needs& needs)
        : approach(approach), values(M, nr, nc, kr, kc, Value{}), shortfallP(needs.shortfalls) {
        for (const double p : shortfallP)
            shortfalls.emplace_back(M, nr, nc, kr, kc, CellOf{CellOf::shortfall, p});
        if (needs.deviations)
            squares = std::make_unique<Derived>(M, nr, nc, kr, kc, CellOf{CellOf::square});
        if (needs.lines) lines = std::make_unique<Lines>(M, nr, nc, kr, kc);
    }

    void rebuild(const int* rowCluster, const int* colCluster) {
        forEachSums([&](auto& sums) { sums.rebuild(rowCluster, colCluster); });
        if (lines) lines->rebuild(values, rowCluster, colCluster);
    }
    // The lines are counted from the current sums, before the trial.
    void trial(const SideTrial& t, const int* rowCluster, const int* colCluster) {
        if (lines) lines->trial(t, values, rowCluster, colCluster);
        forEachSums([&](auto& sums) { sums.trial(t); });
    }
    void accept() {
        forEachSums([](auto& sums) { sums.accept(); });
        if (lines) lines->accept();
    }

    template <class Visit>
    void forEachSums(Visit&& visit) {
        visit(values);
        for (Derived& g : shortfalls) visit(g);
        if (squares) visit(*squares);
    }
    const Derived& shortfallsOf(double p) const {
        return shortfalls[std::find(shortfallP.begin(), shortfallP.end(), p) -
                          shortfallP.begin()];
    }

    Approach approach;
    Sums values;
    std::vector<double> shortfallP;
    std::vector<Derived> shortfalls;
    std::unique_ptr<Derived> squares;
    std::unique_ptr<Lines> lines;  // binary line types
};

// The candidates of a block of row cluster j and column cluster i measured
// from the sums, by the formulas of the one-mode summaries for the plain
// diagonal mode (which every two-mode block has).
class Measure {
public:
    Measure(const Candidates& cand, const std::vector<Relation>& relations,
            const int* rowSize, const int* colSize)
        : cand_(cand), relations_(relations), rowSize_(rowSize), colSize_(colSize) {}

    void block(int j, int i) {
        j_ = j;
        i_ = i;
        H_ = rowSize_[j];
        W_ = colSize_[i];
    }
    void relation(int r) { rel_ = &relations_[r]; }

    double operator()(int, Index s, DiagMode) const {
        const BlockType type = static_cast<BlockType>(cand_.candType[s]);
        switch (type) {
        case BlockType::nul:
        case BlockType::com:
        case BlockType::avg:
            return sumsError(type, s);
        case BlockType::cfn:
        case BlockType::rfn:
        case BlockType::reg:
        case BlockType::cre:
        case BlockType::rre:
            return linesError(type);
        case BlockType::dnc:
            return 0.0;
        }
        notACode();
    }

private:
    double sumsError(BlockType type, Index s) const {
        const double p = cand_.candPreSpecVal[s];
        const double S = rel_->values.total(j_, i_);
        switch (rel_->approach) {
        case Approach::hom: {
            const double q = rel_->squares->total(j_, i_);
            if (type == BlockType::nul) return q;
            return Sums::squaresAbout(static_cast<Centre>(cand_.candUsePreSpecVal[s]), S, q,
                                      H_ * W_, p);
        }
        case Approach::bin:
            if (type == BlockType::avg) return valued::Average::error(S, H_, W_, p);
            return type == BlockType::nul ? binary::nul(S) : binary::com(H_, W_, S);
        case Approach::val:
            if (type == BlockType::com) return rel_->shortfallsOf(p).total(j_, i_);
            if (type == BlockType::avg) return valued::Average::error(S, H_, W_, p);
            return valued::Null::error(S, H_, W_, p);
        }
        notACode();
    }

    // Binary functional, regular, row- and column-regular blocks, as
    // BinaryLines measures them.
    double linesError(BlockType type) const {
        const auto& lines = *rel_->lines;
        const int rows = lines.nonNullRows(j_, i_), cols = lines.nonNullCols(j_, i_);
        switch (type) {
        case BlockType::cfn:
            return binary::lineFunctional(H_, W_, cols, rel_->values.total(j_, i_));
        case BlockType::rfn:
            return binary::lineFunctional(W_, H_, rows, rel_->values.total(j_, i_));
        case BlockType::reg:
            return binary::regular(H_, W_, rows, cols);
        case BlockType::cre:
            return binary::lineRegular(H_, W_, cols);
        case BlockType::rre:
            return binary::lineRegular(W_, H_, rows);
        case BlockType::nul:
        case BlockType::com:
        case BlockType::avg:
        case BlockType::dnc:
            break;
        }
        notACode();
    }

    const Candidates& cand_;
    const std::vector<Relation>& relations_;
    const int* rowSize_;
    const int* colSize_;
    const Relation* rel_ = nullptr;
    int j_ = 0, i_ = 0, H_ = 0, W_ = 0;
};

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
    // start at the first pass).
    TwoModeEvaluation(const Problem& s, std::vector<Relation>& relations)
        : s_(s), n_(s.nr + s.nc), K_(s.kr + s.kc), rowCluster_(s.nr, -1),
          colCluster_(s.nc, -1), listed_(static_cast<std::size_t>(n_), -1),
          relations_(relations), current_(blockRels(), slots()),
          trial_(blockRels(), slots()) {}

    // The neighbourhood's first evaluation: the criterion of the start.
    void evaluateStart(const Evaluated& start, const Clusters&) {
        startPass(start);
        *start.crit = current_.crit;
    }

    void startPass(const Evaluated& working) {
        listClusters(working, K_, n_, listed_);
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
        measure(working, Selection{}, current_);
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
        measure(working, {rows ? changed : none, rows ? none : changed}, trial_);
        *working.crit = trial_.crit;
        tried_ = true;
    }

    void accept(const Trial& t) {
        for (Relation& rel : relations_) rel.accept();
        for (int p = 0; p < t.count; ++p) {
            const int u = t.unit[p];
            if (u < s_.nr) rowCluster_[u] = t.to[p];
            else colCluster_[u - s_.nr] = t.to[p] - s_.kr;
        }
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

    void measure(const Evaluated& working, const Selection& selection, Choice& out) {
        Measure m(s_.candidates, relations_, working.cluSize, working.cluSize + s_.kr);
        evaluateBlocks(s_.candidates, s_.nRel, s_.kr, s_.kc, selection, out.ref(), m);
    }

    const Problem& s_;
    int n_, K_;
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
// SummaryEvaluation::exact; the binary line types need nothing more). The
// embedded network holds these values and zeros, (nr + nc)^2 cells in all:
// the same grid, sums of absolute values and of squares, a largest value
// of at least 0, and for the shortfalls from p those of the zeros added in
// the embedding's order. The sums here are over fewer cells of the same
// values, so exact where those are.
bool summarised(const double* M, int nr, int nc, int nRel, int kr, int kc,
                const Candidates& cand) {
    if (nr < 1 || nc < 1 || kr < 1 || kc < 1 || nRel < 0 || cand.maxCand < 0 ||
        (cand.joint && cand.maxCand < 1) || !codesSummed(nRel, kr, kc, cand))
        return false;
    const int n = nr + nc;
    const Index cells = static_cast<Index>(nr) * nc;
    const std::vector<Needs> needs = needsOf(nRel, kr, kc, cand);
    for (int r = 0; r < nRel; ++r) {
        const double* values = M + r * cells;
        search::families::Grid grid(values, cells);
        if (grid.exponent < 0 || !(grid.magnitude <= search::families::limit)) return false;
        grid.largest = std::max(grid.largest, 0.0);
        const Approach approach = static_cast<Approach>(cand.relApproach[r]);
        Needs summed = needs[r];
        summed.shortfalls.clear();
        if (!Sums::exact(grid, summed, nullptr, n, approach,
                         static_cast<Deviation>(cand.relHomFun[r])))
            return false;
        const std::vector<double>& shortfalls = needs[r].shortfalls;
        if (shortfalls.size() > search::families::maxShortfallCopies) return false;
        for (const double p : shortfalls) {
            const int e = search::families::exponentOf(p, grid.exponent);
            if (e < 0 || grid.inUnits(p, e) > search::families::limit) return false;
            double gaps = 0.0;
            for (Index y = 0; y < n; ++y)
                for (Index x = 0; x < n; ++x) {
                    const bool tie = x < nr && y >= nr;
                    gaps += valued::pos(p - (tie ? values[(y - nr) * nr + x] : 0.0));
                }
            if (!(std::ldexp(gaps, e) <= search::families::limit)) return false;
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
        TwoModeEvaluation evaluation(problem_, sums_->relations);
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
