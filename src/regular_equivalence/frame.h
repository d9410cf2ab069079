// The frame shared by the regular-equivalence routines: the view of the
// network, the per-unit lists of partners, the weights read from E, the
// sweeps over the pairs with the copy or normalisation after each, and the
// entry-point guard. A routine is a Measure (what a pair's new value is)
// and an After policy (what follows each sweep), chosen at compile time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

#include "host.h"

namespace quorvane::regeq {

using Index = std::ptrdiff_t;

// x rounded to single precision. The empty asm statement pins the rounded
// value: GCC 12 at -O2 otherwise lets its SLP vectoriser drop the rounding
// from paired sums such as a += float(x * x); b += float(y * y).
inline float toSingle(double x) {
    float f = static_cast<float>(x);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __asm__("" : "+x"(f));
#elif defined(__GNUC__) && defined(__aarch64__)
    __asm__("" : "+w"(f));
#elif defined(__GNUC__)
    __asm__("" : "+m"(f));
#endif
    return f;
}

// x held in Real: rounded when Real is float.
template <class Real>
Real toReal(double x) {
    if constexpr (std::is_same_v<Real, float>)
        return toSingle(x);
    else
        return x;
}

// min(x, y) of the formulas: y when x > y or x is not a number, else x.
// x always belongs to the first unit of a pass, y to the second.
inline double minOf(double x, double y) {
    return (x > y || std::isnan(x)) ? y : x;
}

// The tie values of a network in layers. A tie of unit a with unit k has in
// layer r an outgoing value out(a, k, r), the tie a->k, and an incoming
// value in(k, a, r), the tie k->a.
struct Network {
    const double* outValues;
    const double* inValues;
    Index n;
    int layers;

    double out(Index a, Index k, int r) const {
        return outValues[a + k * n + r * n * n];
    }
    double in(Index k, Index a, int r) const {
        return inValues[k + a * n + r * n * n];
    }
};

// Input: nRel relations, each giving both values of its ties.
struct Relations {
    static Network read(const double* M, Index n, int nRel) {
        return {M, M, n, std::max(nRel, 0)};
    }
};

// Input: one matrix of outgoing and one of incoming tie values.
struct TwoMatrices {
    static Network read(const double* M, Index n, int /*nRel*/) {
        return {M, M + n * n, n, 1};
    }
};

// For every unit u, the ascending list of the units m that the rule keeps,
// each with the values of u's tie with m in every layer, interleaved as
// out(u, m, r), in(m, u, r), and with Rule::count keys computed from them by
// rule.compute(values, layers, key); rule.keep(u, m, values, layers, key)
// decides. total(u) adds the keys of every m = 1, ..., n in order, kept or
// not.
class Partners {
public:
    template <class Rule>
    Partners(const Network& net, const Rule& rule)
        : width_(2 * Index(net.layers)), nKeys_(Rule::count),
          first_(net.n + 1), total_(net.n) {
        std::vector<double> v(width_);
        double key[Rule::count];
        // Two passes: count, then fill storage of the exact size.
        for (int fill = 0; fill < 2; ++fill) {
            Index e = 0;
            for (Index u = 0; u < net.n; ++u) {
                first_[u] = e;
                double total = 0;
                for (Index m = 0; m < net.n; ++m) {
                    for (int r = 0; r < net.layers; ++r) {
                        v[2 * r] = net.out(u, m, r);
                        v[2 * r + 1] = net.in(m, u, r);
                    }
                    rule.compute(v.data(), net.layers, key);
                    for (int q = 0; q < Rule::count; ++q) total += key[q];
                    if (!rule.keep(u, m, v.data(), net.layers, key)) continue;
                    if (fill) {
                        unit_[e] = int(m);
                        std::copy(key, key + nKeys_, keys_.data() + e * nKeys_);
                        std::copy(v.begin(), v.end(), values_.data() + e * width_);
                    }
                    ++e;
                }
                total_[u] = total;
            }
            first_[net.n] = e;
            if (!fill) {
                unit_.resize(e);
                keys_.resize(e * nKeys_);
                values_.resize(e * width_);
            }
        }
    }

