// Maintained summaries of the current partition and the block errors formed
// from them. Each block family holds in one file what it needs maintained,
// when that is exact and how it measures a candidate: families/sums.h (null,
// complete and average blocks) and, for the functional, regular, row- and
// column-regular types, families/binary_lines.h, valued_lines.h and
// homogeneity_lines.h. This file dispatches to them.
#include "optimisation/summary_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "optimisation/families/measure.h"

namespace quorvane::search {

namespace {

using families::addNeeds;
using SummaryMeasure =
    families::SummaryMeasureOf<SummaryEvaluation::Relation,
                               std::vector<std::unique_ptr<SummaryEvaluation::Relation>>>;
using families::candidateOf;
using families::withLineFamily;
using families::Grid;
using families::Index;
using families::Needs;
using families::Sums;

// The candidate slots of block-relation q.
template <class Visit>
void forEachSlot(const Candidates& cand, Index q, Visit&& visit) {
    for (Index s = q * cand.maxCand, end = s + cand.nCand[q]; s < end; ++s)
        visit(s);
}

// The needs of every relation.
std::vector<Needs> needsOf(const Problem& problem) {
    const Candidates& cand = problem.candidates;
    const int nRel = problem.network.nRel;
    std::vector<Needs> needs(nRel);
    const Index blockRels = static_cast<Index>(problem.nRowClu) * problem.nColClu * nRel;
    for (Index q = 0; q < blockRels; ++q) {
        const int r = static_cast<int>(q % nRel);
        forEachSlot(cand, q, [&](Index s) { addNeeds(needs[r], candidateOf(cand, r, s)); });
    }
    return needs;
}

}  // namespace

SummaryEvaluation::Relation::Relation(const double* M, int n, int k, Approach approach,
                                      Deviation homFun, const Needs& needs)
    : approach(approach), homFun(homFun), grid(M, static_cast<Index>(n) * n),
      values_(M, n, k, needs.lines), shortfallP_(needs.shortfalls),
      zeroDeviation_{homFun == Deviation::ss ? families::CellOf::square
                                              : families::CellOf::absolute} {
    const Index cells = static_cast<Index>(n) * n;
    shortfallCells_.reserve(shortfallP_.size());
    shortfalls_.reserve(shortfallP_.size());
    for (const double p : shortfallP_) {
        const families::CellOf shortfall{families::CellOf::shortfall, p};
        shortfallCells_.push_back(shortfall.of(M, cells));
        shortfalls_.emplace_back(shortfallCells_.back().data(), n, k, false);
    }
    // Under sums of squares the deviations from zero are the squares.
    const bool blockLevels = needs.deviations && homFun == Deviation::ad;
    if ((needs.deviations && homFun == Deviation::ss) || needs.zeroDeviations) {
        zeroDeviationCells_ = zeroDeviation_.of(M, cells);
        zeroDeviations_ = std::make_unique<BlockSums>(zeroDeviationCells_.data(),
                                                      n, k, false);
    }
    if (needs.maxima || blockLevels)
        levels_ = std::make_unique<LevelCounts>(M, n, k, blockLevels);
    if (needs.maximumCounts && withLineFamily(approach, [&](auto family) {
            return family.countsExact(grid, needs, homFun, n);
        }))
        maximumCounts_ = std::make_unique<MaximumCounts>(*levels_, n, k);
}

namespace {

}  // namespace

// The summaries give the same bits as the cell-by-cell functions where
// the values of each relation lie on one grid, all multiples of one 2^-e
// (integers: e = 0; halves and quarters: e = 1 or 2), and their absolute
// values add up to at most 2^52 units 2^-e. Then every sum of cells, formed
// in any order and by any additions and subtractions, is an integer number
// of units below 2^53, which a double holds exactly: block totals, line
// sums, diagonal sums, line maxima and the signs of the line sums are the
// numbers the cell-by-cell functions compute, and every error is formed
// from them with the same operations, line by line in the same order where
// its terms need not lie on the grid. What each family needs beyond that is
// argued and checked in its file (exact()).
//
// Everything else (values or p off a grid or beyond the bounds, ssPmin with
// a smaller p, a starting partition that lists a unit twice or outside the
// network, codes outside their tables) is evaluated cell by cell.

bool SummaryEvaluation::startExact(const Problem& problem) {
    return startListsUnitsOnce(problem);
}

bool SummaryEvaluation::valuesExact(const Problem& problem) {
    const Network& net = problem.network;
    const Candidates& cand = problem.candidates;
    const int n = net.nr, k = problem.nRowClu;
    if (net.nc != n || problem.nColClu != k || k < 1 || n < 0 || net.nRel < 0)
        return false;

    for (int r = 0; r < net.nRel; ++r) {
        if (!isCode<Approach>(cand.relApproach[r]) || !isCode<Deviation>(cand.relHomFun[r]) ||
            !isCode<DiagMode>(cand.relDiag[r]))
            return false;
    }
    const Index blockRels = static_cast<Index>(k) * k * net.nRel;
    for (Index q = 0; q < blockRels; ++q) {
        bool known = true;
        forEachSlot(cand, q, [&](Index s) {
            known = known && isCode<BlockType>(cand.candType[s]) &&
                    isCode<Summary>(cand.candRegFun[s]) &&
                    isCode<Centre>(cand.candUsePreSpecVal[s]);
        });
        if (!known) return false;
    }

    const std::vector<Needs> needs = needsOf(problem);
    const Index cells = static_cast<Index>(n) * n;
    for (int r = 0; r < net.nRel; ++r) {
        const double* M = net.M + r * cells;
        const Needs& need = needs[r];
        const Grid grid(M, cells);
        if (grid.exponent < 0 || !(grid.magnitude <= families::limit)) return false;
        const Approach approach = static_cast<Approach>(cand.relApproach[r]);
        const Deviation homFun = static_cast<Deviation>(cand.relHomFun[r]);
        if (!Sums::exact(grid, need, M, n, approach, homFun)) return false;
        if (!withLineFamily(approach, [&](auto family) {
                return family.exact(grid, need, M, n, homFun);
            }))
            return false;
    }
    return true;
}

SummaryEvaluation::SummaryEvaluation(const Problem& problem)
    : problem_(problem), n_(problem.network.nr), k_(problem.nRowClu),
      cluster_(n_, -1), trialCluster_(n_, -1), listed_(n_, -1) {
    const Network& net = problem.network;
    // Bounds pass through the choice of one candidate per block-relation
    // and through weights of at least 0; a joint choice adds the errors of
    // the relations before it chooses.
    const Candidates& cand = problem.candidates;
    bounds_ = !cand.joint;
    const Index slots = static_cast<Index>(k_) * k_ * net.nRel * cand.maxCand;
    for (Index s = 0; s < slots; ++s)
        bounds_ = bounds_ && cand.candWeight[s] >= 0 && std::isfinite(cand.candWeight[s]);
    const std::vector<Needs> needs = needsOf(problem);
    const Index cells = static_cast<Index>(n_) * n_;
    for (int r = 0; r < net.nRel; ++r) {
        relations_.push_back(std::make_unique<Relation>(
            net.M + r * cells, n_, k_, static_cast<Approach>(cand.relApproach[r]),
            static_cast<Deviation>(cand.relHomFun[r]), needs[r]));
    }
}

SummaryEvaluation::~SummaryEvaluation() = default;

void SummaryEvaluation::evaluateStart(const Evaluated& start, const Clusters& cols) {
    const Candidates& cand = problem_.candidates;
    if (!problem_.startColumnsAreRows) {
        built_ = false;
        evaluateCriterion(problem_.network, cand, problem_.rows(start.cluSize, start.parArr),
                          cols, Selection{},
                          {start.bestType, start.bestErr, start.candErr, start.crit});
        return;
    }
    // The summaries give every block's error with the bits of the
    // cell-by-cell functions (see exact), as they do for every trial.
    reset(start);
    SummaryMeasure measure(cand, relations_, start, n_, families::exactSums);
    evaluateBlocks(cand, problem_.network.nRel, k_, k_, Selection{},
                   {start.bestType, start.bestErr, start.candErr, start.crit}, measure);
}

void SummaryEvaluation::reset(const Evaluated& partition) {
    listClusters(partition, k_, n_, cluster_);
    trialCluster_ = cluster_;
    for (auto& relation : relations_) relation->rebuild(cluster_.data());
    built_ = true;
}

void SummaryEvaluation::startPass(const Evaluated& working) {
    listClusters(working, k_, n_, listed_);
    passValue_ = *working.crit;
    if (built_ && listed_ == cluster_) return;
    reset(working);
}

void SummaryEvaluation::evaluate(const Evaluated& working, const Trial& trial) {
    for (int p = 0; p < trial.count; ++p)
        trialCluster_[trial.unit[p]] = trial.to[p];
    for (auto& relation : relations_) relation->trial(trial, trialCluster_.data());
    for (int p = 0; p < trial.count; ++p)
        trialCluster_[trial.unit[p]] = trial.from[p];

    // Only the blocks in the rows and columns of the trial's two clusters
    // change. Where the stored errors of the others are the current
    // partition's (see restoresAfterUndo), they are the same numbers
    // measured again; otherwise, like the cell-by-cell evaluation, every
    // block is measured.
    const int changed[2] = {trial.from[0], trial.to[0]};
    Selection selection;
    if (restoresAfterUndo()) selection = {changed, changed};
    const Candidates& cand = problem_.candidates;
    // The slots whose error is a lower bound (none when exact).
    const auto measureBlocks = [&](families::Bounds bounding) {
        SummaryMeasure measure(cand, relations_, working, n_, bounding);
        evaluateBlocks(cand, problem_.network.nRel, k_, k_, selection,
                       {working.bestType, working.bestErr, working.candErr,
                        working.crit},
                       measure);
        return measure.boundedSlots();
    };
    // Regular blocks whose charges are not exact must be summed cell by
    // cell in order. A trial is first measured with lower bounds of those
    // sums: every step from a block error to the criterion (times a weight
    // of at least 0, the smallest per block-relation, the rounded sum over
    // blocks) is monotone, so the bounded criterion is at most the exact
    // one. When it exceeds the value the pass started from, the trial is
    // neither better than the current or best partition nor tied with it,
    // both searches reject it, and nothing of its evaluation is ever read
    // (the arrays are restored or measured afresh before the next use):
    // the bounded value stands in for it. When every bound exceeds the
    // smallest error of its block-relation, the exact error does too and
    // the criterion is exact; a tie is then only counted by optPar, which
    // never keeps it. The coarse bounds are tried first, then the sorted
    // ones; otherwise the trial is measured exactly.
    if (bounds_) {
        for (const auto bounding : {families::totalBounds, families::lineBounds, families::sortedBounds}) {
            const std::vector<Index> bounded = measureBlocks(bounding);
            if (bounded.empty() || *working.crit > passValue_) return;
            const bool exactValue =
                std::all_of(bounded.begin(), bounded.end(), [&](Index s) {
                    return working.candErr[s] > working.bestErr[s / cand.maxCand];
                });
            if (exactValue && !problem_.tiesKept && *working.crit == passValue_) return;
        }
    }
    measureBlocks(families::exactSums);
}

void SummaryEvaluation::accept(const Trial& trial) {
    for (int p = 0; p < trial.count; ++p) {
        cluster_[trial.unit[p]] = trial.to[p];
        trialCluster_[trial.unit[p]] = trial.to[p];
    }
    for (auto& relation : relations_) relation->accept(trial, cluster_.data());
}

}  // namespace quorvane::search
