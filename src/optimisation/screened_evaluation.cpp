// The bounds of the screened evaluation. Sums of a block (of its values,
// their squares, their shortfalls from p) come from BlockSums rebuilt at
// the start of every pass that starts from another partition, and a
// trial's come from those in a few more steps. Every such sum, like every
// ordered sum of a block's terms cell by cell, lies within
// slack(T) = (4 n^2 + 16 n + 128) u T of the exact sum of the same terms
// (u = 2^-53, T the sum of the absolute terms over the relation): twice
// the error bounds of an ordered sum of at most n^2 terms (2 n^2 u T) and
// of the rebuilt and trial sums (at most 6n + 12 rounded steps on partial
// sums each below T); an absolute 2^-1000 more covers roundings near the
// underflow, where errors are not relative. Each error below is its cell-by-cell formula applied
// to such sums, less its error bound; the line maxima are exact, so errors
// formed only from them, and from diagonals read in order, are the
// cell-by-cell bits.
//
// Every step from block errors to the criterion (times a weight above 0,
// the smallest per block-relation, the rounded sum in block order) is
// monotone, so the criterion of the bounds is at most the cell-by-cell one.
#include "optimisation/screened_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "block_errors.h"
#include "block_errors/valued_rules.h"
#include "optimisation/block_sums.h"

namespace quorvane::search {

namespace {

using Index = std::ptrdiff_t;
constexpr double unitRoundoff = 0x1p-53;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr int maxGapCopies = 4;  // shortfall matrices of n x n per relation
constexpr int smallBlock = 16;   // cells below which a block is read

// Of every line (a unit's row into, or column from, every cluster): the
// largest cell with its unit and the second largest, -infinity for none;
// of every block, the lowest second largest cell of its rows and of its
// columns.
class LineMaxima {
public:
    LineMaxima(const double* M, int n, int k)
        : M_(M), n_(n), k_(k), rows_(static_cast<std::size_t>(n) * k),
          cols_(static_cast<std::size_t>(n) * k), lowestRows_(static_cast<std::size_t>(k) * k),
          lowestCols_(static_cast<std::size_t>(k) * k) {}

    void rebuild(const int* cluster) {
        std::fill(rows_.begin(), rows_.end(), Top{});
        std::fill(cols_.begin(), cols_.end(), Top{});
        for (Index y = 0; y < n_; ++y) {
            if (cluster[y] < 0) continue;
            for (Index x = 0; x < n_; ++x) {
                if (cluster[x] < 0) continue;
                const double v = M_[y * n_ + x];
                rows_[x * k_ + cluster[y]].add(v, static_cast<int>(y));
                cols_[y * k_ + cluster[x]].add(v, static_cast<int>(x));
            }
        }
        std::fill(lowestRows_.begin(), lowestRows_.end(), infinity);
        std::fill(lowestCols_.begin(), lowestCols_.end(), infinity);
        for (Index z = 0; z < n_; ++z) {
            const int c = cluster[z];
            if (c < 0) continue;
            for (int m = 0; m < k_; ++m) {
                double& row = lowestRows_[c * k_ + m];
                double& col = lowestCols_[m * k_ + c];
                row = std::min(row, rows_[z * k_ + m].second);
                col = std::min(col, cols_[z * k_ + m].second);
            }
        }
    }
    // Of block (j, i), without a trial.
    double lowestRowSecond(int j, int i) const { return lowestRows_[j * k_ + i]; }
    double lowestColSecond(int j, int i) const { return lowestCols_[j * k_ + i]; }

    // The largest cell of row z into cluster c, and of column y from c,
    // with the trial applied (at most one of its units leaves c).
    double rowMax(Index z, int c, const Trial& t) const {
        return withTrial(rows_[z * k_ + c], c, t, [&](Index w) { return M_[w * n_ + z]; });
    }
    double colMax(Index y, int c, const Trial& t) const {
        return withTrial(cols_[y * k_ + c], c, t, [&](Index w) { return M_[y * n_ + w]; });
    }

private:
    struct Top {
        double first = -infinity;
        double second = -infinity;
        int unit = -1;
        void add(double v, int w) {
            if (v > first) {
                second = first;
                first = v;
                unit = w;
            } else if (v > second) {
                second = v;
            }
        }
    };

