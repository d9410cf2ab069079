// REGE similarities. The value of a pair i < j is the weighted match of the
// ties of i with those of j and of the ties of j with those of i, divided
// by the sum of the two units' tie totals (1 when that sum is 0). A tie of
// unit a is a unit k with tieSum(a, k) = sum over the layers of out(a, k, r)
// and in(k, a, r) different from 0; the candidates of b are b's ties.
// A routine chooses its input, its matching, its loops and what follows each
// sweep; the numerator is always single precision.
#pragma once

#include "regular_equivalence.h"
#include "regular_equivalence/frame.h"

namespace quorvane::regeq {

// Joint matching: one match value for both directions of a tie, and one
// maximum; Real is the precision of match values and maxima. With one
// layer the match value min(in) + (0 + min(out)) may differ from
// min(out) + min(in) only in the sign of a zero or the payload of a NaN,
// neither of which can exceed a maximum.
template <class Real>
struct Joint {
    struct Best {
        Real value = 0;
    };
    static void consider(Best& best, const double* x, const double* y,
                         int layers, double w) {
        Real s = 0;
        for (int r = 0; r < layers; ++r)
            s = toReal<Real>(minOf(x[2 * r + 1], y[2 * r + 1]) +
                             (double(s) + minOf(x[2 * r], y[2 * r])));
        const Real p = toReal<Real>(double(s) * w);
        if (p > best.value) best.value = p;
    }
    static bool complete(const Best& best, double tieSum) {
        return tieSum == double(best.value);
    }
    static float add(float numerator, const Best& best) {
        return toSingle(double(numerator) + double(best.value));
    }
};

// One-way matching: the outgoing and the incoming values are maximised
// separately, possibly with different candidates; in double precision.
struct OneWay {
    struct Best {
        double out = 0, in = 0;
    };
    static void consider(Best& best, const double* x, const double* y,
                         int layers, double w) {
        double sOut = 0, sIn = 0;
        for (int r = 0; r < layers; ++r) {
            sOut += minOf(x[2 * r], y[2 * r]);
            sIn += minOf(x[2 * r + 1], y[2 * r + 1]);
        }
        const double pOut = sOut * w, pIn = sIn * w;
        if (pOut > best.out) best.out = pOut;
        if (pIn > best.in) best.in = pIn;
    }
    static bool complete(const Best& best, double tieSum) {
        return tieSum == best.out + best.in;
    }
    static float add(float numerator, const Best& best) {
        return toSingle(best.in + (best.out + double(numerator)));
    }
};

// Loops are ties like any other.
struct OrdinaryLoops {
    static bool partner(Index, Index) { return true; }
    static float close(float numerator, const Network&, Index, Index,
                       double) {
        return numerator;
    }
};

// A loop is matched only with the other unit's loop, weighed by the pair's
// own value, once at the end of each pass. Two-matrix input (one layer).
struct SeparateLoops {
    static bool partner(Index u, Index m) { return u != m; }
    static float close(float numerator, const Network& net, Index a, Index b,
                       double pairValue) {
        const double t = minOf(net.in(a, a, 0), net.in(b, b, 0)) +
                         minOf(net.out(a, a, 0), net.out(b, b, 0));
        return toSingle(double(numerator) + t * pairValue);
    }
};

template <class Matching, class Loops>
class Similarity {
public:
    explicit Similarity(const Network& net) : net_(net), ties_(net, TieSums{}) {}

    void sweepStart(const Weights&) {}

    void pair(Index i, Index j, const Weights& w, double& value) const {
        float numerator = 0;
        // NaN counts as a non-zero total.
        if (ties_.total(j) != 0)
            numerator = pass(j, i, w, pass(i, j, w, numerator));
        const float denominator = toSingle(ties_.total(j) + ties_.total(i));
        value = denominator == 0 ? 1.0 : double(numerator / denominator);
    }

private:
    // tieSum(u, m): 0, then per layer out(u, m, r) and in(m, u, r). For two
    // matrices this is M1(u, m) + M2(m, u) but for the sign of a zero.
    struct TieSums {
        static constexpr int count = 1;
        void compute(const double* v, int layers, double* key) const {
            double s = 0;
            for (int q = 0; q < 2 * layers; ++q) s += v[q];
            key[0] = s;
        }
        bool keep(Index u, Index m, const double*, int,
                  const double* key) const {
            return key[0] != 0 && Loops::partner(u, m);
        }
    };

    // The ties of a matched with the candidates of b, added to numerator.
    float pass(Index a, Index b, const Weights& w, float numerator) const {
        for (Index e = ties_.begin(a); e < ties_.end(a); ++e) {
            const double tieSum = ties_.key(e)[0];
            const double* x = ties_.values(e);
            const double* wk = w.column(ties_.unit(e));
            typename Matching::Best best;
            for (Index c = ties_.begin(b); c < ties_.end(b); ++c) {
                Matching::consider(best, x, ties_.values(c), net_.layers,
                                   wk[ties_.unit(c)]);
                if (Matching::complete(best, tieSum)) break;
            }
            numerator = Matching::add(numerator, best);
        }
        return Loops::close(numerator, net_, a, b, w.column(a)[b]);
    }

    Network net_;
    Partners ties_;
};

}  // namespace quorvane::regeq

// Defines the entry point `name` as the REGE routine of the given input,
// matching, loops and what follows each sweep.
#define REGE_ROUTINE(name, Input, Matching, Loops, After)                 \
    REGULAR_EQUIVALENCE_FN(name) {                                        \
        using namespace quorvane::regeq;                                  \
        compute<Input, Similarity<Matching, Loops>, After>(#name, M, E, n, \
                                                           nRel, iter);   \
    }
