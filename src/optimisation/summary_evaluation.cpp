// Maintained summaries of the current partition and the block errors formed
// from them.
#include "optimisation/summary_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "block_errors.h"
#include "block_errors/binary_rules.h"
#include "block_errors/homogeneity_rules.h"
#include "block_errors/valued_rules.h"
#include "optimisation/block_sums.h"
#include "optimisation/level_counts.h"
#include "optimisation/maximum_counts.h"
#include "scratch.h"

namespace quorvane::search {

namespace {

using Index = std::ptrdiff_t;

// The candidate slots of block-relation q.
template <class Visit>
void forEachSlot(const Candidates& cand, Index q, Visit&& visit) {
    for (Index s = q * cand.maxCand, end = s + cand.nCand[q]; s < end; ++s)
        visit(s);
}

constexpr double limit = 4503599627370496.0;  // 2^52
constexpr int maxExponent = 32;                // grids down to 2^-32
constexpr std::size_t maxShortfallCopies = 4;  // n x n doubles each

bool isInteger(double v) { return std::isfinite(v) && v == std::trunc(v); }

// The smallest e from `from` on (up to maxExponent) with v * 2^e an
// integer: v lies on the grid of the multiples of 2^-e. -1 when there is
// none (v not finite or finer than the finest grid).
int exponentOf(double v, int from = 0) {
    if (!std::isfinite(v)) return -1;
    for (int e = from; e <= maxExponent; ++e)
        if (isInteger(std::ldexp(v, e))) return e;
    return -1;
}

// The grid of a relation: every value a multiple of 2^-exponent (-1: no
// grid), and in units of 2^-exponent the sum of the absolute values and the
// sum of the squares; beside them the largest value. The unit sums are sums
// of integers: exact while below 2^53, and at least 2^52 when the exact sum
// is, so that a comparison with 2^52 is sound.
struct Grid {
    int exponent = 0;
    double magnitude = 0.0;
    double squares = 0.0;
    double largest = -std::numeric_limits<double>::infinity();
    double largestAbs = 0.0;

