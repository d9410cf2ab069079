// The dispatch tables and the do-not-care block.
#include "block_errors.h"

extern "C" {

BlockErrorFn pBlockErr[81];
DeviationFn phom[2][4];
SummaryFn pregFuns[3];

double doNotCare(const double*, int, int, int, int, int, const int*,
                 const int*, int, int, int, double) {
    return 0.0;
}

}  // extern "C"

namespace quorvane {
namespace {

// The functions of one block type under the three diagonal modes.
struct Modes {
    BlockErrorFn plain, diag, ignoreDiag;
};

// Types without a diagonal variant judge the diagonal like any other cell.
constexpr Modes same(BlockErrorFn f) { return {f, f, f}; }

// Indexed by approach, then block type.
constexpr Modes blockErrors[3][9] = {
    {  // hom: the average type is judged as the complete type
        {homNul, homNulDiag, homNulIgnoreDiag},
        {homCom, homComDiag, homComIgnoreDiag},
        same(homCfn), same(homRfn), same(homReg), same(homCre), same(homRre),
        {homCom, homComDiag, homComIgnoreDiag},
        same(doNotCare)},
    {  // bin: the average type uses the valued average
        {binNul, binNulDiag, binNulIgnoreDiag},
        {binCom, binComDiag, binComIgnoreDiag},
        same(binCfn), same(binRfn), same(binReg), same(binCre), same(binRre),
        {valAvg, valAvgDiag, valAvgIgnoreDiag},
        same(doNotCare)},
    {  // val
        {valNul, valNulDiag, valNulIgnoreDiag},
        {valCom, valComDiag, valComIgnoreDiag},
        same(valCfn), same(valRfn), same(valReg), same(valCre), same(valRre),
        {valAvg, valAvgDiag, valAvgIgnoreDiag},
        same(doNotCare)},
};

constexpr DeviationFn deviations[2][4] = {{ss, ssP, ss0, ssPmin},
                                          {ad, adP, ad0, adPmin}};

constexpr SummaryFn summaries[3] = {maxv, sumv, meanv};

}  // namespace

void fillDispatchTables() {
    BlockErrorFn* entry = pBlockErr;
    for (const auto& approach : blockErrors) {
        for (const Modes& type : approach) {
            *entry++ = type.plain;
            *entry++ = type.diag;
            *entry++ = type.ignoreDiag;
        }
    }
    for (int h = 0; h < 2; ++h) {
        for (int u = 0; u < 4; ++u) phom[h][u] = deviations[h][u];
    }
    for (int s = 0; s < 3; ++s) pregFuns[s] = summaries[s];
}

}  // namespace quorvane
