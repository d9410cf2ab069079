// Maintained summaries of the current partition and the block errors formed
// from them.
#include "optimisation/summary_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "block_errors/binary_rules.h"
#include "block_errors/valued_rules.h"

namespace quorvane::search {

namespace {

using Index = std::ptrdiff_t;

enum Approach { hom = 0, bin = 1, val = 2 };
enum Type { nul = 0, com, cfn, rfn, reg, cre, rre, avg, dnc, nTypes };

// Types whose errors need the counts of non-null rows and columns.
bool needsLines(int type) {
    return type == cfn || type == rfn || type == reg || type == cre || type == rre;
}

// The candidate slots of block-relation q.
template <class Visit>
void forEachSlot(const Candidates& cand, Index q, Visit&& visit) {
    for (Index s = q * cand.maxCand, end = s + cand.nCand[q]; s < end; ++s)
        visit(s);
}

}  // namespace

// The summaries of one relation of a one-mode network of n units in k
// clusters, and those of the changed blocks of the last trial.
class SummaryEvaluation::Relation {
public:
    Relation(const double* M, int n, int k, bool lines)
        : M_(M), n_(n), k_(k), lines_(lines), R_(cells()), C_(cells()),
          S_(blocks()), S2_(blocks()), D_(k), D2_(k), rowEx_(2 * k),
          colEx_(2 * k) {
        if (lines_) {
            Mt_.resize(static_cast<std::size_t>(n) * n);
            for (Index y = 0; y < n; ++y)
                for (Index x = 0; x < n; ++x) Mt_[x * n + y] = M_[y * n + x];
            pr_.resize(blocks());
            pc_.resize(blocks());
            pr2_.resize(blocks());
            pc2_.resize(blocks());
        }
    }

    // Summaries of the partition in cluster (-1: the unit is listed nowhere).
    void rebuild(const int* cluster) {
        std::fill(R_.begin(), R_.end(), 0.0);
        std::fill(C_.begin(), C_.end(), 0.0);
        for (Index y = 0; y < n_; ++y) {
            const int cy = cluster[y];
            if (cy < 0) continue;
            for (Index x = 0; x < n_; ++x) {
                const int cx = cluster[x];
                if (cx < 0) continue;
                const double v = m(x, y);
                R_[x * k_ + cy] += v;
                C_[y * k_ + cx] += v;
            }
        }
        std::fill(S_.begin(), S_.end(), 0.0);
        std::fill(D_.begin(), D_.end(), 0.0);
        for (Index x = 0; x < n_; ++x) {
            const int c = cluster[x];
            if (c < 0) continue;
            for (int i = 0; i < k_; ++i) S_[at(c, i)] += R_[x * k_ + i];
            D_[c] += m(x, x);
        }
        if (!lines_) return;
        std::fill(pr_.begin(), pr_.end(), 0);
        std::fill(pc_.begin(), pc_.end(), 0);
        for (Index z = 0; z < n_; ++z) {
            const int c = cluster[z];
            if (c < 0) continue;
            for (int i = 0; i < k_; ++i) {
                pr_[at(c, i)] += R_[z * k_ + i] > 0;
                pc_[at(i, c)] += C_[z * k_ + i] > 0;
            }
        }
    }

    // The summaries of the blocks in the rows and columns of the trial's two
    // clusters, with the trial applied; trialCluster holds its clusters.
    void trial(const Trial& t, const int* trialCluster) {
        a_ = t.from[0];
        b_ = t.to[0];
        // Row and column sums of the trial's units into every cluster,
        // without the cells between the trial's units.
        for (int p = 0; p < t.count; ++p) {
            const int u = t.unit[p];
            std::copy_n(&R_[u * static_cast<Index>(k_)], k_, &rowEx_[p * k_]);
            std::copy_n(&C_[u * static_cast<Index>(k_)], k_, &colEx_[p * k_]);
            for (int q = 0; q < t.count; ++q) {
                rowEx_[p * k_ + t.from[q]] -= m(u, t.unit[q]);
                colEx_[p * k_ + t.from[q]] -= m(t.unit[q], u);
            }
        }
        forEachChangedBlock([&](int j, int i) {
            double s = S_[at(j, i)];
            for (int p = 0; p < t.count; ++p) {
                if (t.to[p] == j) s += rowEx_[p * k_ + i];
                if (t.from[p] == j) s -= rowEx_[p * k_ + i];
                if (t.to[p] == i) s += colEx_[p * k_ + j];
                if (t.from[p] == i) s -= colEx_[p * k_ + j];
            }
            for (int p = 0; p < t.count; ++p) {
                for (int q = 0; q < t.count; ++q) {
                    const double v = m(t.unit[p], t.unit[q]);
                    if (t.to[p] == j && t.to[q] == i) s += v;
                    if (t.from[p] == j && t.from[q] == i) s -= v;
                }
            }
            S2_[at(j, i)] = s;
        });
        for (const int c : {a_, b_}) {
            double d = D_[c];
            for (int p = 0; p < t.count; ++p) {
                const double v = m(t.unit[p], t.unit[p]);
                if (t.to[p] == c) d += v;
                if (t.from[p] == c) d -= v;
            }
            D2_[c] = d;
        }
        if (lines_) trialLines(t, trialCluster);
    }

