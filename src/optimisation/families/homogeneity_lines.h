// Homogeneity functional, regular, row- and column-regular blocks: the
// cell-by-cell functions' deviation measures applied to the summaries of
// the lines. The line summaries are exact on the grid of the relation (see
// SummaryEvaluation::exact): maxima; sums, and means as the sums divided by
// the same count. So the deviation measures, applied to them in the same
// order, give the same bits; the functional types add the cells'
// deviations from zero, exact sums of v * v (within the bound of the
// squares) or of |v|. Where the maxima are the summary and the bounds of
// countsExact hold, the measures are formed from the lines counted per
// level of their maximum instead, in another order of exact terms.
#pragma once

#include "block_errors/homogeneity_rules.h"
#include "optimisation/families/frame.h"
#include "scratch.h"

namespace quorvane::search::families {
// Only the evaluations include this: its functions stay internal
// to them, to be inlined where they are measured.
namespace {

struct HomogeneityLines {
    static void need(Needs& need, const Candidate& c) {
        const bool functional = c.type == BlockType::cfn || c.type == BlockType::rfn;
        need.zeroDeviations = need.zeroDeviations || functional;
        if (!functional && c.regFun != Summary::max) return;
        need.maxima = need.maximumCounts = true;
        // Functional types also measure their maxima from zero.
        if (c.centre == Centre::own) need.lineOwnCentre = true;
        else if (c.centre != Centre::zero) Needs::addOnce(need.lineCentres, c.p);
        if (c.centre == Centre::larger) Needs::addOnce(need.lineLargerCentres, c.p);
    }

    static bool exact(const Grid& grid, const Needs& need, const double*, int,
                      Deviation homFun) {
        if (need.maxima && !grid.countable()) return false;
        return !(need.zeroDeviations && homFun == Deviation::ss) || grid.squares <= limit;
    }

    // Whether the lines can be measured from their maxima counted per
    // level. Every maximum is one of its line's cells, so the sums over the
    // maxima of a block's lines (of |v|, of v * v) are at most those over
    // all cells, and the bounds that make the measures of blocks exact make
    // these exact: in any order, and as counts times terms.
    static bool countsExact(const Grid& grid, const Needs& need, Deviation homFun, int n) {
        const double nn = static_cast<double>(n) * n;
        if (homFun == Deviation::ad) return absolutesExact(grid, need.lineCentres, nn);
        if (!(grid.squares <= limit)) return false;
        if (need.lineOwnCentre && !(grid.magnitude * grid.magnitude <= limit)) return false;
        return squaresExact(grid, need.lineCentres, need.lineLargerCentres, nn);
    }

    template <class B>

    static double error(const B& block, BlockType type, Index s, DiagMode) {
        return homogeneityLines(block, type, block.summary(s), block.centre(s),
                                block.cand.candPreSpecVal[s]);
    }

    // The regular and functional types: the cell-by-cell functions' own
    // deviation measures applied to the summaries of the lines, which the
    // maintained summaries give as the same numbers in the same order.
    template <class B>
    static double homogeneityLines(const B& block, BlockType type, Summary regFun,
                                   Centre centre, double p) {
        const bool functional = type == BlockType::rfn || type == BlockType::cfn;
        if ((functional || regFun == Summary::max) && block.H > 0 && block.W > 0) {
            if (const auto* counts = block.rel->maximumCounts())
                return homogeneityLevels(block, *counts, type, centre, p);
        }
        const DeviationFn selected = deviationOf(block.rel->homFun, centre);
        const int H = block.H, W = block.W;
        const int* rows = block.units(block.j);
        const int* cols = block.units(block.i);
        double* rowStat = ScratchScope::doubles(ScratchScope::rowSummaries, H);
        double* colStat = ScratchScope::doubles(ScratchScope::columnSummaries, W);
        switch (type) {
        case BlockType::rre:
            for (int a = 0; a < H; ++a) rowStat[a] = block.template stat<RowLines>(rows[a], W, regFun);
            return static_cast<double>(W) * selected(rowStat, H, p);
        case BlockType::cre:
            for (int b = 0; b < W; ++b) colStat[b] = block.template stat<ColumnLines>(cols[b], H, regFun);
            return static_cast<double>(H) * selected(colStat, W, p);
        case BlockType::reg: {
            for (int a = 0; a < H; ++a) rowStat[a] = block.template stat<RowLines>(rows[a], W, regFun);
            for (int b = 0; b < W; ++b) colStat[b] = block.template stat<ColumnLines>(cols[b], H, regFun);
            const double byRows = static_cast<double>(W) * selected(rowStat, H, p);
            const double byCols = static_cast<double>(H) * selected(colStat, W, p);
            return byRows > byCols ? byRows : byCols;
        }
        case BlockType::rfn:
            for (int a = 0; a < H; ++a) rowStat[a] = block.template max<RowLines>(rows[a]);
            return functionalSpread(block, selected, rowStat, H, W, p);
        case BlockType::cfn:
            for (int b = 0; b < W; ++b) colStat[b] = block.template max<ColumnLines>(cols[b]);
            return functionalSpread(block, selected, colStat, W, H, p);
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
    // order (see countsExact).
    template <class B, class Counts>
    static double homogeneityLevels(const B& block, const Counts& counts,
                                    BlockType type, Centre centre, double p) {
        const double H = block.H, W = block.W;
        const int* rows = counts.rowCounts(block.j, block.i);
        const int* cols = counts.colCounts(block.j, block.i);
        switch (type) {
        case BlockType::rre:
            return W * deviationOfLevels(block, centre, rows, block.H, p);
        case BlockType::cre:
            return H * deviationOfLevels(block, centre, cols, block.W, p);
        case BlockType::reg: {
            const double byRows = W * deviationOfLevels(block, centre, rows, block.H, p);
            const double byCols = H * deviationOfLevels(block, centre, cols, block.W, p);
            return byRows > byCols ? byRows : byCols;
        }
        case BlockType::rfn:
            return W * deviationOfLevels(block, centre, rows, block.H, p) +
                   (block.rel->zeroDeviations().total(block.j, block.i) -
                    deviationOfLevels(block, Centre::zero, rows, block.H, 0.0));
        case BlockType::cfn:
            return H * deviationOfLevels(block, centre, cols, block.W, p) +
                   (block.rel->zeroDeviations().total(block.j, block.i) -
                    deviationOfLevels(block, Centre::zero, cols, block.W, 0.0));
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
    template <class B>
    static double deviationOfLevels(const B& block, Centre centre, const int* count,
                                    int total, double p) {
        if (block.rel->homFun == Deviation::ad) return block.absoluteAbout(centre, count, p);
        const auto& levels = block.rel->levels();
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
    template <class B>
    static double functionalSpread(const B& block, DeviationFn selected, double* maxima,
                                   int count, int length, double p) {
        const DeviationFn zeroDev = deviationOf(block.rel->homFun, Centre::zero);
        const double spread = selected(maxima, count, p);
        const double cellsFromZero = block.rel->zeroDeviations().total(block.j, block.i);
        const double maximaFromZero = zeroDev(maxima, count, 0.0);
        return static_cast<double>(length) * spread + (cellsFromZero - maximaFromZero);
    }
};

}  // namespace
}  // namespace quorvane::search::families
