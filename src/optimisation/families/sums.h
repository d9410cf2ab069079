// Null, complete and average blocks, measured from sums over the block:
// its total and diagonal sum (binary, valued null and average), its sums of
// shortfalls from p (valued complete), its sums of squares or the counts of
// its values (homogeneity).
#pragma once

#include "block_errors/binary_rules.h"
#include "block_errors/homogeneity_rules.h"
#include "optimisation/families/frame.h"

namespace quorvane::search::families {
// Only the evaluations include this: its functions stay internal
// to them, to be inlined where they are measured.
namespace {

struct Sums {
    static void need(Needs& need, const Candidate& c) {
        switch (c.approach) {
        case Approach::hom:
            need.deviations = true;
            // A diagonal apart is measured about its own mean.
            if (c.diagMode == DiagMode::diag) need.ownCentre = true;
            if (c.type == BlockType::nul || c.centre == Centre::zero) return;
            if (c.centre == Centre::own) need.ownCentre = true;
            else Needs::addOnce(need.centres, c.p);
            if (c.centre == Centre::larger) Needs::addOnce(need.largerCentres, c.p);
            return;
        case Approach::bin:
            return;
        case Approach::val:
            if (c.type == BlockType::com) Needs::addOnce(need.shortfalls, c.p);
            return;
        }
        notACode();
    }

    // On the grid of the relation (see SummaryEvaluation::exact), totals
    // and diagonal sums are exact, which covers the binary approach and the
    // valued null and average types.
    //
    // Valued complete: the sums of shortfalls pos(p - value) need p on a
    // grid (the finer of p's and the values' is that of the shortfalls)
    // with their sums within 2^52 of its units, and at most four distinct p
    // per relation.
    //
    // Homogeneity with sums of squares: ss0 of cells is their sum of
    // squares q, and with the squares within 2^52 units 2^-2e every square
    // and every sum of squares is exact as well. ss is q - (s * s) / count,
    // formed by the measure in one pass from the exact s and q: the same
    // operations on the same numbers once s * s is exact, which the squared
    // sum of the absolute values within 2^52 units 2^-2e ensures. ssP about
    // p on a grid is the exact sum of exact terms (v - p)^2 when q + 2|p|
    // sum|v| + n^2 p^2 stays within 2^52 units of the finer grid squared,
    // and so is q - 2ps + count p^2 with every intermediate. ssPmin takes p
    // as its centre when the mean does not exceed p, for every block when p
    // is at least the largest value (the rounded mean never exceeds the
    // largest value), and is then ssP. The diagonal under diag is measured
    // by ss, which needs the bound of ss.
    //
    // Absolute deviations, from the counts of at most 64 distinct values:
    // each term |v - c| about a centre c (0, p on its grid, or a median,
    // which lies on the grid of half the values' unit) is exact when the
    // sum of |v| + |c| over all cells stays within 2^52 units of the finer
    // grid, and so is every partial sum and every count times a term.
    static bool exact(const Grid& grid, const Needs& need, const double* M, int n,
                      Approach approach, Deviation homFun) {
        const Index cells = static_cast<Index>(n) * n;
        const double nn = static_cast<double>(cells);
        switch (approach) {
        case Approach::hom:
            if (!need.deviations) return true;
            if (homFun == Deviation::ad)
                return grid.countable() && absolutesExact(grid, need.centres, nn);
            if (!(grid.squares <= limit)) return false;
            if (need.ownCentre && !(grid.magnitude * grid.magnitude <= limit)) return false;
            return squaresExact(grid, need.centres, need.largerCentres, nn);
        case Approach::bin:
            return true;
        case Approach::val:
            // Each tie value keeps a copy of the relation's shortfalls;
            // beyond a few of them the memory is not worth it.
            if (need.shortfalls.size() > maxShortfallCopies) return false;
            for (const double p : need.shortfalls) {
                const int e = exponentOf(p, grid.exponent);
                if (e < 0 || grid.inUnits(p, e) > limit) return false;
                double gaps = 0.0;
                for (Index c = 0; c < cells; ++c) gaps += valued::pos(p - M[c]);
                if (!(std::ldexp(gaps, e) <= limit)) return false;
            }
            return true;
        }
        notACode();
    }

    // The sums of the cells and of their squares that the null, complete
    // and average candidates of a block-relation measure, read once for
    // all of them: without the diagonal in the diagonal modes, and the
    // diagonal's own measure under diag.
    struct Squares {
        double s, q;
        int count;
        double diagonal;
        bool read = false;  // holds the block-relation's

        template <class B>

        const Squares& of(const B& block, DiagMode mode) {
            if (read) return *this;
            const auto& v = block.rel->values();
            const auto& squares = block.rel->zeroDeviations();
            s = v.total(block.j, block.i);
            q = squares.total(block.j, block.i);
            count = block.H * block.W;
            if (mode != DiagMode::plain) {
                s -= v.diagonal(block.j);
                q -= squares.diagonal(block.j);
                count = (block.W - 1) * block.H;
            }
            if (mode == DiagMode::diag)
                diagonal = homogeneity::squaresAboutMean(v.diagonal(block.j),
                                                         squares.diagonal(block.j), block.H);
            read = true;
            return *this;
        }
    };

    template <class B>