    // The current partition becomes the last trial's.
    void accept(const Trial& t) {
        for (int p = 0; p < t.count; ++p) {
            const Index u = t.unit[p];
            const int from = t.from[p], to = t.to[p];
            for (Index z = 0; z < n_; ++z) {
                const double toU = m(z, u), fromU = mRow(u, z);
                R_[z * k_ + from] -= toU;
                R_[z * k_ + to] += toU;
                C_[z * k_ + from] -= fromU;
                C_[z * k_ + to] += fromU;
            }
        }
        forEachChangedBlock([&](int j, int i) {
            S_[at(j, i)] = S2_[at(j, i)];
            if (lines_) {
                pr_[at(j, i)] = pr2_[at(j, i)];
                pc_[at(j, i)] = pc2_[at(j, i)];
            }
        });
        D_[a_] = D2_[a_];
        D_[b_] = D2_[b_];
    }

    // Of a block with the last trial applied.
    double total(int j, int i) const {
        return (changed(j, i) ? S2_ : S_)[at(j, i)];
    }
    double diagonal(int c) const { return (changed(c, c) ? D2_ : D_)[c]; }
    int nonNullRows(int j, int i) const {
        return (changed(j, i) ? pr2_ : pr_)[at(j, i)];
    }
    int nonNullCols(int j, int i) const {
        return (changed(j, i) ? pc2_ : pc_)[at(j, i)];
    }

private:
    std::size_t cells() const { return static_cast<std::size_t>(n_) * k_; }
    std::size_t blocks() const { return static_cast<std::size_t>(k_) * k_; }
    Index at(int j, int i) const { return static_cast<Index>(j) * k_ + i; }
    bool changed(int j, int i) const {
        return j == a_ || j == b_ || i == a_ || i == b_;
    }
    // The cell in row x and column y.
    double m(Index x, Index y) const { return M_[y * n_ + x]; }
    double mRow(Index x, Index y) const {
        return lines_ ? Mt_[x * n_ + y] : m(x, y);
    }

    // The blocks whose row or column cluster is one of the trial's two.
    template <class Visit>
    void forEachChangedBlock(Visit&& visit) const {
        for (const int j : {a_, b_})
            for (int i = 0; i < k_; ++i) visit(j, i);
        for (const int i : {a_, b_})
            for (int j = 0; j < k_; ++j)
                if (j != a_ && j != b_) visit(j, i);
    }

