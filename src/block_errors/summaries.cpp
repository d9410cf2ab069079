// Summaries of a vector (maximum, sum, mean) and the deviation measures of
// the homogeneity approach (sums of squares and of absolute deviations about
// a centre). Sums start at 0.0 and add in index order.
#include <algorithm>
#include <cmath>
#include <limits>

#include "block_errors.h"
#include "block_errors/homogeneity_rules.h"
#include "block_errors/lines.h"

namespace {

double squaresAbout(const double* values, int count, double centre) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double d = values[i] - centre;
        sum += d * d;
    }
    return sum;
}

double absoluteAbout(const double* values, int count, double centre) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        sum += v > centre ? v - centre : centre - v;
    }
    return sum;
}

// Sorts ascending and returns the median; count must be positive. NaN is
// placed after every number so that the order stays strict and weak (a
// plain a < b would let the sort run past the ends of the vector); where
// NaNs go does not matter, since any NaN makes the measure NaN.
double sortedMedian(double* values, int count) {
    std::sort(values, values + count, [](double a, double b) {
        return a < b || (std::isnan(b) && !std::isnan(a));
    });
    const int h = count / 2;
    return count % 2 ? values[h] : (values[h - 1] + values[h]) * 0.5;
}

double larger(double p, double centre) { return p > centre ? p : centre; }

}  // namespace

extern "C" {

double maxv(const double* values, int count) {
    double r = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < count; ++i) r = quorvane::runningMax(r, values[i]);
    return r;
}

double sumv(const double* values, int count) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += values[i];
    return sum;
}

double meanv(const double* values, int count) {
    return sumv(values, count) / static_cast<double>(count);
}

// One pass: q - s^2 / count, not the sum of squared deviations.
double ss(double* values, int count, double) {
    double s = 0.0, q = 0.0;
    for (int i = 0; i < count; ++i) {
        s += values[i];
        q += values[i] * values[i];
    }
    return quorvane::homogeneity::squaresAboutMean(s, q, count);
}

double ssP(double* values, int count, double preSpecVal) {
    return squaresAbout(values, count, preSpecVal);
}

double ss0(double* values, int count, double) {
    return squaresAbout(values, count, 0.0);
}

double ssPmin(double* values, int count, double preSpecVal) {
    return squaresAbout(values, count,
                        larger(preSpecVal, meanv(values, count)));
}

// Below the median the terms are median - v, from it on v - median.
double ad(double* values, int count, double) {
    if (count == 0) return 0.0;
    const double median = sortedMedian(values, count);
    const int h = count / 2;
    double sum = 0.0;
    for (int i = 0; i < h; ++i) sum += median - values[i];
    for (int i = h; i < count; ++i) sum += values[i] - median;
    return sum;
}

double adP(double* values, int count, double preSpecVal) {
    return absoluteAbout(values, count, preSpecVal);
}

double ad0(double* values, int count, double) {
    return absoluteAbout(values, count, 0.0);
}

double adPmin(double* values, int count, double preSpecVal) {
    if (count == 0) return 0.0;
    const double median = sortedMedian(values, count);
    return absoluteAbout(values, count, larger(preSpecVal, median));
}

}  // extern "C"