    template <class Cell>
    static double withTrial(const Top& top, int c, const Trial& t, Cell&& cell) {
        double max = top.first;
        for (int p = 0; p < t.count; ++p)
            if (t.from[p] == c && top.unit == t.unit[p]) max = top.second;
        for (int p = 0; p < t.count; ++p) {
            if (t.to[p] != c) continue;
            const double v = cell(t.unit[p]);
            max = max > v ? max : v;
        }
        return max;
    }

    const double* M_;
    Index n_;
    int k_;
    std::vector<Top> rows_, cols_;
    std::vector<double> lowestRows_, lowestCols_;
};

// A matrix derived cell by cell from a relation's values, as the
// cell-by-cell measures form each term.
template <class Term>
std::vector<double> derived(const double* M, Index cells, Term&& term) {
    std::vector<double> out(static_cast<std::size_t>(cells));
    for (Index c = 0; c < cells; ++c) out[c] = term(M[c]);
    return out;
}

double absoluteSum(const double* cells, Index count) {
    double sum = 0.0;
    for (Index c = 0; c < count; ++c) sum += std::fabs(cells[c]);
    return sum;
}

}  // namespace

// The summaries of one relation that its candidates read.
class ScreenedEvaluation::Relation {
public:
    Relation(const double* M, int n, int k, Approach approach, Deviation homFun,
             const std::vector<double>& gapP, bool maxima)
        : M(M), approach(approach), homFun(homFun), values(M, n, k, false),
          slackOf_(unitRoundoff * (4.0 * n * n + 16.0 * n + 128.0)) {
        const Index cells = static_cast<Index>(n) * n;
        largest = -infinity;
        for (Index c = 0; c < cells; ++c) largest = std::max(largest, M[c]);
        valueSlack = slack(absoluteSum(M, cells));
        if (approach == Approach::hom && homFun == Deviation::ss) {
            squareCells_ = derived(M, cells, [](double v) { return v * v; });
            squares = std::make_unique<BlockSums>(squareCells_.data(), n, k, false);
            squareSlack = slack(absoluteSum(squareCells_.data(), cells));
        }
        gapCells_.reserve(gapP.size());
        for (const double p : gapP) {
            gapCells_.push_back(derived(M, cells, [p](double v) { return valued::pos(p - v); }));
            gaps_.push_back({p, slack(absoluteSum(gapCells_.back().data(), cells)),
                             std::make_unique<BlockSums>(gapCells_.back().data(), n, k, false)});
        }
        if (maxima) lineMaxima = std::make_unique<LineMaxima>(M, n, k);
    }

    void rebuild(const int* cluster) {
        forEachSums([&](BlockSums& sums) { sums.rebuild(cluster); });
        if (lineMaxima) lineMaxima->rebuild(cluster);
    }
    void trial(const Trial& t, const int* trialCluster) {
        forEachSums([&](BlockSums& sums) { sums.trial(t, trialCluster, sums.cellsOf(t)); });
    }

    // The shortfalls from p with their slack; null where p has none.
    struct Gaps {
        double p;
        double slack;
        std::unique_ptr<BlockSums> sums;
    };
    const Gaps* gaps(double p) const {
        for (const Gaps& g : gaps_)
            if (g.p == p) return &g;
        return nullptr;
    }

    const double* M;
    const Approach approach;
    const Deviation homFun;
    double largest;
    BlockSums values;
    double valueSlack;
    std::unique_ptr<BlockSums> squares;  // hom with ss
    double squareSlack = 0.0;
    std::unique_ptr<LineMaxima> lineMaxima;

private:
    double slack(double total) const { return slackOf_ * total; }
    template <class Visit>
    void forEachSums(Visit&& visit) {
        visit(values);
        if (squares) visit(*squares);
        for (Gaps& g : gaps_) visit(*g.sums);
    }

    double slackOf_;
    std::vector<double> squareCells_;
    std::vector<std::vector<double>> gapCells_;
    std::vector<Gaps> gaps_;
};

namespace {

using Relation = ScreenedEvaluation::Relation;
using Relations = std::vector<std::unique_ptr<Relation>>;

// The candidates of a block with the trial applied, for evaluateBlocks:
// the cell-by-cell error, or a lower bound of it (its slot is listed).
class ScreenMeasure {
public:
    ScreenMeasure(const Problem& problem, const Relations& relations, const Evaluated& working,
                  const Trial& trial, std::vector<Index>& bounded)
        : problem_(problem), cand_(problem.candidates), relations_(relations),
          working_(working), trial_(trial), bounded_(bounded), n_(problem.network.nr) {}

