// What the block families of the summary evaluation share: the grid on
// which sums of a relation's values are exact, what the summaries of a
// relation must hold, the summaries themselves, and the block being
// measured with the reads that several families make.
//
// Each family (sums.h, binary_lines.h, valued_lines.h, homogeneity_lines.h)
// gives, for the candidates it covers, what the summaries must maintain
// (need), whether they give the same bits as cell by cell (exact) and the
// error of a candidate from them (error). The two-mode search measures
// through the same families, with a relation of its own (BlockOf).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "block_errors.h"
#include "block_errors/valued_rules.h"
#include "optimisation/block_sums.h"
#include "optimisation/level_counts.h"
#include "optimisation/maximum_counts.h"
#include "optimisation/summary_evaluation.h"

namespace quorvane::search {
namespace families {

using Index = std::ptrdiff_t;

constexpr double limit = 4503599627370496.0;  // 2^52
constexpr int maxExponent = 32;                // grids down to 2^-32
constexpr std::size_t maxShortfallCopies = 4;  // n x n doubles each

inline bool isInteger(double v) { return std::isfinite(v) && v == std::trunc(v); }

// The smallest e from `from` on (up to maxExponent) with v * 2^e an
// integer: v lies on the grid of the multiples of 2^-e. -1 when there is
// none (v not finite or finer than the finest grid).
inline int exponentOf(double v, int from = 0) {
    if (!std::isfinite(v)) return -1;
    // v * 2^0 is v: integers, the usual values, need no scaling.
    for (int e = from; e <= maxExponent; ++e)
        if (isInteger(e == 0 ? v : std::ldexp(v, e))) return e;
    return -1;
}

// The grid of a relation: every value a multiple of 2^-exponent (-1: no
// grid), and in units of 2^-exponent the sum of the absolute values and the
// sum of the squares; beside them the largest value. The unit sums are sums
// of integers: exact while below 2^53, and at least 2^52 when the exact sum
// is, so that a comparison with 2^52 is sound.
//
// With `zeros`, the values are those of a relation that also holds zeros
// (a two-mode network in the one-mode frame): the same grid and sums, a
// largest value of at least 0, and zero among the levels.
struct Grid {
    int exponent = 0;
    double magnitude = 0.0;
    double squares = 0.0;
    double largest = -std::numeric_limits<double>::infinity();
    double largestAbs = 0.0;

    Grid(const double* M, Index cells, bool zeros = false)
        : M_(M), cells_(cells), zeros_(zeros) {
        for (Index c = 0; c < cells && exponent >= 0; ++c) {
            exponent = exponentOf(M[c], exponent);
            largest = std::max(largest, M[c]);
            largestAbs = std::max(largestAbs, std::fabs(M[c]));
        }
        if (zeros) largest = std::max(largest, 0.0);
        if (exponent < 0) return;
        for (Index c = 0; c < cells; ++c) {
            const double units =
                exponent == 0 ? std::fabs(M[c]) : std::ldexp(std::fabs(M[c]), exponent);
            magnitude += units;
            squares += units * units;
        }
    }
    // The sum of the absolute values (at most 2^52 units: exact).
    double absoluteTotal() const { return std::ldexp(magnitude, -exponent); }
    // x in units of 2^-e, where e (at least exponent) is the grid of x.
    double inUnits(double x, int e) const { return std::ldexp(std::fabs(x), e); }