    // Non-null rows and columns of the changed blocks. The rows of every
    // cluster into the trial's two column clusters, and the columns of every
    // cluster into its two row clusters, are counted afresh; a changed block
    // outside those gains and loses only the lines of the trial's units.
    void trialLines(const Trial& t, const int* trialCluster) {
        const int a = a_, b = b_;
        for (int c = 0; c < k_; ++c) {
            pr2_[at(c, a)] = pr2_[at(c, b)] = 0;
            pc2_[at(a, c)] = pc2_[at(b, c)] = 0;
        }
        // What a trial unit's column (row) adds to a and to b.
        double intoA[2], intoB[2];
        for (int p = 0; p < t.count; ++p) {
            intoA[p] = (t.to[p] == a) - (t.from[p] == a);
            intoB[p] = (t.to[p] == b) - (t.from[p] == b);
        }
        const double* col[2];
        const double* row[2];
        for (int p = 0; p < t.count; ++p) {
            col[p] = M_ + static_cast<Index>(t.unit[p]) * n_;
            row[p] = Mt_.data() + static_cast<Index>(t.unit[p]) * n_;
        }
        for (Index z = 0; z < n_; ++z) {
            const int c = trialCluster[z];
            if (c < 0) continue;
            double ra = R_[z * k_ + a], rb = R_[z * k_ + b];
            double ca = C_[z * k_ + a], cb = C_[z * k_ + b];
            for (int p = 0; p < t.count; ++p) {
                ra += intoA[p] * col[p][z];
                rb += intoB[p] * col[p][z];
                ca += intoA[p] * row[p][z];
                cb += intoB[p] * row[p][z];
            }
            pr2_[at(c, a)] += ra > 0;
            pr2_[at(c, b)] += rb > 0;
            pc2_[at(a, c)] += ca > 0;
            pc2_[at(b, c)] += cb > 0;
        }
        for (int o = 0; o < k_; ++o) {
            if (o == a || o == b) continue;
            for (const int c : {a, b}) {
                int rows = pr_[at(c, o)], cols = pc_[at(o, c)];
                for (int p = 0; p < t.count; ++p) {
                    const Index u = t.unit[p];
                    const int rowNonNull = R_[u * k_ + o] > 0;
                    const int colNonNull = C_[u * k_ + o] > 0;
                    rows += (t.to[p] == c ? rowNonNull : 0) -
                            (t.from[p] == c ? rowNonNull : 0);
                    cols += (t.to[p] == c ? colNonNull : 0) -
                            (t.from[p] == c ? colNonNull : 0);
                }
                pr2_[at(c, o)] = rows;
                pc2_[at(o, c)] = cols;
            }
        }
    }

    const double* M_;
    int n_, k_;
    bool lines_;
    std::vector<double> Mt_;  // the transpose, rows as contiguous vectors
    // R_[x * k + c]: row x into cluster c; C_[y * k + c]: column y from c.
    std::vector<double> R_, C_;
    std::vector<double> S_, S2_;  // block totals, at(j, i)
    std::vector<double> D_, D2_;  // diagonal sums of the clusters
    std::vector<int> pr_, pc_, pr2_, pc2_;
    std::vector<double> rowEx_, colEx_;
    int a_ = 0, b_ = 0;
};

namespace {

// The candidates of the changed blocks measured from the trial's summaries,
// with the formulas of the cell-by-cell functions.
class SummaryMeasure {
public:
    using Relations = std::vector<std::unique_ptr<SummaryEvaluation::Relation>>;
    SummaryMeasure(const Candidates& cand, const Relations& relations,
                   const int* size)
        : cand_(cand), relations_(relations), size_(size) {}

    void block(int j, int i) {
        j_ = j;
        i_ = i;
        H_ = size_[j];
        W_ = size_[i];
    }
    void relation(int r) { rel_ = relations_[r].get(); }