    void block(int row, int col) {
        j_ = row;
        i_ = col;
        H_ = working_.cluSize[row];
        W_ = working_.cluSize[col];
        rows_ = working_.parArr + static_cast<Index>(row) * n_;
        cols_ = working_.parArr + static_cast<Index>(col) * n_;
    }
    void relation(int r) {
        r_ = r;
        rel_ = relations_[r].get();
        statsRead_ = false;
    }

    double operator()(int, Index s, DiagMode mode) {
        const BlockType type = static_cast<BlockType>(cand_.candType[s]);
        if (type == BlockType::dnc) return 0.0;
        if (H_ == 0 || W_ == 0 || H_ * W_ < smallBlock) return cellwise(s, mode);
        slot_ = s;
        switch (rel_->approach) {
        case Approach::hom:
            return homogeneity(s, type, mode);
        case Approach::val:
            return valuedError(s, type, mode);
        case Approach::bin:
            return cellwise(s, mode);
        }
        notACode();
    }

private:
    double p(Index s) const { return cand_.candPreSpecVal[s]; }
    Summary summary(Index s) const { return static_cast<Summary>(cand_.candRegFun[s]); }
    Centre centre(Index s) const { return static_cast<Centre>(cand_.candUsePreSpecVal[s]); }

    double cellwise(Index s, DiagMode mode) const {
        const Network& net = problem_.network;
        const BlockErrorFn error = pBlockErr[blockErrorIndex(
            static_cast<int>(rel_->approach), cand_.candType[s], static_cast<int>(mode))];
        return error(net.M, net.nr, net.nc, r_, H_, W_, rows_, cols_, cand_.candRegFun[s],
                     static_cast<int>(rel_->homFun), cand_.candUsePreSpecVal[s], p(s));
    }

    // estimate less its error bound, itself rounded down.
    double lower(double estimate, double margin) {
        bounded_.push_back(slot_);
        const double bound = estimate - (margin * (1.0 + 0x1p-40) +
                                         8.0 * unitRoundoff * std::fabs(estimate) + 0x1p-1000);
        return bound >= -infinity ? bound : -infinity;
    }

    // The maxima of the block's rows and columns, in their order.
    void readStats() {
        if (statsRead_) return;
        rowStat_.resize(static_cast<std::size_t>(H_));
        colStat_.resize(static_cast<std::size_t>(W_));
        for (int a = 0; a < H_; ++a) rowStat_[a] = rel_->lineMaxima->rowMax(rows_[a], i_, trial_);
        for (int b = 0; b < W_; ++b) colStat_[b] = rel_->lineMaxima->colMax(cols_[b], j_, trial_);
        statsRead_ = true;
    }
    // A measure applied to a copy of the summaries (ad sorts them).
    double deviation(DeviationFn measure, const std::vector<double>& stats, double p) {
        spare_ = stats;
        return measure(spare_.data(), static_cast<int>(spare_.size()), p);
    }
    bool maxima(Index s, BlockType type) const {
        const bool lineType =
            type == BlockType::reg || type == BlockType::cre || type == BlockType::rre;
        return lineType && summary(s) == Summary::max && rel_->lineMaxima;
    }

    double homogeneity(Index s, BlockType type, DiagMode mode) {
        if (maxima(s, type)) {
            readStats();
            const DeviationFn selected = deviationOf(rel_->homFun, centre(s));
            const double H = H_, W = W_;
            if (type == BlockType::rre) return W * deviation(selected, rowStat_, p(s));
            if (type == BlockType::cre) return H * deviation(selected, colStat_, p(s));
            const double a = W * deviation(selected, rowStat_, p(s));
            const double b = H * deviation(selected, colStat_, p(s));
            return a > b ? a : b;
        }
        const bool sums =
            type == BlockType::nul || type == BlockType::com || type == BlockType::avg;
        if (sums && rel_->squares) return squares(s, type, mode);
        return cellwise(s, mode);
    }