    // Whether nn terms |v - c| about a centre c on the grid 2^-e (e at
    // least exponent, c at most |p| or the largest |v|), their partial sums
    // and counts times them are exact: the sum of |v| + |c| within 2^52
    // units 2^-e.
    bool absolutesWithin(double p, int e, double nn) const {
        return std::ldexp(magnitude, e - exponent) +
                   nn * (inUnits(p, e) + inUnits(largestAbs, e)) <=
               limit;
    }
    // Whether nn terms (v - p)^2, their partial sums and counts times them
    // are exact: q + 2|p| sum|v| + nn p^2 within 2^52 units of the finer
    // grid of p and the values squared.
    bool squaresAboutWithin(double p, double nn) const {
        const int e = exponentOf(p, exponent);
        if (e < 0) return false;
        const double P = inUnits(p, e);
        const int finer = e - exponent;
        return std::ldexp(squares, 2 * finer) + 2.0 * P * std::ldexp(magnitude, finer) +
                   nn * (P * P) <=
               limit;
    }
    // Whether the distinct values are few enough to be counted per level.
    bool countable() const {
        return cells_ == 0 || !LevelCounts::levels(M_, cells_, zeros_).empty();
    }

private:
    const double* M_;
    Index cells_;
    bool zeros_;
};

// Absolute deviations of at most nn values about 0, a median (on the grid
// of half the values' unit) or centres p on their grids.
inline bool absolutesExact(const Grid& grid, const std::vector<double>& centres, double nn) {
    if (!grid.absolutesWithin(0.0, grid.exponent + 1, nn)) return false;
    for (const double p : centres) {
        const int e = exponentOf(p, grid.exponent + 1);
        if (e < 0 || !grid.absolutesWithin(p, e, nn)) return false;
    }
    return true;
}
// Squares about centres p, and about the larger of p and the mean where
// that is always p.
inline bool squaresExact(const Grid& grid, const std::vector<double>& centres,
                         const std::vector<double>& largerCentres, double nn) {
    for (const double p : centres)
        if (!grid.squaresAboutWithin(p, nn)) return false;
    for (const double p : largerCentres)
        if (!(p >= grid.largest)) return false;
    return true;
}

// Whether the homogeneity line types can be measured from the maxima of

// One candidate as the families see it.
struct Candidate {
    Approach approach;
    DiagMode diagMode;
    BlockType type;
    Summary regFun;
    Centre centre;
    double p;
};

// What the summaries of one relation must hold for its candidates; each
// family sets its part.
struct Needs {
    // Binary line types: counts of non-null lines.
    bool lines = false;
    // Valued and homogeneity line types: the largest value of every line.
    bool maxima = false;
    // Valued complete blocks: their p.
    std::vector<double> shortfalls;
    // Homogeneity null, complete and average blocks: the block sums of the
    // deviation measure (squares or value counts); the centre of a block's
    // own values (ss: the square of a sum); the p of the measures about p
    // and about the larger of p and the own centre, and the latter apart.
    bool deviations = false;
    bool ownCentre = false;
    std::vector<double> centres, largerCentres;
    // Homogeneity functional blocks: the cells' deviations from zero per
    // block.
    bool zeroDeviations = false;
    // The lines of every block counted by the level of their maximum: for
    // valued regular blocks of maxima and the homogeneity line types of
    // maxima, whose centres are as above.
    bool maximumCounts = false;
    bool lineOwnCentre = false;
    std::vector<double> lineCentres, lineLargerCentres;

    static void addOnce(std::vector<double>& list, double p) {
        if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
    }
};

// A matrix derived cell by cell from a relation's values: the shortfalls
// pos(p - v) from the p of complete blocks, the squares or the absolute
// values.
struct CellOf {
    enum Kind { shortfall, square, absolute };
    Kind kind;
    double p = 0.0;

    double operator()(double v) const {
        switch (kind) {
        case shortfall:
            return valued::pos(p - v);
        case square:
            return v * v;
        case absolute:
            return std::fabs(v);
        }
        notACode();
    }
    std::vector<double> of(const double* M, Index cells) const {
        std::vector<double> derived(static_cast<std::size_t>(cells));
        for (Index c = 0; c < cells; ++c) derived[c] = (*this)(M[c]);
        return derived;
    }
    TrialCells of(const TrialCells& values) const {
        TrialCells derived;
        for (int p = 0; p < 2; ++p)
            for (int q = 0; q < 2; ++q) derived.cell[p][q] = (*this)(values.cell[p][q]);
        return derived;
    }
};

}  // namespace families

// The summaries of one relation: the sums of its values and, as needed,
// the sums of its shortfalls from the p of complete blocks, the sums of its
// squares and the maxima of its lines.
class SummaryEvaluation::Relation {
public:
    // Defined beside the families, which decide what to count.
    Relation(const double* M, int n, int k, Approach approach, Deviation homFun,
             const families::Needs& needs);