    static double error(const B& block, Squares& squares, BlockType type, Index s,
                        DiagMode mode) {
        const double p = block.cand.candPreSpecVal[s];
        switch (block.rel->approach) {
        case Approach::hom:
            if (block.rel->homFun == Deviation::ss)
                return squaresError(block, squares, type, block.centre(s), p, mode);
            return absoluteError(block, type, block.centre(s), p, mode);
        case Approach::bin:
            if (type == BlockType::avg) return average(block, p, mode);  // the valued average
            return binaryError(block, type, mode);
        case Approach::val:
            return valuedError(block, type, p, mode);
        }
        notACode();
    }

    // The sums of squares of a block of the null, complete or average type
    // (average is complete here), from its sum s, the sum q of its squares
    // and its cell count, as the cell-by-cell functions measure it: the
    // cells about zero (null) or about the candidate's centre; on a diagonal
    // block in the diagonal modes only the off-diagonal cells, plus under
    // diag the diagonal about its own mean.
    template <class B>
    static double squaresError(const B& block, Squares& squares, BlockType type,
                               Centre centre, double p, DiagMode mode) {
        if (mode != DiagMode::plain && block.H == 1) return 0.0;
        const Squares& sums = squares.of(block, mode);
        const double off = type == BlockType::nul
                               ? sums.q
                               : squaresAbout(centre, sums.s, sums.q, sums.count, p);
        return mode == DiagMode::diag ? off + sums.diagonal : off;
    }

    // ss, ssP, ss0 or ssPmin of count values with sum s and sum of squares
    // q. About p, the sum of (v - p)^2 is q - 2ps + count p^2, which exact
    // arithmetic gives (see exact()); ssPmin is only used where its centre
    // is always p.
    static double squaresAbout(Centre centre, double s, double q, int count, double p) {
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

    // The absolute deviations of a block of the null, complete or average
    // type from the counts of its values, as squaresError measures the
    // squares.
    template <class B>
    static double absoluteError(const B& block, BlockType type, Centre centre, double p,
                                DiagMode mode) {
        const auto& levels = block.rel->levels();
        const int V = levels.levelCount();
        const int* counts = levels.blockCounts(block.j, block.i);
        if (mode != DiagMode::plain && block.H == 1) return 0.0;
        int off[LevelCounts::maxLevels];
        std::copy_n(counts, V, off);
        if (mode != DiagMode::plain) {
            const int* diagonal = levels.diagonalCounts(block.j);
            for (int l = 0; l < V; ++l) off[l] -= diagonal[l];
        }
        const double error =
            block.absoluteAbout(type == BlockType::nul ? Centre::zero : centre, off, p);
        if (mode != DiagMode::diag) return error;
        return error + block.absoluteAbout(Centre::own, levels.diagonalCounts(block.j), 0.0);
    }

    template <class B>

    static double binaryError(const B& block, BlockType type, DiagMode mode) {
        const int H = block.H, W = block.W;
        const double S = block.total();
        const bool nul = type == BlockType::nul;
        if (mode == DiagMode::plain) return nul ? binary::nul(S) : binary::com(H, W, S);
        if (H == 1) return 0.0;
        const binary::DiagonalSums d{H, block.diagonal(), S - block.diagonal()};
        if (mode == DiagMode::diag) return nul ? d.nul() : d.com();
        return nul ? d.nulIgnore() : d.comIgnore();
    }

    template <class B>

    static double valuedError(const B& block, BlockType type, double p, DiagMode mode) {
        using valued::Null;
        const int H = block.H, W = block.W;
        switch (type) {
        case BlockType::nul: {
            const double S = block.total();
            if (mode == DiagMode::plain) return Null::error(S, H, W, p);
            const double off = S - block.diagonal();
            if (mode == DiagMode::diag)
                return Null::diagonal(block.diagonal(), diagonalGap(block, p), H, p) + off;
            return off;
        }
        case BlockType::com: {
            const auto& g = block.rel->shortfalls(p);
            const double gaps = g.total(block.j, block.i);
            if (mode == DiagMode::plain) return gaps;
            const double off = gaps - g.diagonal(block.j);
            if (mode == DiagMode::diag)
                return Null::diagonal(block.diagonal(), diagonalGap(block, p), H, p) + off;
            return off;
        }
        case BlockType::avg:
            return average(block, p, mode);
        case BlockType::cfn:  // not measured by sums
        case BlockType::rfn:
        case BlockType::reg:
        case BlockType::cre:
        case BlockType::rre:
        case BlockType::dnc:
            break;
        }
        notACode();
    }

    // The diagonal's shortfalls from p, in the diagonal's order.
    template <class B>
    static double diagonalGap(const B& block, double p) {
        const auto& v = block.rel->values();
        const int* list = block.units(block.j);
        double gap = 0.0;
        for (int a = 0; a < block.H; ++a) gap += valued::pos(p - v.m(list[a], list[a]));
        return gap;
    }

    // Also the average type of the binary approach.
    template <class B>
    static double average(const B& block, double p, DiagMode mode) {
        using valued::Average;
        const int H = block.H, W = block.W;
        const double S = block.total();
        if (mode == DiagMode::plain) return Average::error(S, H, W, p);
        if (H == 1) return 0.0;
        const double off = Average::error(S - block.diagonal(), H - 1, W, p);
        if (mode == DiagMode::diag) return Average::diagonal(block.diagonal(), 0.0, H, p) + off;
        return off;
    }
};

}  // namespace
}  // namespace quorvane::search::families
