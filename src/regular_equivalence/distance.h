// REGD distances. The value of a pair i < j is the cost of matching the ties
// of i with the units of j and the ties of j with the units of i, capped by
// and divided by the sum of the two units' squared tie totals; a pair whose
// denominator is 0 keeps its value. Every unit is a candidate: a tie costs
// the larger of its squared difference from the candidate's tie values and
// its floor, the pair value of the partners times the tie's squared sum.
#pragma once

#include <numeric>

#include "regular_equivalence.h"
#include "regular_equivalence/frame.h"

namespace quorvane::regeq {

// Joint matching: one cost for both directions, one running minimum in
// single precision. Key: tieSq(u, m), both directions in every relation.
struct JointCost {
    static constexpr int count = 1;
    static void compute(const double* v, int layers, double* key) {
        double s = 0;
        for (int r = 0; r < layers; ++r)
            s += toSingle(v[2 * r] * v[2 * r] + v[2 * r + 1] * v[2 * r + 1]);
        key[0] = s;
    }
    static bool isTie(const double* key) { return key[0] != 0; }

    struct Best {
        float value = 1e10f;
    };
    static void consider(Best& best, const double* x, const double* y,
                         int layers, const double* key, double w) {
        double d = 0;
        for (int r = 0; r < layers; ++r) {
            const double out = x[2 * r] - y[2 * r];
            d = d + out * out;
            const double in = x[2 * r + 1] - y[2 * r + 1];
            d = d + in * in;
        }
        const double u = w * key[0];
        const float cost = toSingle((u > d || std::isnan(d)) ? u : d);
        if (cost < best.value) best.value = cost;
    }
    static bool complete(const Best& best) { return best.value == 0; }
    static double add(double numerator, const Best& best) {
        return numerator + double(best.value);
    }
};

// One-way matching: outgoing and incoming costs minimised separately, in
// double precision, each over the relations where a's tie in that direction
// is non-zero. Keys: outSq(u, m) and outSq(m, u).
struct OneWayCost {
    static constexpr int count = 2;
    static void compute(const double* v, int layers, double* key) {
        double out = 0, in = 0;
        for (int r = 0; r < layers; ++r) {
            out += toSingle(v[2 * r] * v[2 * r]);
            in += toSingle(v[2 * r + 1] * v[2 * r + 1]);
        }
        key[0] = out;
        key[1] = in;
    }
    static bool isTie(const double* key) { return key[0] + key[1] != 0; }

    struct Best {
        double out = 1e10, in = 1e10;
    };
    static void consider(Best& best, const double* x, const double* y,
                         int layers, const double* key, double w) {
        double dOut = 0, dIn = 0;
        for (int r = 0; r < layers; ++r) {
            if (x[2 * r] != 0) {
                const double out = x[2 * r] - y[2 * r];
                dOut = dOut + out * out;
            }
            if (x[2 * r + 1] != 0) {
                const double in = x[2 * r + 1] - y[2 * r + 1];
                dIn = dIn + in * in;
            }
        }
        const double uOut = key[0] * w, uIn = w * key[1];
        const double costOut = (uOut > dOut || std::isnan(dOut)) ? uOut : dOut;
        const double costIn = (uIn > dIn || std::isnan(dIn)) ? uIn : dIn;
        if (costOut < best.out) best.out = costOut;
        if (costIn < best.in) best.in = costIn;
    }
    static bool complete(const Best& best) { return best.out + best.in == 0; }
    static double add(double numerator, const Best& best) {
        return (numerator + best.out) + best.in;
    }
};

// The candidates of b are all units: those with a non-zero tie value with b
// (NaN counts) are listed; every other unit m has only zero tie values with
// b, so its tie difference is the same for every such m.
//
// When every tie value is finite, no difference is NaN and no cost is
// negative or NaN, so each minimum is the smallest cost over all candidates
// whatever their order, and the early end of the scan never changes it.
// Among the unlisted units the cost then grows with the weight w(k, m) (NaN
// lowest), so only the lightest unlisted unit need be considered: the scan
// visits the listed candidates and that one. Otherwise it visits all units
// in order.
template <class Matching>
class Distance {
public:
    explicit Distance(const Network& net)
        : net_(net), units_(net, Candidates{}), zeros_(2 * Index(net.layers)),
          anyOrder_(allFinite(net)),
          depth_(anyOrder_ ? std::min(net.n, units_.longest() + 1) : 0),
          lightest_(depth_ * net.n), byWeight_(anyOrder_ ? net.n : 0),
          listed_(anyOrder_ ? net.n : 0) {}