    void rebuild(const int* cluster) {
        trial_ = Trial{0, {-1, -1}, {-1, -1}, {-1, -1}};
        forEachSums([&](BlockSums& sums) { sums.rebuild(cluster); });
        if (levels_) levels_->rebuild(cluster);
        if (maximumCounts_) maximumCounts_->rebuild(cluster);
    }
    // The cells between the trial's units are read once, from the values.
    void trial(const Trial& t, const int* trialCluster) {
        trial_ = t;
        const TrialCells cells = values_.cellsOf(t);
        values_.trial(t, trialCluster, cells);
        for (std::size_t g = 0; g < shortfalls_.size(); ++g)
            shortfalls_[g].trial(
                t, trialCluster,
                families::CellOf{families::CellOf::shortfall, shortfallP_[g]}.of(cells));
        if (zeroDeviations_) zeroDeviations_->trial(t, trialCluster, zeroDeviation_.of(cells));
        if (levels_) levels_->trial(t);
        if (maximumCounts_) maximumCounts_->trial(t, trialCluster);
    }
    // cluster: the partition with the trial applied.
    void accept(const Trial& t, const int* cluster) {
        forEachSums([&](BlockSums& sums) { sums.accept(t, cluster); });
        if (levels_) levels_->accept(t);
        if (maximumCounts_) maximumCounts_->accept(t, cluster);
    }

    const BlockSums& values() const { return values_; }
    const BlockSums& shortfalls(double p) const {
        return shortfalls_[std::find(shortfallP_.begin(), shortfallP_.end(), p) -
                           shortfallP_.begin()];
    }
    // Of every cell v * v (sums of squares) or |v| (absolute deviations).
    const BlockSums& zeroDeviations() const { return *zeroDeviations_; }
    const LevelCounts& levels() const { return *levels_; }
    // The lines of the blocks counted by the level of their maximum, where
    // they hold the last trial; null otherwise.
    const MaximumCounts* maximumCounts() const {
        return maximumCounts_ && maximumCounts_->ready() ? maximumCounts_.get() : nullptr;
    }
    int rowMaxLevel(families::Index z, int i) const { return levels_->rowMaxLevel(z, i, trial_); }
    int colMaxLevel(families::Index y, int j) const { return levels_->colMaxLevel(y, j, trial_); }

    const Approach approach;
    const Deviation homFun;
    const families::Grid grid;

private:
    template <class Visit>
    void forEachSums(Visit&& visit) {
        visit(values_);
        for (BlockSums& g : shortfalls_) visit(g);
        if (zeroDeviations_) visit(*zeroDeviations_);
    }

    BlockSums values_;
    std::vector<double> shortfallP_;
    std::vector<std::vector<double>> shortfallCells_;  // pos(p - value)
    std::vector<BlockSums> shortfalls_;
    families::CellOf zeroDeviation_;  // v * v or |v|
    std::vector<double> zeroDeviationCells_;
    std::unique_ptr<BlockSums> zeroDeviations_;
    std::unique_ptr<LevelCounts> levels_;
    std::unique_ptr<MaximumCounts> maximumCounts_;
    Trial trial_ = noTrial;
};

namespace families {

using Relation = SummaryEvaluation::Relation;

// Only the evaluations include this: the block stays internal to them, to
// be inlined where it is measured.
namespace {

// The rows of a block as lines: the units of its row cluster, each summed
// or maximised over the block's column cluster.
struct RowLines {
    template <class Rel>
    static double sum(const Rel& rel, Index unit, int, int i) {
        return rel.values().rowSum(unit, i);
    }
    template <class Rel>
    static int maxLevel(const Rel& rel, Index unit, int, int i) {
        return rel.rowMaxLevel(unit, i);
    }
};
struct ColumnLines {
    template <class Rel>
    static double sum(const Rel& rel, Index unit, int j, int) {
        return rel.values().colSum(unit, j);
    }
    template <class Rel>
    static int maxLevel(const Rel& rel, Index unit, int j, int) {
        return rel.colMaxLevel(unit, j);
    }
};

// The ordered sums of regular blocks measured exactly, or replaced by lower
// bounds of them (see SummaryEvaluation::evaluate): one from the rows
// sorted by their summaries, a coarser one in time linear in the lines, or
// for the means of the lines one in constant time from the block total.
enum Bounds { exactSums, sortedBounds, lineBounds, totalBounds };

// The block being measured, with the trial applied: its clusters j (rows)
// and i (columns), their sizes H and W, the relation (a Relation, or one
// with the same reads), and the reads that several families share.
template <class Rel>
class BlockOf {
public:
    BlockOf(const Candidates& cand, const Evaluated& working, int n, Bounds bounding)
        : cand(cand), working(working), n(n), bounding(bounding) {}