    Index begin(Index u) const { return first_[u]; }
    Index end(Index u) const { return first_[u + 1]; }
    Index unit(Index e) const { return unit_[e]; }
    const double* key(Index e) const { return keys_.data() + e * nKeys_; }
    const double* values(Index e) const { return values_.data() + e * width_; }
    double total(Index u) const { return total_[u]; }
    Index longest() const {
        Index most = 0;
        for (std::size_t u = 0; u + 1 < first_.size(); ++u)
            most = std::max(most, first_[u + 1] - first_[u]);
        return most;
    }

private:
    Index width_;
    Index nKeys_;
    std::vector<Index> first_;
    std::vector<double> total_;
    std::vector<int> unit_;
    std::vector<double> keys_;
    std::vector<double> values_;
};

// Storage for count values. A count beyond what can be addressed fails
// like any allocation that cannot be had.
template <class T>
std::vector<T> scratch(Index count) {
    if (count < 0 || std::size_t(count) > std::vector<T>().max_size())
        throw std::bad_alloc();
    return std::vector<T>(std::size_t(count));
}

// The values of the previous sweep as weights: column k holds
// w(k, m) = E(max(k, m), min(k, m)) for every m, read from the lower
// triangle and the diagonal of E, so that a sweep may write the upper one.
class Weights {
public:
    explicit Weights(Index n) : n_(n), w_(scratch<double>(n * n)) {}
    void load(const double* E) {
        for (Index k = 0; k < n_; ++k)
            for (Index m = k; m < n_; ++m)
                w_[m + k * n_] = w_[k + m * n_] = E[m + k * n_];
    }
    const double* column(Index k) const { return w_.data() + k * n_; }

private:
    Index n_;
    std::vector<double> w_;
};

// Copies the upper triangle of E onto the lower one, column by column of
// the upper triangle. Measured, it returns the sum of the squared changes
// (old minus new), accumulated in single precision in that order.
template <bool measured>
float copyUpper(double* E, Index n) {
    float change = 0;
    for (Index j = 1; j < n; ++j)
        for (Index i = 0; i < j; ++i) {
            if (measured) {
                const double d = E[j + i * n] - E[i + j * n];
                change = toSingle(d * d + double(change));
            }
            E[j + i * n] = E[i + j * n];
        }
    return change;
}

// Fifteen cycles of symmetric scaling: every off-diagonal element whose row
// and column sums are both positive is divided by the root of the row sum,
// then by the root of the column sum, with the sums taken at the start of
// the cycle. E is symmetric here, so a unit's row sum equals its column sum
// term by term and one contiguous column sum serves as both. Similarities
// sum without the diagonal (set to 0) and end with it set to the largest
// element of the last cycle; distances keep the diagonal throughout.
template <bool similarities>
void normalise(double* E, Index n, double* sum, double* root) {
    double largest = 0;
    for (int cycle = 0; cycle < 15; ++cycle) {
        largest = 0;
        for (Index t = 0; t < n; ++t) {
            double* column = E + t * n;
            if (similarities) column[t] = 0;
            double s = 0;
            for (Index i = 0; i < n; ++i) {
                s = s + column[i];
                if (similarities && column[i] > largest) largest = column[i];
            }
            sum[t] = s;
            root[t] = s > 0 ? std::pow(s, 0.5) : 0;
        }
        for (Index l = 0; l < n; ++l) {
            if (!(sum[l] > 0)) continue;
            for (Index j = l + 1; j < n; ++j) {
                if (!(sum[j] > 0)) continue;
                const double v = (E[j + l * n] / root[j]) / root[l];
                E[j + l * n] = v;
                E[l + j * n] = v;
            }
        }
    }
    if (similarities)
        for (Index t = 0; t < n; ++t) E[t + t * n] = largest;
}

// What follows each sweep. Each returns true when the sweeps should end.
struct Copy {
    explicit Copy(Index n) : n_(n) {}
    bool operator()(double* E) const {
        copyUpper<false>(E, n_);
        return false;
    }
    Index n_;
};

// The copy, ending the sweeps once a sweep changed nothing.
struct CopyUntilUnchanged {
    explicit CopyUntilUnchanged(Index n) : n_(n) {}
    bool operator()(double* E) const { return copyUpper<true>(E, n_) == 0; }
    Index n_;
};

template <bool similarities>
struct Normalise {
    explicit Normalise(Index n) : n_(n), sum_(n), root_(n) {}
    bool operator()(double* E) {
        copyUpper<false>(E, n_);
        normalise<similarities>(E, n_, sum_.data(), root_.data());
        return false;
    }
    Index n_;
    std::vector<double> sum_, root_;
};
using NormaliseSimilarities = Normalise<true>;
using NormaliseDistances = Normalise<false>;

// The whole computation of one routine. Measure(net) takes its scratch and
// offers sweepStart(weights) and pair(i, j, weights, E(i, j)), which writes
// the pair's new value or leaves it. All scratch is taken before E is
// touched; when it cannot be had, E is unchanged and an R error is raised.
// An interrupt stops the sweeps with R's interrupt condition, E partly
// swept.
template <class Input, class Measure, class After>
void compute(const char* entry, const double* M, double* E, const int* n,
             const int* nRel, const int* iter) {
    const int sweeps = *iter;
    if (sweeps <= 0) return;
    const Index units = std::max(*n, 0);
    const Network net = Input::read(M, units, *nRel);
    host::runGuarded(entry, [&] {
        // The largest block first: a size that cannot be had fails before
        // anything is read.
        Weights weights(units);
        After after(units);
        Measure measure(net);
        for (int s = 0; s < sweeps; ++s) {
            if (units >= 2) {
                weights.load(E);
                measure.sweepStart(weights);
                // Pairs i < j in the order i = 1..n-1, j = i+1..n.
                for (Index i = 0; i + 1 < units; ++i) {
                    host::checkInterrupt();
                    for (Index j = i + 1; j < units; ++j)
                        measure.pair(i, j, weights, E[i + j * units]);
                }
            }
            if (after(E)) break;
        }
    });
}

}  // namespace quorvane::regeq