    // ss0 (null), ss, ssP or ssPmin where its centre is always p, of the
    // block's cells, without the diagonal in the diagonal modes, plus under
    // diag the diagonal's own ss.
    double squares(Index s, BlockType type, DiagMode mode) {
        if (mode != DiagMode::plain && H_ == 1) return 0.0;
        const Relation& rel = *rel_;
        const double u = unitRoundoff;
        double S = rel.values.total(j_, i_), Q = rel.squares->total(j_, i_);
        double e1 = rel.valueSlack, e2 = rel.squareSlack;
        double N = static_cast<double>(H_) * W_;
        if (mode != DiagMode::plain) {
            S -= rel.values.diagonal(j_);
            Q -= rel.squares->diagonal(j_);
            N = static_cast<double>(W_ - 1) * H_;
            e1 *= 2;
            e2 *= 2;
        }
        const double P = p(s);
        Centre c = type == BlockType::nul ? Centre::zero : centre(s);
        if (c == Centre::larger) {
            if (!(P >= rel.largest)) return cellwise(s, mode);
            c = Centre::prespec;
        }
        double off = 0.0;
        switch (c) {
        case Centre::zero:
            off = lower(Q, e2 + 16 * u * (std::fabs(Q) + e2));
            break;
        case Centre::own: {
            const double S2 = (std::fabs(S) + e1) * (std::fabs(S) + e1) / N;
            off = lower(Q - (S * S) / N,
                        e2 + e1 * (2 * std::fabs(S) + e1) / N + 16 * u * (std::fabs(Q) + e2 + S2));
            break;
        }
        case Centre::prespec:
        case Centre::larger: {
            const double X =
                std::fabs(Q) + e2 + 2 * std::fabs(P) * (std::fabs(S) + e1) + N * (P * P);
            off = lower((Q - 2.0 * P * S) + N * (P * P),
                        e2 + 2 * std::fabs(P) * e1 + (4 * static_cast<double>(n_) * n_ + 32) * u * X);
            break;
        }
        }
        if (mode != DiagMode::diag) return off;
        diagonal_.resize(static_cast<std::size_t>(H_));
        for (int a = 0; a < H_; ++a) diagonal_[a] = cell(rows_[a], rows_[a]);
        return off + ss(diagonal_.data(), H_, 0.0);
    }

    double valuedError(Index s, BlockType type, DiagMode mode) {
        switch (type) {
        case BlockType::nul:
        case BlockType::com: {
            const Relation::Gaps* gaps = type == BlockType::com ? rel_->gaps(p(s)) : nullptr;
            if (type == BlockType::com && gaps == nullptr) return cellwise(s, mode);
            const BlockSums& sums = gaps ? *gaps->sums : rel_->values;
            const double slack = gaps ? gaps->slack : rel_->valueSlack;
            const double total = sums.total(j_, i_);
            if (mode == DiagMode::plain) return lower(total, slack);
            const double off = lower(total - sums.diagonal(j_), 2 * slack);
            if (mode == DiagMode::ignoreDiag) return off;
            double D = 0.0, Dgap = 0.0;
            for (int a = 0; a < H_; ++a) {
                const double d = cell(rows_[a], rows_[a]);
                D += d;
                Dgap += valued::pos(p(s) - d);
            }
            return valued::Null::diagonal(D, Dgap, H_, p(s)) + off;
        }
        case BlockType::reg:
            if (maxima(s, type)) return regular(p(s));
            return cellwise(s, mode);
        case BlockType::cre:
        case BlockType::rre: {
            if (!maxima(s, type)) return cellwise(s, mode);
            readStats();
            const bool columns = type == BlockType::cre;
            const std::vector<double>& stats = columns ? colStat_ : rowStat_;
            const double length = columns ? H_ : W_;
            double error = 0.0;
            for (const double stat : stats) error += valued::pos(p(s) - stat) * length;
            return error;
        }
        case BlockType::avg:
        case BlockType::cfn:
        case BlockType::rfn:
        case BlockType::dnc:
            return cellwise(s, mode);
        }
        notACode();
    }

