// Binary functional, regular, row- and column-regular blocks, measured from
// the block total and the counts of its non-null rows and columns. On the
// grid of the relation (see SummaryEvaluation::exact) the line sums, and so
// the signs that make a line non-null, are exact: nothing else to check.
#pragma once

#include "block_errors/binary_rules.h"
#include "optimisation/families/frame.h"

namespace quorvane::search::families {
// Only the evaluations include this: its functions stay internal
// to them, to be inlined where they are measured.
namespace {

struct BinaryLines {
    static void need(Needs& need, const Candidate&) { need.lines = true; }

    static bool exact(const Grid&, const Needs&, const double*, int, Deviation) {
        return true;
    }
    // No maxima are counted.
    static bool countsExact(const Grid&, const Needs&, Deviation, int) { return true; }

    template <class B>

    static double error(const B& block, BlockType type, Index, DiagMode) {
        const auto& v = block.rel->values();
        const int H = block.H, W = block.W;
        switch (type) {
        case BlockType::cfn:
            return binary::lineFunctional(H, W, v.nonNullCols(block.j, block.i), block.total());
        case BlockType::rfn:
            return binary::lineFunctional(W, H, v.nonNullRows(block.j, block.i), block.total());
        case BlockType::reg:
            return binary::regular(H, W, v.nonNullRows(block.j, block.i),
                                   v.nonNullCols(block.j, block.i));
        case BlockType::cre:
            return binary::lineRegular(H, W, v.nonNullCols(block.j, block.i));
        case BlockType::rre:
            return binary::lineRegular(W, H, v.nonNullRows(block.j, block.i));
        case BlockType::nul:  // not types of lines
        case BlockType::com:
        case BlockType::avg:
        case BlockType::dnc:
            break;
        }
        notACode();
    }
};

}  // namespace
}  // namespace quorvane::search::families