    // For every k, the depth_ units m of smallest weight w(k, m): more
    // than any unit has listed candidates, so one of them is unlisted.
    void sweepStart(const Weights& w) {
        if (!anyOrder_) return;
        for (Index k = 0; k < net_.n; ++k) {
            const double* wk = w.column(k);
            std::iota(byWeight_.begin(), byWeight_.end(), 0);
            std::partial_sort(byWeight_.begin(), byWeight_.begin() + depth_,
                              byWeight_.end(), [wk](int x, int y) {
                                  return std::isnan(wk[x]) ? !std::isnan(wk[y])
                                                           : wk[x] < wk[y];
                              });
            std::copy(byWeight_.begin(), byWeight_.begin() + depth_,
                      lightest_.begin() + k * depth_);
        }
    }

    void pair(Index i, Index j, const Weights& w, double& value) {
        const float denominator = toSingle(units_.total(j) + units_.total(i));
        if (denominator == 0) return;  // the pair keeps its value
        const double numerator = pass(j, i, w, pass(i, j, w, 0.0));
        const double d = denominator;
        value = (d < numerator ? d : numerator) / d;
    }

private:
    // Keeps the units with a non-zero tie value; keys from Matching.
    struct Candidates {
        static constexpr int count = Matching::count;
        void compute(const double* v, int layers, double* key) const {
            Matching::compute(v, layers, key);
        }
        bool keep(Index, Index, const double* v, int layers,
                  const double*) const {
            for (int q = 0; q < 2 * layers; ++q)
                if (v[q] != 0) return true;
            return false;
        }
    };

    static bool allFinite(const Network& net) {
        const double* M = net.outValues;
        return std::all_of(M, M + net.n * net.n * net.layers,
                           [](double x) { return std::isfinite(x); });
    }

    // The ties of a matched with the units of b, added to numerator.
    double pass(Index a, Index b, const Weights& w, double numerator) {
        const Index from = units_.begin(b), to = units_.end(b);
        if (anyOrder_)
            for (Index c = from; c < to; ++c) listed_[units_.unit(c)] = 1;
        for (Index e = units_.begin(a); e < units_.end(a); ++e) {
            const double* key = units_.key(e);
            if (!Matching::isTie(key)) continue;
            const Index k = units_.unit(e);
            typename Matching::Best best;
            if (anyOrder_)
                scanAnyOrder(best, units_.values(e), key, k, from, to, w);
            else
                scanInOrder(best, units_.values(e), key, w.column(k), from, to);
            numerator = Matching::add(numerator, best);
        }
        if (anyOrder_)
            for (Index c = from; c < to; ++c) listed_[units_.unit(c)] = 0;
        return numerator;
    }

    void scanInOrder(typename Matching::Best& best, const double* x,
                     const double* key, const double* wk, Index c,
                     Index to) const {
        for (Index m = 0; m < net_.n; ++m) {
            const double* y = zeros_.data();
            if (c < to && units_.unit(c) == m) y = units_.values(c++);
            Matching::consider(best, x, y, net_.layers, key, wk[m]);
            if (Matching::complete(best)) return;
        }
    }

    void scanAnyOrder(typename Matching::Best& best, const double* x,
                      const double* key, Index k, Index from, Index to,
                      const Weights& w) const {
        const double* wk = w.column(k);
        for (Index c = from; c < to; ++c) {
            Matching::consider(best, x, units_.values(c), net_.layers, key,
                               wk[units_.unit(c)]);
            if (Matching::complete(best)) return;
        }
        const int* lightest = lightest_.data() + k * depth_;
        for (Index q = 0; q < depth_; ++q) {
            if (listed_[lightest[q]]) continue;
            Matching::consider(best, x, zeros_.data(), net_.layers, key,
                               wk[lightest[q]]);
            return;
        }
    }

    Network net_;
    Partners units_;
    std::vector<double> zeros_;
    bool anyOrder_;
    Index depth_;
    std::vector<int> lightest_;
    std::vector<int> byWeight_;
    std::vector<char> listed_;
};

}  // namespace quorvane::regeq

// Defines the entry point `name` as the REGD routine of the given matching
// and what follows each sweep.
#define REGD_ROUTINE(name, Matching, After)                               \
    REGULAR_EQUIVALENCE_FN(name) {                                        \
        using namespace quorvane::regeq;                                  \
        compute<Relations, Distance<Matching>, After>(#name, M, E, n, nRel, \
                                                      iter);              \
    }