    const Candidates& cand;
    const Evaluated& working;
    const int n;
    const Bounds bounding;
    const Rel* rel = nullptr;
    int j = 0, i = 0, H = 0, W = 0;

    Centre centre(Index s) const { return static_cast<Centre>(cand.candUsePreSpecVal[s]); }
    Summary summary(Index s) const { return static_cast<Summary>(cand.candRegFun[s]); }
    double total() const { return rel->values().total(j, i); }
    double diagonal() const { return rel->values().diagonal(j); }
    const int* units(int c) const { return working.parArr + static_cast<Index>(c) * n; }

    template <class Lines>
    double max(Index unit) const {
        return rel->levels().value(Lines::maxLevel(*rel, unit, j, i));
    }
    // The summary regFun of one line of length cells.
    template <class Lines>
    double stat(Index unit, int length, Summary regFun) const {
        switch (regFun) {
        case Summary::max:
            return max<Lines>(unit);
        case Summary::sum:
            return Lines::sum(*rel, unit, j, i);
        case Summary::mean:
            return Lines::sum(*rel, unit, j, i) / static_cast<double>(length);
        }
        notACode();
    }

    // ad, adP, ad0 or adPmin of the values counted per level. Every term is
    // exact (see absolutesExact), so the sum is the same in any
    // order; the median of the sorted values is found from the counts.
    double absoluteAbout(Centre centre, const int* count, double p) const {
        const auto& levels = rel->levels();
        const int V = levels.levelCount();
        double c = centre == Centre::prespec ? p : 0.0;
        if (centre == Centre::own || centre == Centre::larger) {
            long long total = 0;
            for (int l = 0; l < V; ++l) total += count[l];
            if (total == 0) return 0.0;
            const double median = medianOf(count, total);
            c = centre == Centre::larger && p > median ? p : median;
        }
        double sum = 0.0;
        for (int l = 0; l < V; ++l) {
            if (count[l] == 0) continue;
            const double v = levels.value(l);
            sum += static_cast<double>(count[l]) * (v > c ? v - c : c - v);
        }
        return sum;
    }

    // The median of total > 0 values counted per level, as the measures
    // take it from the sorted values.
    double medianOf(const int* count, long long total) const {
        const auto& levels = rel->levels();
        const long long h = total / 2;
        // The sorted value at position at.
        auto sorted = [&](long long at) {
            int l = 0;
            for (long long seen = count[0]; seen <= at; seen += count[++l]) {
            }
            return levels.value(l);
        };
        if (total % 2 == 1) return sorted(h);
        return (sorted(h - 1) + sorted(h)) * 0.5;
    }

    // A bound formed from the block's N = H W non-negative charges in at
    // most H + W + 2 rounded steps, lowered below the ordered sum: that sum
    // is at least their exact sum E times 1 - 2uN, and E at least the
    // bound times 1 - 2u(H + W + 2) (u = 2^-53); 4u(N + H + W + 2) also
    // covers the rounding of the lowering itself.
    double lowered(double bound) const {
        boundedSlots_.push_back(slot_);
        const double steps = static_cast<double>(H) * W + H + W + 2;
        return bound - bound * (4.0 * steps * 0x1p-53);
    }

    // The slots whose error is a lower bound.
    const std::vector<Index>& boundedSlots() const { return boundedSlots_; }

protected:
    mutable Index slot_ = 0;  // of the error being measured
    mutable std::vector<Index> boundedSlots_;
};

using Block = BlockOf<Relation>;

}  // namespace
}  // namespace families
}  // namespace quorvane::search
