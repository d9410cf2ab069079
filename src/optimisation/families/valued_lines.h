// Valued functional, regular, row- and column-regular blocks, measured from
// the sums and maxima of their lines. The line sums are exact on the grid of
// the relation (see SummaryEvaluation::exact); the maxima are cells, counted
// per level, which needs at most 64 distinct values. Where the charges of a
// regular block are not exact (the mean of the lines, p off the grid), its
// ordered sum is replaced by lower bounds first (see
// SummaryEvaluation::evaluate).
#pragma once

#include "optimisation/families/frame.h"
#include "scratch.h"

namespace quorvane::search::families {
// Only the evaluations include this: its functions stay internal
// to them, to be inlined where they are measured.
namespace {

struct ValuedLines {
    static void need(Needs& need, const Candidate& c) {
        const bool functional = c.type == BlockType::cfn || c.type == BlockType::rfn;
        if (functional || c.regFun == Summary::max) {
            need.maxima = true;
            need.maximumCounts =
                need.maximumCounts || (c.type == BlockType::reg && c.regFun == Summary::max);
        }
    }

    static bool exact(const Grid& grid, const Needs& need, const double*, int, Deviation) {
        return !need.maxima || grid.countable();
    }

    // Regular blocks of maxima count their lines by level only where
    // regular() finds their charges exact: nothing to check here.
    static bool countsExact(const Grid&, const Needs&, Deviation, int) { return true; }

    template <class B>

    static double error(const B& block, BlockType type, Index s, DiagMode) {
        const Summary regFun = block.summary(s);
        const double p = block.cand.candPreSpecVal[s];
        const int H = block.H, W = block.W;
        switch (type) {
        case BlockType::cre:
            if (regFun == Summary::mean && block.bounding == totalBounds)
                return totalBound(block, p);
            return regularLines<ColumnLines>(block, block.units(block.i), W, H, regFun, p);
        case BlockType::rre:
            if (regFun == Summary::mean && block.bounding == totalBounds)
                return totalBound(block, p);
            return regularLines<RowLines>(block, block.units(block.j), H, W, regFun, p);
        case BlockType::cfn:
            return functionalLines<ColumnLines>(block, block.units(block.i), W, H, p);
        case BlockType::rfn:
            return functionalLines<RowLines>(block, block.units(block.j), H, W, p);
        case BlockType::reg:
            return regular(block, regFun, p);
        case BlockType::nul:  // not types of lines
        case BlockType::com:
        case BlockType::avg:
        case BlockType::dnc:
            break;
        }
        notACode();
    }

    // Every line of count lines (units list) must reach p with its summary.
    template <class Lines, class B>
    static double regularLines(const B& block, const int* list, int count, int length,
                               Summary regFun, double p) {
        double error = 0.0;
        for (int line = 0; line < count; ++line) {
            error += valued::pos(p - block.template stat<Lines>(list[line], length, regFun)) *
                     static_cast<double>(length);
        }
        return error;
    }

    template <class Lines, class B>
    static double functionalLines(const B& block, const int* list, int count, int length,
                                  double p) {
        double error = 0.0;
        for (int line = 0; line < count; ++line) {
            const double s = Lines::sum(*block.rel, list[line], block.j, block.i);
            const double max = block.template max<Lines>(list[line]);
            error += (s + valued::pos(p - max) * static_cast<double>(length)) - max;
        }
        return error;
    }