    Grid(const double* M, Index cells) {
        for (Index c = 0; c < cells && exponent >= 0; ++c) {
            exponent = exponentOf(M[c], exponent);
            largest = std::max(largest, M[c]);
            largestAbs = std::max(largestAbs, std::fabs(M[c]));
        }
        if (exponent < 0) return;
        for (Index c = 0; c < cells; ++c) {
            const double units = std::ldexp(std::fabs(M[c]), exponent);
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
};

// The types measured from the summaries of their lines (rows or columns).
bool measuredByLines(BlockType type) {
    switch (type) {
    case BlockType::nul:
    case BlockType::com:
    case BlockType::avg:
    case BlockType::dnc:
        return false;
    case BlockType::cfn:
    case BlockType::rfn:
    case BlockType::reg:
    case BlockType::cre:
    case BlockType::rre:
        return true;
    }
    notACode();
}

// What the summaries of one relation must hold for its candidates.
struct Needs {
    bool lines = false;              // binary: counts of non-null lines
    bool maxima = false;             // valued: largest value of every line
    std::vector<double> shortfalls;  // valued: the p of complete blocks
    // Homogeneity, null, complete and average blocks: the block sums of
    // the deviation measure (squares or value counts); the centre of a
    // block's own values (ss: the square of a sum); the p of the measures
    // about p and about the larger of p and the own centre, and the latter
    // apart. Functional blocks: the cells' deviations from zero per block
    // (and the maxima of the lines, as under the valued approach).
    bool deviations = false;
    bool ownCentre = false;
    std::vector<double> centres, largerCentres;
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

    void add(Approach approach, DiagMode diagMode, BlockType type, Summary regFun,
             Centre centre, double p) {
        if (type == BlockType::dnc) return;
        const bool lineType = measuredByLines(type);
        const bool functional = type == BlockType::cfn || type == BlockType::rfn;
        switch (approach) {
        case Approach::hom:
            if (lineType) {
                zeroDeviations = zeroDeviations || functional;
                if (!functional && regFun != Summary::max) return;
                maxima = maximumCounts = true;
                // Functional types also measure their maxima from zero.
                if (centre == Centre::own) lineOwnCentre = true;
                else if (centre != Centre::zero) addOnce(lineCentres, p);
                if (centre == Centre::larger) addOnce(lineLargerCentres, p);
                return;
            }
            deviations = true;
            // A diagonal apart is measured about its own mean.
            if (diagMode == DiagMode::diag) ownCentre = true;
            if (type == BlockType::nul || centre == Centre::zero) return;
            if (centre == Centre::own) ownCentre = true;
            else addOnce(centres, p);
            if (centre == Centre::larger) addOnce(largerCentres, p);
            return;
        case Approach::bin:
            lines = lines || lineType;
            return;
        case Approach::val:
            if (functional || (lineType && regFun == Summary::max)) {
                maxima = true;
                maximumCounts = maximumCounts || (type == BlockType::reg && regFun == Summary::max);
            } else if (type == BlockType::com) {
                addOnce(shortfalls, p);
            }
            return;
        }
        notACode();
    }
};

// The needs of every relation.
std::vector<Needs> needsOf(const Problem& problem) {
    const Candidates& cand = problem.candidates;
    const int nRel = problem.network.nRel;
    std::vector<Needs> needs(nRel);
    const Index blockRels = static_cast<Index>(problem.nRowClu) * problem.nColClu * nRel;
    for (Index q = 0; q < blockRels; ++q) {
        const int r = static_cast<int>(q % nRel);
        forEachSlot(cand, q, [&](Index s) {
            needs[r].add(static_cast<Approach>(cand.relApproach[r]),
                         static_cast<DiagMode>(cand.relDiag[r]),
                         static_cast<BlockType>(cand.candType[s]),
                         static_cast<Summary>(cand.candRegFun[s]),
                         static_cast<Centre>(cand.candUsePreSpecVal[s]), cand.candPreSpecVal[s]);
        });
    }
    return needs;
}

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

// Absolute deviations of at most nn values about 0, a median (on the grid
// of half the values' unit) or centres p on their grids.
bool absolutesExact(const Grid& grid, const std::vector<double>& centres, double nn) {
    if (!grid.absolutesWithin(0.0, grid.exponent + 1, nn)) return false;
    for (const double p : centres) {
        const int e = exponentOf(p, grid.exponent + 1);
        if (e < 0 || !grid.absolutesWithin(p, e, nn)) return false;
    }
    return true;
}
// Squares about centres p, and about the larger of p and the mean where
// that is always p.
bool squaresExact(const Grid& grid, const std::vector<double>& centres,
                  const std::vector<double>& largerCentres, double nn) {
    for (const double p : centres)
        if (!grid.squaresAboutWithin(p, nn)) return false;
    for (const double p : largerCentres)
        if (!(p >= grid.largest)) return false;
    return true;
}

// Whether the homogeneity line types can be measured from the maxima of
// the lines counted per level. Every maximum is one of its line's cells, so
// the sums over the maxima of a block's lines (of |v|, of v * v) are at most
// those over all cells, and the bounds that make the measures of blocks
// exact make these exact: in any order, and as counts times terms. The
// valued line types need nothing here (see SummaryMeasure::regular).
bool maximumCountsExact(const Grid& grid, const Needs& need, Approach approach,
                        Deviation homFun, int n) {
    if (approach != Approach::hom) return true;
    const double nn = static_cast<double>(n) * n;
    if (homFun == Deviation::ad) return absolutesExact(grid, need.lineCentres, nn);
    if (!(grid.squares <= limit)) return false;
    if (need.lineOwnCentre && !(grid.magnitude * grid.magnitude <= limit)) return false;
    return squaresExact(grid, need.lineCentres, need.lineLargerCentres, nn);
}

}  // namespace

// The summaries of one relation: the sums of its values and, as needed,
// the sums of its shortfalls from the p of complete blocks, the sums of its
// squares and the maxima of its lines.
class SummaryEvaluation::Relation {
public:
    Relation(const double* M, int n, int k, Approach approach, Deviation homFun,
             const Needs& needs)
        : approach(approach), homFun(homFun), grid(M, static_cast<Index>(n) * n),
          values_(M, n, k, needs.lines), shortfallP_(needs.shortfalls),
          zeroDeviation_{homFun == Deviation::ss ? CellOf::square : CellOf::absolute} {
        const Index cells = static_cast<Index>(n) * n;
        shortfallCells_.reserve(shortfallP_.size());
        shortfalls_.reserve(shortfallP_.size());
        for (const double p : shortfallP_) {
            shortfallCells_.push_back(CellOf{CellOf::shortfall, p}.of(M, cells));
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
        if (needs.maximumCounts && maximumCountsExact(grid, needs, approach, homFun, n))
            maximumCounts_ = std::make_unique<MaximumCounts>(*levels_, n, k);
    }

    void rebuild(const int* cluster) {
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
            shortfalls_[g].trial(t, trialCluster,
                                 CellOf{CellOf::shortfall, shortfallP_[g]}.of(cells));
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
    int rowMaxLevel(Index z, int i) const { return levels_->rowMaxLevel(z, i, trial_); }
    int colMaxLevel(Index y, int j) const { return levels_->colMaxLevel(y, j, trial_); }

    const Approach approach;
    const Deviation homFun;
    const Grid grid;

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
    CellOf zeroDeviation_;  // v * v or |v|
    std::vector<double> zeroDeviationCells_;
    std::unique_ptr<BlockSums> zeroDeviations_;
    std::unique_ptr<LevelCounts> levels_;
    std::unique_ptr<MaximumCounts> maximumCounts_;
    Trial trial_{0, {-1, -1}, {-1, -1}, {-1, -1}};
};

namespace {

using Relation = SummaryEvaluation::Relation;

// The rows of a block as lines: the units of its row cluster, each summed
// or maximised over the block's column cluster.
struct RowLines {
    static double sum(const Relation& rel, Index unit, int, int i) {
        return rel.values().rowSum(unit, i);
    }
    static int maxLevel(const Relation& rel, Index unit, int, int i) {
        return rel.rowMaxLevel(unit, i);
    }
};
struct ColumnLines {
    static double sum(const Relation& rel, Index unit, int j, int) {
        return rel.values().colSum(unit, j);
    }
    static int maxLevel(const Relation& rel, Index unit, int j, int) {
        return rel.colMaxLevel(unit, j);
    }
};

// The candidates of a block measured from the summaries of its relation,
// with the trial applied, by the formulas and in the orders of the
// cell-by-cell functions.
class SummaryMeasure {
public:
    using Relations = std::vector<std::unique_ptr<Relation>>;
    // The ordered sums of regular blocks measured exactly, or replaced by
    // lower bounds of them (see SummaryEvaluation::evaluate): one from the
    // rows sorted by their summaries, a coarser one in time linear in the
    // lines, or for the means of the lines one in constant time from the
    // block total.
    enum Bounds { exactSums, sortedBounds, lineBounds, totalBounds };
    SummaryMeasure(const Candidates& cand, const Relations& relations,
                   const Evaluated& working, int n, Bounds bounding)
        : cand_(cand), relations_(relations), working_(working), n_(n),
          bounding_(bounding) {}

    // The slots whose error is a lower bound.
    const std::vector<Index>& boundedSlots() const { return boundedSlots_; }

    void block(int j, int i) {
        j_ = j;
        i_ = i;
        H_ = working_.cluSize[j];
        W_ = working_.cluSize[i];
    }
    void relation(int r) {
        rel_ = relations_[r].get();
        squaresRead_ = false;
    }

    // Sums of squares of null, complete and average blocks, the most
    // frequent and the cheapest measures, are formed here; the others are
    // called, which keeps this path short.
    double operator()(int, Index s, DiagMode mode) const {
        const BlockType type = static_cast<BlockType>(cand_.candType[s]);
        if (type == BlockType::dnc) return 0.0;
        slot_ = s;
        if (rel_->approach == Approach::hom && rel_->homFun == Deviation::ss &&
            (type == BlockType::nul || type == BlockType::com || type == BlockType::avg))
            return squaresError(type, centre(s), cand_.candPreSpecVal[s], mode);
        return otherError(type, s, mode);
    }

private:
    Centre centre(Index s) const { return static_cast<Centre>(cand_.candUsePreSpecVal[s]); }
    Summary summary(Index s) const { return static_cast<Summary>(cand_.candRegFun[s]); }

    // Every measure, kept out of the frame's loop; the most frequent ones
    // are also formed above.
    [[gnu::noinline]] double otherError(BlockType type, Index s, DiagMode mode) const {
        switch (rel_->approach) {
        case Approach::hom:
            return homogeneityError(type, s, mode);
        case Approach::bin:
            return binaryError(type, s, mode);
        case Approach::val:
            return valuedError(type, s, mode);
        }
        notACode();
    }

    double homogeneityError(BlockType type, Index s, DiagMode mode) const {
        const double p = cand_.candPreSpecVal[s];
        switch (type) {
        case BlockType::nul:
        case BlockType::com:
        case BlockType::avg:
            if (rel_->homFun == Deviation::ss) return squaresError(type, centre(s), p, mode);
            return absoluteError(type, centre(s), p, mode);
        case BlockType::cfn:
        case BlockType::rfn:
        case BlockType::reg:
        case BlockType::cre:
        case BlockType::rre:
            return homogeneityLines(type, summary(s), centre(s), p);
        case BlockType::dnc:
            return 0.0;
        }
        notACode();
    }

    double total() const { return rel_->values().total(j_, i_); }
    double diagonal() const { return rel_->values().diagonal(j_); }
    const int* units(int c) const {
        return working_.parArr + static_cast<Index>(c) * n_;
    }

    double binaryError(BlockType type, Index s, DiagMode mode) const {
        const BlockSums& v = rel_->values();
        const int H = H_, W = W_;
        const double S = total();
        switch (type) {
        case BlockType::nul:
        case BlockType::com: {
            const bool nul = type == BlockType::nul;
            if (mode == DiagMode::plain) return nul ? binary::nul(S) : binary::com(H, W, S);
            if (H == 1) return 0.0;
            const binary::DiagonalSums d{H, diagonal(), S - diagonal()};
            if (mode == DiagMode::diag) return nul ? d.nul() : d.com();
            return nul ? d.nulIgnore() : d.comIgnore();
        }
        case BlockType::cfn:
            return binary::lineFunctional(H, W, v.nonNullCols(j_, i_), S);
        case BlockType::rfn:
            return binary::lineFunctional(W, H, v.nonNullRows(j_, i_), S);
        case BlockType::reg:
            return binary::regular(H, W, v.nonNullRows(j_, i_), v.nonNullCols(j_, i_));
        case BlockType::cre:
            return binary::lineRegular(H, W, v.nonNullCols(j_, i_));
        case BlockType::rre:
            return binary::lineRegular(W, H, v.nonNullRows(j_, i_));
        case BlockType::avg:  // the valued average
            return average(cand_.candPreSpecVal[s], mode);
        case BlockType::dnc:
            return 0.0;
        }
        notACode();
    }

    // The sums of squares of a block of the null, complete or average type
    // (average is complete here), from its sum s, the sum q of its squares
    // and its cell count, as the cell-by-cell functions measure it: the
    // cells about zero (null) or about the candidate's centre; on a diagonal
    // block in the diagonal modes only the off-diagonal cells, plus under
    // diag the diagonal about its own mean.
    double squaresError(BlockType type, Centre centre, double p, DiagMode mode) const {
        if (mode != DiagMode::plain && H_ == 1) return 0.0;
        const Squares& b = blockSquares(mode);
        const double off =
            type == BlockType::nul ? b.q : squaresAbout(centre, b.s, b.q, b.count, p);
        return mode == DiagMode::diag ? off + b.diagonal : off;
    }

    // The sums of the cells and of their squares that the null, complete
    // and average candidates of a block-relation measure, read once for
    // all of them: without the diagonal in the diagonal modes, and the
    // diagonal's own measure under diag.
    struct Squares {
        double s, q;
        int count;
        double diagonal;
    };
    const Squares& blockSquares(DiagMode mode) const {
        if (squaresRead_) return squares_;
        const BlockSums& v = rel_->values();
        const BlockSums& squares = rel_->zeroDeviations();
        Squares& b = squares_;
        b.s = v.total(j_, i_);
        b.q = squares.total(j_, i_);
        b.count = H_ * W_;
        if (mode != DiagMode::plain) {
            b.s -= v.diagonal(j_);
            b.q -= squares.diagonal(j_);
            b.count = (W_ - 1) * H_;
        }
        if (mode == DiagMode::diag)
            b.diagonal = homogeneity::squaresAboutMean(v.diagonal(j_), squares.diagonal(j_), H_);
        squaresRead_ = true;
        return b;
    }

    // ss, ssP, ss0 or ssPmin of count values with sum s and sum of squares
    // q. About p, the sum of (v - p)^2 is q - 2ps + count p^2, which exact
    // arithmetic gives (see SummaryEvaluation::exact); ssPmin is only used
    // where its centre is always p.
    static double squaresAbout(Centre centre, double s, double q, int count,
                               double p) {
        switch (centre) {
        case Centre::own:
            return homogeneity::squaresAboutMean(s, q, count);
        case Centre::zero:
            return q;
        case Centre::prespec:
        case Centre::larger:
            return (q - 2.0 * p * s) + static_cast<double>(count) * (p * p);
        }
        notACode();
    }

    // The regular and functional types: the cell-by-cell functions' own
    // deviation measures applied to the summaries of the lines, which the
    // maintained summaries give as the same numbers in the same order.
    double homogeneityLines(BlockType type, Summary regFun, Centre centre, double p) const {
        const bool functional = type == BlockType::rfn || type == BlockType::cfn;
        if ((functional || regFun == Summary::max) && H_ > 0 && W_ > 0) {
            if (const MaximumCounts* counts = rel_->maximumCounts())
                return homogeneityLevels(*counts, type, centre, p);
        }
        const DeviationFn selected = deviationOf(rel_->homFun, centre);
        const int H = H_, W = W_;
        const int* rows = units(j_);
        const int* cols = units(i_);
        double* rowStat = ScratchScope::doubles(ScratchScope::rowSummaries, H);
        double* colStat = ScratchScope::doubles(ScratchScope::columnSummaries, W);
        switch (type) {
        case BlockType::rre:
            for (int a = 0; a < H; ++a) rowStat[a] = stat<RowLines>(rows[a], W, regFun);
            return static_cast<double>(W) * selected(rowStat, H, p);
        case BlockType::cre:
            for (int b = 0; b < W; ++b) colStat[b] = stat<ColumnLines>(cols[b], H, regFun);
            return static_cast<double>(H) * selected(colStat, W, p);
        case BlockType::reg: {
            for (int a = 0; a < H; ++a) rowStat[a] = stat<RowLines>(rows[a], W, regFun);
            for (int b = 0; b < W; ++b) colStat[b] = stat<ColumnLines>(cols[b], H, regFun);
            const double byRows = static_cast<double>(W) * selected(rowStat, H, p);
            const double byCols = static_cast<double>(H) * selected(colStat, W, p);
            return byRows > byCols ? byRows : byCols;
        }
        case BlockType::rfn:
            for (int a = 0; a < H; ++a) rowStat[a] = max<RowLines>(rows[a]);
            return functionalSpread(selected, rowStat, H, W, p);
        case BlockType::cfn:
            for (int b = 0; b < W; ++b) colStat[b] = max<ColumnLines>(cols[b]);
            return functionalSpread(selected, colStat, W, H, p);
        case BlockType::nul:  // not types of lines
        case BlockType::com:
        case BlockType::avg:
        case BlockType::dnc:
            break;
        }
        notACode();
    }

    // homogeneityLines from the lines of the block counted by the level of
    // their maximum: the same measures of the same values, exact in any
    // order (see maximumCountsExact).
    double homogeneityLevels(const MaximumCounts& counts, BlockType type, Centre centre,
                             double p) const {
        const double H = H_, W = W_;
        const int* rows = counts.rowCounts(j_, i_);
        const int* cols = counts.colCounts(j_, i_);
        switch (type) {
        case BlockType::rre:
            return W * deviationOfLevels(centre, rows, H_, p);
        case BlockType::cre:
            return H * deviationOfLevels(centre, cols, W_, p);
        case BlockType::reg: {
            const double byRows = W * deviationOfLevels(centre, rows, H_, p);
            const double byCols = H * deviationOfLevels(centre, cols, W_, p);
            return byRows > byCols ? byRows : byCols;
        }
        case BlockType::rfn:
            return W * deviationOfLevels(centre, rows, H_, p) +
                   (rel_->zeroDeviations().total(j_, i_) -
                    deviationOfLevels(Centre::zero, rows, H_, 0.0));
        case BlockType::cfn:
            return H * deviationOfLevels(centre, cols, W_, p) +
                   (rel_->zeroDeviations().total(j_, i_) -
                    deviationOfLevels(Centre::zero, cols, W_, 0.0));
        case BlockType::nul:  // not types of lines
        case BlockType::com:
        case BlockType::avg:
        case BlockType::dnc:
            break;
        }
        notACode();
    }

    // The deviation measure of count > 0 values counted per level, about
    // the centre of the candidate.
    double deviationOfLevels(Centre centre, const int* count, int total, double p) const {
        if (rel_->homFun == Deviation::ad) return absoluteAbout(centre, count, p);
        const LevelCounts& levels = rel_->levels();
        double s = 0.0, q = 0.0, about = 0.0;
        for (int l = 0; l < levels.levelCount(); ++l) {
            if (count[l] == 0) continue;
            const double v = levels.value(l), c = count[l], d = v - p;
            s += c * v;
            q += c * (v * v);
            about += c * (d * d);
        }
        switch (centre) {
        case Centre::own:
            return homogeneity::squaresAboutMean(s, q, total);
        case Centre::zero:
            return q;
        case Centre::prespec:  // and larger, always p (see squaresExact)
        case Centre::larger:
            return about;
        }
        notACode();
    }

    // The spread of count line maxima, each standing for length cells, plus
    // the deviation from zero of the cells other than the maxima; the
    // maxima reach the second measure as the first left them.
    double functionalSpread(DeviationFn selected, double* maxima, int count,
                            int length, double p) const {
        const DeviationFn zeroDev = deviationOf(rel_->homFun, Centre::zero);
        const double spread = selected(maxima, count, p);
        const double cellsFromZero = rel_->zeroDeviations().total(j_, i_);
        const double maximaFromZero = zeroDev(maxima, count, 0.0);
        return static_cast<double>(length) * spread + (cellsFromZero - maximaFromZero);
    }

    // The absolute deviations of a block of the null, complete or average
    // type from the counts of its values, as squaresError measures the
    // squares.
    double absoluteError(BlockType type, Centre centre, double p, DiagMode mode) const {
        const LevelCounts& levels = rel_->levels();
        const int V = levels.levelCount();
        const int* block = levels.blockCounts(j_, i_);
        if (mode != DiagMode::plain && H_ == 1) return 0.0;
        int off[LevelCounts::maxLevels];
        std::copy_n(block, V, off);
        if (mode != DiagMode::plain) {
            const int* diagonal = levels.diagonalCounts(j_);
            for (int l = 0; l < V; ++l) off[l] -= diagonal[l];
        }
        const double error =
            absoluteAbout(type == BlockType::nul ? Centre::zero : centre, off, p);
        if (mode != DiagMode::diag) return error;
        return error + absoluteAbout(Centre::own, levels.diagonalCounts(j_), 0.0);
    }

    // ad, adP, ad0 or adPmin of the values counted per level. Every term is
    // exact (see SummaryEvaluation::exact), so the sum is the same in any
    // order; the median of the sorted values is found from the counts.
    double absoluteAbout(Centre centre, const int* count, double p) const {
        const LevelCounts& levels = rel_->levels();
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
        const LevelCounts& levels = rel_->levels();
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

    // Also the average type of the binary approach.
    double average(double p, DiagMode mode) const {
        using valued::Average;
        const int H = H_, W = W_;
        const double S = total();
        if (mode == DiagMode::plain) return Average::error(S, H, W, p);
        if (H == 1) return 0.0;
        const double off = Average::error(S - diagonal(), H - 1, W, p);
        if (mode == DiagMode::diag) return Average::diagonal(diagonal(), 0.0, H, p) + off;
        return off;
    }

    double valuedError(BlockType type, Index s, DiagMode mode) const {
        using valued::Null;
        const Summary regFun = summary(s);
        const double p = cand_.candPreSpecVal[s];
        const int H = H_, W = W_;
        switch (type) {
        case BlockType::nul: {
            const double S = total();
            if (mode == DiagMode::plain) return Null::error(S, H, W, p);
            const double off = S - diagonal();
            if (mode == DiagMode::diag)
                return Null::diagonal(diagonal(), diagonalGap(p), H, p) + off;
            return off;
        }
        case BlockType::com: {
            const BlockSums& g = rel_->shortfalls(p);
            const double gaps = g.total(j_, i_);
            if (mode == DiagMode::plain) return gaps;
            const double off = gaps - g.diagonal(j_);
            if (mode == DiagMode::diag)
                return Null::diagonal(diagonal(), diagonalGap(p), H, p) + off;
            return off;
        }
        case BlockType::cre:
            if (regFun == Summary::mean && bounding_ == totalBounds) return totalBound(p);
            return regularLines<ColumnLines>(units(i_), W, H, regFun, p);
        case BlockType::rre:
            if (regFun == Summary::mean && bounding_ == totalBounds) return totalBound(p);
            return regularLines<RowLines>(units(j_), H, W, regFun, p);
        case BlockType::cfn:
            return functionalLines<ColumnLines>(units(i_), W, H, p);
        case BlockType::rfn:
            return functionalLines<RowLines>(units(j_), H, W, p);
        case BlockType::reg:
            return regular(regFun, p);
        case BlockType::avg:
            return average(p, mode);
        case BlockType::dnc:
            return 0.0;
        }
        notACode();
    }

    // The diagonal's shortfalls from p, in the diagonal's order.
    double diagonalGap(double p) const {
        const BlockSums& v = rel_->values();
        const int* list = units(j_);
        double gap = 0.0;
        for (int a = 0; a < H_; ++a) gap += valued::pos(p - v.m(list[a], list[a]));
        return gap;
    }

    template <class Lines>
    double max(Index unit) const {
        return rel_->levels().value(Lines::maxLevel(*rel_, unit, j_, i_));
    }

    // The summary regFun of one line of length cells.
    template <class Lines>
    double stat(Index unit, int length, Summary regFun) const {
        switch (regFun) {
        case Summary::max:
            return max<Lines>(unit);
        case Summary::sum:
            return Lines::sum(*rel_, unit, j_, i_);
        case Summary::mean:
            return Lines::sum(*rel_, unit, j_, i_) / static_cast<double>(length);
        }
        notACode();
    }

    // Every line of count lines (units list) must reach p with its summary.
    template <class Lines>
    double regularLines(const int* list, int count, int length, Summary regFun,
                        double p) const {
        double error = 0.0;
        for (int line = 0; line < count; ++line) {
            error += valued::pos(p - stat<Lines>(list[line], length, regFun)) *
                     static_cast<double>(length);
        }
        return error;
    }

    template <class Lines>
    double functionalLines(const int* list, int count, int length, double p) const {
        double error = 0.0;
        for (int line = 0; line < count; ++line) {
            const double s = Lines::sum(*rel_, list[line], j_, i_);
            const double max = this->max<Lines>(list[line]);
            error += (s + valued::pos(p - max) * static_cast<double>(length)) - max;
        }
        return error;
    }

    // Each cell charged the larger shortfall of its row and its column.
    double regular(Summary regFun, double p) const {
        using valued::pos;
        const int H = H_, W = W_;
        if (H <= 0 || W <= 0) return 0.0;
        // Summaries (maxima or sums) and p on one grid make every charge a
        // multiple of its unit, and the total stays below 2^52 units: any
        // order of addition gives the same sum, so the rows can be taken in
        // order of their summaries.
        const Grid& grid = rel_->grid;
        const int e = exponentOf(p, grid.exponent);
        const double nn = static_cast<double>(n_) * n_;
        const bool integral =
            regFun != Summary::mean && e >= 0 &&
            nn * (grid.inUnits(p, e) + std::ldexp(grid.magnitude, e - grid.exponent)) <=
                limit;
        if (integral && regFun == Summary::max) return regularByLevels(p);
        if (!integral && bounding_ == totalBounds)
            return regFun == Summary::mean ? totalBound(p) : lineBound(regFun, p);
        if (!integral && bounding_ == lineBounds) return lineBound(regFun, p);
        double* rowStat = ScratchScope::doubles(ScratchScope::rowSummaries, H);
        double* colStat = ScratchScope::doubles(ScratchScope::columnSummaries, W);
        double* rowGap = ScratchScope::doubles(ScratchScope::rowGaps, H + 1);
        const int* rows = units(j_);
        const int* cols = units(i_);
        for (int a = 0; a < H; ++a) rowStat[a] = stat<RowLines>(rows[a], W, regFun);
        for (int b = 0; b < W; ++b) colStat[b] = stat<ColumnLines>(cols[b], H, regFun);

        if (integral || bounding_ == sortedBounds) {
            std::sort(rowStat, rowStat + H);
            rowGap[0] = 0.0;
            for (int a = 0; a < H; ++a) rowGap[a + 1] = rowGap[a] + pos(p - rowStat[a]);
            double error = 0.0;
            for (int b = 0; b < W; ++b) {
                const double stat = colStat[b];
                const int weaker = static_cast<int>(
                    std::upper_bound(rowStat, rowStat + H, stat) - rowStat);
                error += (H - weaker) * pos(p - stat) + rowGap[weaker];
            }
            if (integral) return error;
            return lowered(error);
        }
        for (int a = 0; a < H; ++a) rowGap[a] = pos(p - rowStat[a]);
        double error = 0.0;
        for (int b = 0; b < W; ++b) {
            const double stat = colStat[b], gap = pos(p - stat);
            for (int a = 0; a < H; ++a) error += rowStat[a] > stat ? gap : rowGap[a];
        }
        return error;
    }

    // The charge of a cell is the larger of its row's and its column's
    // shortfall (the weaker summary has the larger one), so the block's
    // charges add up to at least W times the rows' shortfalls and to at
    // least H times the columns'.
    double lineBound(Summary regFun, double p) const {
        using valued::pos;
        const int* rows = units(j_);
        const int* cols = units(i_);
        double rowGaps = 0.0, colGaps = 0.0;
        for (int a = 0; a < H_; ++a) rowGaps += pos(p - stat<RowLines>(rows[a], W_, regFun));
        for (int b = 0; b < W_; ++b) colGaps += pos(p - stat<ColumnLines>(cols[b], H_, regFun));
        return lowered(std::max(static_cast<double>(W_) * rowGaps,
                                static_cast<double>(H_) * colGaps));
    }

    // Under the means, every charge of a regular block is at least its
    // row's shortfall pos(p - r_a) (and its column's), and a row-regular
    // block charges each row's shortfall W times: in exact arithmetic the
    // block's charges add up to at least W sum_a (p - r_a). The mean r_a is
    // s_a / W rounded, at most s_a / W + u |s_a| / W (u = 2^-53), and the
    // row sums s_a add up to the block total S (exact, see exact()), their
    // absolute values to at most the relation's A; so the charges add up to
    // at least H W p - S - u A, by the columns alike. t = H W p - S computed
    // (the count product is exact) is within 3u (H W |p| + |S|) of it, and
    // subtracting 8u (H W |p| + |S| + A) computed covers that, u A and the
    // roundings of the slack and of the subtraction. The charges as
    // computed (a rounded shortfall, under the row- and column-regular
    // types times the line length) are at least (1 - u)^2 times the exact
    // ones, which lowered() covers as it covers the ordered sum. A p that
    // is not finite gives a NaN or negative value, which pos() makes 0.
    double totalBound(double p) const {
        const double cells = static_cast<double>(H_) * W_;
        const double S = total();
        const double t = cells * p - S;
        const double slack =
            0x1p-50 * ((cells * std::fabs(p) + std::fabs(S)) + rel_->grid.absoluteTotal());
        return lowered(valued::pos(t - slack));
    }

    // A bound formed from the block's N = H W non-negative charges in at
    // most H + W + 2 rounded steps, lowered below the ordered sum: that sum
    // is at least their exact sum E times 1 - 2uN, and E at least the
    // bound times 1 - 2u(H + W + 2) (u = 2^-53); 4u(N + H + W + 2) also
    // covers the rounding of the lowering itself.
    double lowered(double bound) const {
        boundedSlots_.push_back(slot_);
        const double steps = static_cast<double>(H_) * W_ + H_ + W_ + 2;
        return bound - bound * (4.0 * steps * 0x1p-53);
    }

    // regular() for maxima with integer charges: the rows counted by the
    // level of their maximum instead of sorted.
    double regularByLevels(double p) const {
        using valued::pos;
        const LevelCounts& maxima = rel_->levels();
        const int V = maxima.levelCount();
        double* gap = ScratchScope::doubles(ScratchScope::rowSummaries, 2 * V);
        double* weakerGaps = gap + V;  // rows at or below a level: their gaps
        double* count = ScratchScope::doubles(ScratchScope::rowGaps, V);
        std::fill(count, count + V, 0.0);
        const int* rows = units(j_);
        const int* cols = units(i_);
        const MaximumCounts* counted = H_ > 0 && W_ > 0 ? rel_->maximumCounts() : nullptr;
        if (counted) {
            std::copy_n(counted->rowCounts(j_, i_), V, count);
        } else {
            for (int a = 0; a < H_; ++a) ++count[RowLines::maxLevel(*rel_, rows[a], j_, i_)];
        }
        double sum = 0.0;
        for (int l = 0; l < V; ++l) {
            gap[l] = pos(p - maxima.value(l));
            sum += count[l] * gap[l];
            weakerGaps[l] = sum;
            if (l > 0) count[l] += count[l - 1];  // rows at or below level l
        }
        double error = 0.0;
        if (counted) {
            const int* columns = counted->colCounts(j_, i_);
            for (int l = 0; l < V; ++l) {
                if (columns[l] > 0)
                    error += columns[l] * ((H_ - count[l]) * gap[l] + weakerGaps[l]);
            }
            return error;
        }
        for (int b = 0; b < W_; ++b) {
            const int l = ColumnLines::maxLevel(*rel_, cols[b], j_, i_);
            error += (H_ - count[l]) * gap[l] + weakerGaps[l];
        }
        return error;
    }

    const Candidates& cand_;
    const Relations& relations_;
    const Evaluated& working_;
    int n_;
    const Relation* rel_ = nullptr;
    Bounds bounding_;
    mutable Index slot_ = 0;  // of the error being measured
    mutable std::vector<Index> boundedSlots_;
    int j_ = 0, i_ = 0, H_ = 0, W_ = 0;
    mutable Squares squares_{};
    mutable bool squaresRead_ = false;  // squares_ holds the block-relation's
};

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
// its terms need not lie on the grid. That covers the binary approach.
//
// Valued: the sums of shortfalls pos(p - value) of complete blocks need p on
// a grid (the finer of p's and the values' is that of the shortfalls) with
// their sums within 2^52 of its units, and at most four distinct p per
// relation; the line maxima (also of the homogeneity line types) at most 64
// distinct values.
//
// Homogeneity with sums of squares, the null, complete and average types:
// ss0 of cells is their sum of squares q, and with the squares within 2^52
// units 2^-2e every square and every sum of squares is exact as well. ss is
// q - (s * s) / count, formed by the measure in one pass from the exact s
// and q: the same operations on the same numbers once s * s is exact, which
// the squared sum of the absolute values within 2^52 units 2^-2e ensures.
// ssP about p on a grid is the exact sum of exact terms (v - p)^2 when q +
// 2|p| sum|v| + n^2 p^2 stays within 2^52 units of the finer grid squared,
// and so is q - 2ps + count p^2 with every intermediate. ssPmin takes p as
// its centre when the mean does not exceed p, for every block when p is at
// least the largest value (the rounded mean never exceeds the largest
// value), and is then ssP. The diagonal under diag is measured by ss, which
// needs the bound of ss. Absolute deviations: see absoluteDeviationsExact.
//
// Homogeneity regular, row-, column-regular and functional types: the line
// summaries are exact (maxima; sums, and means as the sums divided by the
// same count), so the deviation measures of the cell-by-cell functions,
// applied to them in the same order, give the same bits; the functional
// types add the cells' deviations from zero, exact sums of v * v (within
// the bound of the squares) or of |v|. Where the maxima are the summary and
// the bounds of maximumCountsExact hold, the measures are formed from the
// lines counted per level of their maximum instead, in another order of
// exact terms.
//
// Everything else (values or p off a grid or beyond the bounds, ssPmin with
// a smaller p, a starting partition that lists a unit twice or outside the
// network, codes outside their tables) is evaluated cell by cell.
namespace {

// Absolute deviations from the counts of at most 64 distinct values: each
// term |v - c| about a centre c (0, p on its grid, or a median, which lies
// on the grid of half the values' unit) is exact when the sum of |v| + |c|
// over all cells stays within 2^52 units of the finer grid, and so is
// every partial sum and every count times a term.
bool absoluteDeviationsExact(const Grid& grid, const Needs& need, const double* M,
                             int n) {
    const double nn = static_cast<double>(n) * n;
    if (nn > 0 && LevelCounts::levels(M, n).empty()) return false;
    return absolutesExact(grid, need.centres, nn);
}

}  // namespace

bool SummaryEvaluation::exact(const Problem& problem) {
    const Network& net = problem.network;
    const Candidates& cand = problem.candidates;
    const int n = net.nr, k = problem.nRowClu;
    if (net.nc != n || problem.nColClu != k || k < 1 || n < 0 || net.nRel < 0)
        return false;

    std::vector<char> listed(static_cast<std::size_t>(n), 0);
    long long units = 0;
    for (int c = 0; c < k; ++c) {
        const int size = problem.start.size[c];
        units += size;
        if (size < 0 || units > n) return false;
        for (int p = 0; p < size; ++p) {
            const int u = problem.start.units(c)[p];
            if (u < 0 || u >= n || listed[u]) return false;
            listed[u] = 1;
        }
    }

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
    const double nn = static_cast<double>(cells);
    for (int r = 0; r < net.nRel; ++r) {
        const double* M = net.M + r * cells;
        const Needs& need = needs[r];
        const Grid grid(M, cells);
        if (grid.exponent < 0 || !(grid.magnitude <= limit)) return false;
        // Each tie value keeps a copy of the relation's shortfalls; beyond a
        // few of them the memory is not worth it.
        if (need.shortfalls.size() > maxShortfallCopies) return false;
        for (const double p : need.shortfalls) {
            const int e = exponentOf(p, grid.exponent);
            if (e < 0 || grid.inUnits(p, e) > limit) return false;
            double gaps = 0.0;
            for (Index c = 0; c < cells; ++c) gaps += valued::pos(p - M[c]);
            if (!(std::ldexp(gaps, e) <= limit)) return false;
        }
        if (need.maxima && LevelCounts::levels(M, n).empty() && cells > 0)
            return false;

        const Deviation homFun = static_cast<Deviation>(cand.relHomFun[r]);
        if (need.deviations && homFun == Deviation::ad) {
            if (!absoluteDeviationsExact(grid, need, M, n)) return false;
            continue;
        }
        if ((need.deviations || need.zeroDeviations) && homFun == Deviation::ss &&
            !(grid.squares <= limit))
            return false;
        if (need.ownCentre && !(grid.magnitude * grid.magnitude <= limit)) return false;
        if (!squaresExact(grid, need.centres, need.largerCentres, nn)) return false;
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

void SummaryEvaluation::startPass(const Evaluated& working) {
    std::fill(listed_.begin(), listed_.end(), -1);
    for (int c = 0; c < k_; ++c) {
        const int* units = working.parArr + static_cast<Index>(c) * n_;
        for (int p = 0; p < working.cluSize[c]; ++p) listed_[units[p]] = c;
    }
    passValue_ = *working.crit;
    if (built_ && listed_ == cluster_) return;
    cluster_ = listed_;
    trialCluster_ = listed_;
    for (auto& relation : relations_) relation->rebuild(cluster_.data());
    built_ = true;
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
    const auto measureBlocks = [&](SummaryMeasure::Bounds bounding) {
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
        for (const auto bounding : {SummaryMeasure::totalBounds, SummaryMeasure::lineBounds,
                                    SummaryMeasure::sortedBounds}) {
            const std::vector<Index> bounded = measureBlocks(bounding);
            if (bounded.empty() || *working.crit > passValue_) return;
            const bool exactValue =
                std::all_of(bounded.begin(), bounded.end(), [&](Index s) {
                    return working.candErr[s] > working.bestErr[s / cand.maxCand];
                });
            if (exactValue && !problem_.tiesKept && *working.crit == passValue_) return;
        }
    }
    measureBlocks(SummaryMeasure::exactSums);
}

void SummaryEvaluation::accept(const Trial& trial) {
    for (int p = 0; p < trial.count; ++p) {
        cluster_[trial.unit[p]] = trial.to[p];
        trialCluster_[trial.unit[p]] = trial.to[p];
    }
    for (auto& relation : relations_) relation->accept(trial, cluster_.data());
}

}  // namespace quorvane::search