    // Each cell charged the larger shortfall of its row and its column:
    // where no column falls short, the rows' shortfalls times the block's
    // width (and the other way round), else sortedCharges. Either is the
    // same terms in another order, within 2 (HW + H + W + 4) u of their
    // sum, as the ordered sum.
    double regular(double P) {
        using valued::pos;
        if (linesReach(P)) return 0.0;
        readStats();
        double rowGaps = 0.0, colGaps = 0.0;
        for (const double stat : rowStat_) rowGaps += pos(P - stat);
        for (const double stat : colStat_) colGaps += pos(P - stat);
        // Every charge 0: so is the ordered sum.
        if (rowGaps == 0.0 && colGaps == 0.0) return 0.0;
        const double total = rowGaps == 0.0   ? H_ * colGaps
                             : colGaps == 0.0 ? W_ * rowGaps
                                              : sortedCharges(P);
        const double steps = static_cast<double>(H_) * W_ + H_ + W_ + 8;
        return lower(total, total * (4.0 * steps * unitRoundoff));
    }
    // Whether every line of the block reaches P with the trial applied,
    // where that follows without reading them: a line that stays keeps at
    // least its second largest cell (a trial takes at most one unit from a
    // cluster), and the lines of the trial's units are read.
    bool linesReach(double P) const {
        const LineMaxima& maxima = *rel_->lineMaxima;
        if (!(maxima.lowestRowSecond(j_, i_) >= P && maxima.lowestColSecond(j_, i_) >= P))
            return false;
        for (int p = 0; p < trial_.count; ++p) {
            const Index u = trial_.unit[p];
            if (trial_.to[p] == j_ && !(maxima.rowMax(u, i_, trial_) >= P)) return false;
            if (trial_.to[p] == i_ && !(maxima.colMax(u, j_, trial_) >= P)) return false;
        }
        return true;
    }
    // The charges summed with the rows sorted by their maxima.
    double sortedCharges(double P) {
        using valued::pos;
        spare_ = rowStat_;
        std::sort(spare_.begin(), spare_.end());
        prefix_.assign(static_cast<std::size_t>(H_) + 1, 0.0);
        for (int a = 0; a < H_; ++a) prefix_[a + 1] = prefix_[a] + pos(P - spare_[a]);
        double total = 0.0;
        for (const double stat : colStat_) {
            const Index below = std::upper_bound(spare_.begin(), spare_.end(), stat) - spare_.begin();
            total += prefix_[below] + static_cast<double>(H_ - below) * pos(P - stat);
        }
        return total;
    }

    double cell(Index x, Index y) const { return rel_->M[y * n_ + x]; }