    double operator()(int, Index s, int mode) const {
        const int H = H_, W = W_;
        const double S = rel_->total(j_, i_);
        switch (cand_.candType[s]) {
        case nul:
        case com: {
            const bool isNul = cand_.candType[s] == nul;
            if (mode == 0) return isNul ? binary::nul(S) : binary::com(H, W, S);
            if (H == 1) return 0.0;
            const double D = rel_->diagonal(j_);
            const binary::DiagonalSums d{H, D, S - D};
            if (mode == 1) return isNul ? d.nul() : d.com();
            return isNul ? d.nulIgnore() : d.comIgnore();
        }
        case cfn:
            return binary::lineFunctional(H, W, rel_->nonNullCols(j_, i_), S);
        case rfn:
            return binary::lineFunctional(W, H, rel_->nonNullRows(j_, i_), S);
        case reg:
            return binary::regular(H, W, rel_->nonNullRows(j_, i_),
                                   rel_->nonNullCols(j_, i_));
        case cre:
            return binary::lineRegular(H, W, rel_->nonNullCols(j_, i_));
        case rre:
            return binary::lineRegular(W, H, rel_->nonNullRows(j_, i_));
        case avg: {
            using valued::Average;
            const double p = cand_.candPreSpecVal[s];
            if (mode == 0) return Average::error(S, H, W, p);
            if (H == 1) return 0.0;
            const double D = rel_->diagonal(j_);
            const double off = Average::error(S - D, H - 1, W, p);
            if (mode == 1) return Average::diagonal(D, 0.0, H, p) + off;
            return off;
        }
        default:
            return 0.0;  // do not care
        }
    }

private:
    const Candidates& cand_;
    const Relations& relations_;
    const int* size_;
    const SummaryEvaluation::Relation* rel_ = nullptr;
    int j_ = 0, i_ = 0, H_ = 0, W_ = 0;
};

}  // namespace

// The summaries give the same bits as the cell-by-cell functions when every
// value of the network is a finite integer and the absolute values of each
// relation add up to at most 2^52: then every sum of cells, formed in any
// order and by any additions and subtractions, is an integer below 2^53 in
// magnitude and therefore exact, so block totals, line sums, diagonal sums
// and the signs of the line sums are the numbers the cell-by-cell functions
// compute, and every error is then formed from them with the same
// operations. The binary approach needs no more. Everything else (the
// homogeneity and the valued approach, other values, a starting partition
// that lists a unit twice or outside the network, codes outside their
// tables) is evaluated cell by cell.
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
        if (cand.relApproach[r] != bin) return false;
        if (cand.relDiag[r] < 0 || cand.relDiag[r] > 2) return false;
    }
    const Index blockRels = static_cast<Index>(k) * k * net.nRel;
    for (Index q = 0; q < blockRels; ++q) {
        bool known = true;
        forEachSlot(cand, q, [&](Index s) {
            known = known && cand.candType[s] >= 0 && cand.candType[s] < nTypes;
        });
        if (!known) return false;
    }

    constexpr double limit = 4503599627370496.0;  // 2^52
    const Index cells = static_cast<Index>(n) * n;
    for (int r = 0; r < net.nRel; ++r) {
        const double* M = net.M + r * cells;
        double magnitude = 0.0;
        for (Index c = 0; c < cells; ++c) {
            const double v = M[c];
            if (!std::isfinite(v) || v != std::trunc(v)) return false;
            magnitude += std::fabs(v);
        }
        if (!(magnitude <= limit)) return false;
    }
    return true;
}

SummaryEvaluation::SummaryEvaluation(const Problem& problem)
    : problem_(problem), n_(problem.network.nr), k_(problem.nRowClu),
      cluster_(n_, -1), trialCluster_(n_, -1), listed_(n_, -1) {
    const Network& net = problem.network;
    const Candidates& cand = problem.candidates;
    const Index blockRels = static_cast<Index>(k_) * k_ * net.nRel;
    std::vector<bool> lines(net.nRel, false);
    for (Index q = 0; q < blockRels; ++q) {
        forEachSlot(cand, q, [&](Index s) {
            if (needsLines(cand.candType[s])) lines[q % net.nRel] = true;
        });
    }
    const Index cells = static_cast<Index>(n_) * n_;
    for (int r = 0; r < net.nRel; ++r) {
        relations_.push_back(
            std::make_unique<Relation>(net.M + r * cells, n_, k_, lines[r]));
    }
}

SummaryEvaluation::~SummaryEvaluation() = default;

void SummaryEvaluation::startPass(const Evaluated& working) {
    std::fill(listed_.begin(), listed_.end(), -1);
    for (int c = 0; c < k_; ++c) {
        const int* units = working.parArr + static_cast<Index>(c) * n_;
        for (int p = 0; p < working.cluSize[c]; ++p) listed_[units[p]] = c;
    }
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

    // Like the cell-by-cell evaluation, every block is measured unless the
    // evaluation is incremental.
    Selection selection;
    if (problem_.incremental) selection = {problem_.trialClu, problem_.trialClu};
    SummaryMeasure measure(problem_.candidates, relations_, working.cluSize);
    evaluateBlocks(problem_.candidates, problem_.network.nRel, k_, k_, selection,
                   {working.bestType, working.bestErr, working.candErr,
                    working.crit},
                   measure);
}

void SummaryEvaluation::accept(const Trial& trial) {
    for (auto& relation : relations_) relation->accept(trial);
    for (int p = 0; p < trial.count; ++p) {
        cluster_[trial.unit[p]] = trial.to[p];
        trialCluster_[trial.unit[p]] = trial.to[p];
    }
}

}  // namespace quorvane::search