    // Each cell charged the larger shortfall of its row and its column.
    template <class B>
    static double regular(const B& block, Summary regFun, double p) {
        using valued::pos;
        const int H = block.H, W = block.W;
        if (H <= 0 || W <= 0) return 0.0;
        // Summaries (maxima or sums) and p on one grid make every charge a
        // multiple of its unit, and the total stays below 2^52 units: any
        // order of addition gives the same sum, so the rows can be taken in
        // order of their summaries.
        const Grid& grid = block.rel->grid;
        const int e = exponentOf(p, grid.exponent);
        const double nn = static_cast<double>(block.n) * block.n;
        const bool integral =
            regFun != Summary::mean && e >= 0 &&
            nn * (grid.inUnits(p, e) + std::ldexp(grid.magnitude, e - grid.exponent)) <=
                limit;
        if (integral && regFun == Summary::max) return regularByLevels(block, p);
        if (!integral && block.bounding == totalBounds)
            return regFun == Summary::mean ? totalBound(block, p) : lineBound(block, regFun, p);
        if (!integral && block.bounding == lineBounds) return lineBound(block, regFun, p);
        double* rowStat = ScratchScope::doubles(ScratchScope::rowSummaries, H);
        double* colStat = ScratchScope::doubles(ScratchScope::columnSummaries, W);
        double* rowGap = ScratchScope::doubles(ScratchScope::rowGaps, H + 1);
        const int* rows = block.units(block.j);
        const int* cols = block.units(block.i);
        for (int a = 0; a < H; ++a) rowStat[a] = block.template stat<RowLines>(rows[a], W, regFun);
        for (int b = 0; b < W; ++b) colStat[b] = block.template stat<ColumnLines>(cols[b], H, regFun);

        if (integral || block.bounding == sortedBounds) {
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
            return block.lowered(error);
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
    template <class B>
    static double lineBound(const B& block, Summary regFun, double p) {
        using valued::pos;
        const int* rows = block.units(block.j);
        const int* cols = block.units(block.i);
        double rowGaps = 0.0, colGaps = 0.0;
        for (int a = 0; a < block.H; ++a)
            rowGaps += pos(p - block.template stat<RowLines>(rows[a], block.W, regFun));
        for (int b = 0; b < block.W; ++b)
            colGaps += pos(p - block.template stat<ColumnLines>(cols[b], block.H, regFun));
        return block.lowered(std::max(static_cast<double>(block.W) * rowGaps,
                                      static_cast<double>(block.H) * colGaps));
    }

    // Under the means, every charge of a regular block is at least its
    // row's shortfall pos(p - r_a) (and its column's), and a row-regular
    // block charges each row's shortfall W times: in exact arithmetic the
    // block's charges add up to at least W sum_a (p - r_a). The mean r_a is
    // s_a / W rounded, at most s_a / W + u |s_a| / W (u = 2^-53), and the
    // row sums s_a add up to the block total S (exact on the grid), their
    // absolute values to at most the relation's A; so the charges add up to
    // at least H W p - S - u A, by the columns alike. t = H W p - S computed
    // (the count product is exact) is within 3u (H W |p| + |S|) of it, and
    // subtracting 8u (H W |p| + |S| + A) computed covers that, u A and the
    // roundings of the slack and of the subtraction. The charges as
    // computed (a rounded shortfall, under the row- and column-regular
    // types times the line length) are at least (1 - u)^2 times the exact
    // ones, which lowered() covers as it covers the ordered sum. A p that
    // is not finite gives a NaN or negative value, which pos() makes 0.
    template <class B>
    static double totalBound(const B& block, double p) {
        const double cells = static_cast<double>(block.H) * block.W;
        const double S = block.total();
        const double t = cells * p - S;
        const double slack =
            0x1p-50 * ((cells * std::fabs(p) + std::fabs(S)) + block.rel->grid.absoluteTotal());
        return block.lowered(valued::pos(t - slack));
    }

    // regular() for maxima with integer charges: the rows counted by the
    // level of their maximum instead of sorted.
    template <class B>
    static double regularByLevels(const B& block, double p) {
        using valued::pos;
        const auto& maxima = block.rel->levels();
        const int V = maxima.levelCount();
        double* gap = ScratchScope::doubles(ScratchScope::rowSummaries, 2 * V);
        double* weakerGaps = gap + V;  // rows at or below a level: their gaps
        double* count = ScratchScope::doubles(ScratchScope::rowGaps, V);
        std::fill(count, count + V, 0.0);
        const int* rows = block.units(block.j);
        const int* cols = block.units(block.i);
        const auto* counted =
            block.H > 0 && block.W > 0 ? block.rel->maximumCounts() : nullptr;
        if (counted) {
            std::copy_n(counted->rowCounts(block.j, block.i), V, count);
        } else {
            for (int a = 0; a < block.H; ++a)
                ++count[RowLines::maxLevel(*block.rel, rows[a], block.j, block.i)];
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
            const int* columns = counted->colCounts(block.j, block.i);
            for (int l = 0; l < V; ++l) {
                if (columns[l] > 0)
                    error += columns[l] * ((block.H - count[l]) * gap[l] + weakerGaps[l]);
            }
            return error;
        }
        for (int b = 0; b < block.W; ++b) {
            const int l = ColumnLines::maxLevel(*block.rel, cols[b], block.j, block.i);
            error += (block.H - count[l]) * gap[l] + weakerGaps[l];
        }
        return error;
    }
};

}  // namespace
}  // namespace quorvane::search::families