    const Problem& problem_;
    const Candidates& cand_;
    const Relations& relations_;
    const Evaluated& working_;
    const Trial& trial_;
    std::vector<Index>& bounded_;
    const Index n_;
    int j_ = 0, i_ = 0, H_ = 0, W_ = 0, r_ = 0;
    const int* rows_ = nullptr;
    const int* cols_ = nullptr;
    const ScreenedEvaluation::Relation* rel_ = nullptr;
    Index slot_ = 0;
    bool statsRead_ = false;
    std::vector<double> rowStat_, colStat_, spare_, prefix_, diagonal_;
};

// visit(r, s) for every candidate slot that the criterion measures.
template <class Visit>
void forEachMeasuredSlot(const Problem& problem, Visit&& visit) {
    const Candidates& cand = problem.candidates;
    const int nRel = problem.network.nRel;
    const Index blockRels = static_cast<Index>(problem.nRowClu) * problem.nColClu * nRel;
    for (Index q = 0; q < blockRels; ++q)
        for (Index s = q * cand.maxCand, end = s + cand.nCand[q]; s < end; ++s)
            visit(static_cast<int>(q % nRel), s);
}

}  // namespace

bool ScreenedEvaluation::covers(const Problem& problem) {
    const Network& net = problem.network;
    const Candidates& cand = problem.candidates;
    const int n = net.nr, k = problem.nRowClu;
    if (net.nc != n || problem.nColClu != k || k < 1 || n < 1 || net.nRel < 1 ||
        !problem.incremental || cand.joint || cand.maxCand < 1)
        return false;
    if (!startListsUnitsOnce(problem)) return false;
    for (int r = 0; r < net.nRel; ++r) {
        if (!isCode<Approach>(cand.relApproach[r]) || !isCode<Deviation>(cand.relHomFun[r]) ||
            !isCode<DiagMode>(cand.relDiag[r]))
            return false;
    }
    bool known = true;
    forEachMeasuredSlot(problem, [&](int, Index s) {
        known = known && isCode<BlockType>(cand.candType[s]) &&
                isCode<Summary>(cand.candRegFun[s]) && isCode<Centre>(cand.candUsePreSpecVal[s]) &&
                cand.candWeight[s] > 0 && std::isfinite(cand.candWeight[s]) &&
                std::isfinite(cand.candPreSpecVal[s]);
    });
    if (!known) return false;
    const Index values = static_cast<Index>(n) * n * net.nRel;
    return std::all_of(net.M, net.M + values, [](double v) { return std::isfinite(v); });
}

ScreenedEvaluation::ScreenedEvaluation(const Problem& problem)
    : problem_(problem), cellwise_(problem), n_(problem.network.nr), k_(problem.nRowClu),
      cluster_(n_, -1), trialCluster_(n_, -1), listed_(n_, -1) {
    const Network& net = problem.network;
    const Candidates& cand = problem.candidates;
    std::vector<std::vector<double>> gapP(net.nRel);
    std::vector<char> maxima(net.nRel, 0);
    forEachMeasuredSlot(problem, [&](int r, Index s) {
        const BlockType type = static_cast<BlockType>(cand.candType[s]);
        const bool lineType =
            type == BlockType::reg || type == BlockType::cre || type == BlockType::rre;
        if (lineType && static_cast<Summary>(cand.candRegFun[s]) == Summary::max) maxima[r] = 1;
        const double p = cand.candPreSpecVal[s];
        std::vector<double>& list = gapP[r];
        if (static_cast<Approach>(cand.relApproach[r]) == Approach::val &&
            type == BlockType::com && list.size() < maxGapCopies &&
            std::find(list.begin(), list.end(), p) == list.end())
            list.push_back(p);
    });
    const Index cells = static_cast<Index>(n_) * n_;
    for (int r = 0; r < net.nRel; ++r) {
        const Approach approach = static_cast<Approach>(cand.relApproach[r]);
        relations_.push_back(std::make_unique<Relation>(
            net.M + r * cells, n_, k_, approach, static_cast<Deviation>(cand.relHomFun[r]),
            gapP[r], maxima[r] != 0 && approach != Approach::bin));
    }
}

ScreenedEvaluation::~ScreenedEvaluation() = default;

void ScreenedEvaluation::startPass(const Evaluated& working) {
    listClusters(working, k_, n_, listed_);
    passValue_ = *working.crit;
    if (built_ && listed_ == cluster_) return;
    cluster_ = listed_;
    trialCluster_ = listed_;
    for (auto& relation : relations_) relation->rebuild(cluster_.data());
    built_ = true;
}

void ScreenedEvaluation::evaluate(const Evaluated& working, const Trial& trial) {
    for (int p = 0; p < trial.count; ++p) trialCluster_[trial.unit[p]] = trial.to[p];
    for (auto& relation : relations_) relation->trial(trial, trialCluster_.data());
    for (int p = 0; p < trial.count; ++p) trialCluster_[trial.unit[p]] = trial.from[p];

    const Candidates& cand = problem_.candidates;
    const int changed[2] = {trial.from[0], trial.to[0]};
    bounded_.clear();
    ScreenMeasure measure(problem_, relations_, working, trial, bounded_);
    evaluateBlocks(cand, problem_.network.nRel, k_, k_, {changed, changed},
                   {working.bestType, working.bestErr, working.candErr, working.crit}, measure);
    // Above the value the pass started from: neither better than the
    // current or best partition nor tied with it, whatever the cells say;
    // the arrays are restored before their next use.
    if (*working.crit > passValue_) return;
    // Where every bound exceeds the smallest error of its block-relation,
    // the criterion is the cell-by-cell one; a tie is then only counted by
    // optPar, which never keeps it. Everything else is read cell by cell.
    const bool exactValue = std::all_of(bounded_.begin(), bounded_.end(), [&](Index s) {
        return working.candErr[s] > working.bestErr[s / cand.maxCand];
    });
    if (exactValue && !problem_.tiesKept && *working.crit == passValue_) return;
    cellwise_.evaluate(working, trial);
}

}  // namespace quorvane::search
