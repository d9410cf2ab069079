// The dispatch tables and the do-not-care block.
#include "block_errors.h"

#include <algorithm>

extern "C" {

// Callers pick block error functions, deviation measures and summaries by number through these
// three tables. As globals without initialisers they hold null pointers until fillDispatchTables
// copies in the constants that tablesOf forms at compile time. That call has to come before any
// block error that reads phom or pregFuns, such as homCom or valReg.
BlockErrorFn pBlockErr[quorvane::blockErrorCount];
DeviationFn phom[quorvane::codeCount<Deviation>][quorvane::codeCount<Centre>];
SummaryFn pregFuns[quorvane::codeCount<Summary>];

// Reads none of its arguments, so a block of this type costs nothing whatever its cells hold.
double doNotCare(const double*, int, int, int, int, int, const int*,
                 const int*, int, int, int, double) {
    return 0.0;
}

}  // extern "C"

namespace quorvane {
namespace {

// The functions of one block type under the three diagonal modes.
struct Modes {
    // The brace lists in blockErrorsOf fill these by position, and all three share one type, so
    // the compiler would accept a swapped pair.
    BlockErrorFn plain, diag, ignoreDiag;

    constexpr BlockErrorFn of(DiagMode mode) const {
        switch (mode) {
        case DiagMode::plain:
            return plain;
        case DiagMode::diag:
            return diag;
        case DiagMode::ignoreDiag:
            return ignoreDiag;
        }
        notACode();
    }
};

// Types without a diagonal variant judge the diagonal like any other cell.
constexpr Modes same(BlockErrorFn f) { return {f, f, f}; }

// The functions of one block type under each approach.
constexpr Modes byApproach(Approach approach, Modes hom, Modes bin, Modes val) {
    switch (approach) {
    case Approach::hom:
        return hom;
    case Approach::bin:
        return bin;
    case Approach::val:
        return val;
    }
    notACode();
}

constexpr Modes blockErrorsOf(Approach a, BlockType type) {
    switch (type) {
    case BlockType::nul:
        return byApproach(a, {homNul, homNulDiag, homNulIgnoreDiag},
                          {binNul, binNulDiag, binNulIgnoreDiag},
                          {valNul, valNulDiag, valNulIgnoreDiag});
    case BlockType::com:
        return byApproach(a, {homCom, homComDiag, homComIgnoreDiag},
                          {binCom, binComDiag, binComIgnoreDiag},
                          {valCom, valComDiag, valComIgnoreDiag});
    case BlockType::cfn:
        return byApproach(a, same(homCfn), same(binCfn), same(valCfn));
    case BlockType::rfn:
        return byApproach(a, same(homRfn), same(binRfn), same(valRfn));
    case BlockType::reg:
        return byApproach(a, same(homReg), same(binReg), same(valReg));
    case BlockType::cre:
        return byApproach(a, same(homCre), same(binCre), same(valCre));
    case BlockType::rre:
        return byApproach(a, same(homRre), same(binRre), same(valRre));
    case BlockType::avg:
        // Homogeneity judges the average type as the complete type; the
        // binary approach uses the valued average.
        return byApproach(a, {homCom, homComDiag, homComIgnoreDiag},
                          {valAvg, valAvgDiag, valAvgIgnoreDiag},
                          {valAvg, valAvgDiag, valAvgIgnoreDiag});
    // The approach a plays no part here: every approach and diagonal mode gets the same function.
    case BlockType::dnc:
        return same(doNotCare);
    }
    notACode();
}

// The fixed contents of the three tables, formed when compiling.
struct Tables {
    // The empty initialisers null every entry, which also lets tablesOf declare a Tables without a
    // value in a constexpr function before C++20.
    BlockErrorFn blockErrors[blockErrorCount] = {};
    DeviationFn deviations[codeCount<Deviation>][codeCount<Centre>] = {};
    SummaryFn summaries[codeCount<Summary>] = {};
};

constexpr Tables tablesOf() {
    Tables t;
    for (int a = 0; a < codeCount<Approach>; ++a) {
        for (int b = 0; b < codeCount<BlockType>; ++b) {
            // The casts turn loop counters into enumerators, so BlockType has to be numbered from
            // 0 without gaps; a gap would end in notACode.
            const Modes f = blockErrorsOf(static_cast<Approach>(a), static_cast<BlockType>(b));
            for (int d = 0; d < codeCount<DiagMode>; ++d)
                t.blockErrors[blockErrorIndex(a, b, d)] = f.of(static_cast<DiagMode>(d));
        }
    }
    for (int h = 0; h < codeCount<Deviation>; ++h) {
        // The order of Centre matters outside this loop: homogeneity.cpp reads column 0 for a
        // measure about the values' own centre and column 2 for one about zero.
        for (int u = 0; u < codeCount<Centre>; ++u)
            t.deviations[h][u] = deviationOf(static_cast<Deviation>(h), static_cast<Centre>(u));
    }
    for (int s = 0; s < codeCount<Summary>; ++s)
        t.summaries[s] = summaryOf(static_cast<Summary>(s));
    return t;
}

constexpr Tables fixed = tablesOf();

}  // namespace

// Copies the same constants each time, so a repeated call restores the tables to the same
// contents.
void fillDispatchTables() {
    std::copy_n(fixed.blockErrors, blockErrorCount, pBlockErr);
    // Goes row by row because the rows of phom are arrays, which cannot be assigned whole.
    for (int h = 0; h < codeCount<Deviation>; ++h)
        std::copy_n(fixed.deviations[h], codeCount<Centre>, phom[h]);
    std::copy_n(fixed.summaries, codeCount<Summary>, pregFuns);
}

}  // namespace quorvane
