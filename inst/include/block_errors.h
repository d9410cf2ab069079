// Block error measures: the functions that measure how far one block of one
// relation lies from an ideal block, the summaries and deviation measures
// they use, and the three dispatch tables through which they are reached.
#pragma once

#ifndef __cplusplus
#error "block_errors.h is a C++ header"
#endif

#include "codes.h"

namespace quorvane {
// The entries of pBlockErr, and the entry for an approach, a block type and
// a diagonal mode.
constexpr int blockErrorCount =
    codeCount<Approach> * codeCount<BlockType> * codeCount<DiagMode>;
constexpr int blockErrorIndex(int approach, int type, int mode) {
    return (approach * codeCount<BlockType> + type) * codeCount<DiagMode> + mode;
}
}  // namespace quorvane

extern "C" {

typedef double (*BlockErrorFn)(const double* M, int nr, int nc, int relN,
                               int nRowUnits, int nColUnits,
                               const int* rowUnits, const int* colUnits,
                               int regFun, int homFun, int usePreSpecVal,
                               double preSpecVal);
typedef double (*DeviationFn)(double* values, int count, double preSpecVal);
typedef double (*SummaryFn)(const double* values, int count);

// pBlockErr[blockErrorIndex(approach, blockType, diagMode)],
// phom[homFun][usePreSpecVal], pregFuns[regFun]. Filled by critFun.
extern BlockErrorFn pBlockErr[quorvane::blockErrorCount];
extern DeviationFn phom[quorvane::codeCount<Deviation>][quorvane::codeCount<Centre>];
extern SummaryFn pregFuns[quorvane::codeCount<Summary>];

#define BLOCK_ERROR_FN(name)                                              \
    double name(const double* M, int nr, int nc, int relN, int nRowUnits, \
                int nColUnits, const int* rowUnits, const int* colUnits,  \
                int regFun, int homFun, int usePreSpecVal, double preSpecVal)

BLOCK_ERROR_FN(doNotCare);

// Binary approach.
BLOCK_ERROR_FN(binNul);
BLOCK_ERROR_FN(binNulDiag);
BLOCK_ERROR_FN(binNulIgnoreDiag);
BLOCK_ERROR_FN(binCom);
BLOCK_ERROR_FN(binComDiag);
BLOCK_ERROR_FN(binComIgnoreDiag);
BLOCK_ERROR_FN(binCfn);
BLOCK_ERROR_FN(binRfn);
BLOCK_ERROR_FN(binReg);
BLOCK_ERROR_FN(binCre);
BLOCK_ERROR_FN(binRre);

// Valued approach (the average functions also serve the binary approach).
BLOCK_ERROR_FN(valNul);
BLOCK_ERROR_FN(valNulDiag);
BLOCK_ERROR_FN(valNulIgnoreDiag);
BLOCK_ERROR_FN(valCom);
BLOCK_ERROR_FN(valComDiag);
BLOCK_ERROR_FN(valComIgnoreDiag);
BLOCK_ERROR_FN(valAvg);
BLOCK_ERROR_FN(valAvgDiag);
BLOCK_ERROR_FN(valAvgIgnoreDiag);
BLOCK_ERROR_FN(valCfn);
BLOCK_ERROR_FN(valRfn);
BLOCK_ERROR_FN(valReg);
BLOCK_ERROR_FN(valCre);
BLOCK_ERROR_FN(valRre);

// Homogeneity approach.
BLOCK_ERROR_FN(homNul);
BLOCK_ERROR_FN(homNulDiag);
BLOCK_ERROR_FN(homNulIgnoreDiag);
BLOCK_ERROR_FN(homCom);
BLOCK_ERROR_FN(homComDiag);
BLOCK_ERROR_FN(homComIgnoreDiag);
BLOCK_ERROR_FN(homCfn);
BLOCK_ERROR_FN(homRfn);
BLOCK_ERROR_FN(homReg);
BLOCK_ERROR_FN(homCre);
BLOCK_ERROR_FN(homRre);

#undef BLOCK_ERROR_FN

// Summaries of a vector (pregFuns).
double maxv(const double* values, int count);
double sumv(const double* values, int count);
double meanv(const double* values, int count);

// Deviation measures (phom). ad and adPmin sort values in place.
double ss(double* values, int count, double preSpecVal);
double ssP(double* values, int count, double preSpecVal);
double ss0(double* values, int count, double preSpecVal);
double ssPmin(double* values, int count, double preSpecVal);
double ad(double* values, int count, double preSpecVal);
double adP(double* values, int count, double preSpecVal);
double ad0(double* values, int count, double preSpecVal);
double adPmin(double* values, int count, double preSpecVal);

}  // extern "C"

namespace quorvane {

// Writes the fixed contents of the three tables.
void fillDispatchTables();

// The contents of phom and pregFuns, for code that may run before critFun
// has filled the tables.
constexpr DeviationFn byCentre(Centre centre, DeviationFn own, DeviationFn prespec,
                               DeviationFn zero, DeviationFn larger) {
    switch (centre) {
    case Centre::own:
        return own;
    case Centre::prespec:
        return prespec;
    case Centre::zero:
        return zero;
    case Centre::larger:
        return larger;
    }
    notACode();
}

constexpr DeviationFn deviationOf(Deviation measure, Centre centre) {
    switch (measure) {
    case Deviation::ss:
        return byCentre(centre, ss, ssP, ss0, ssPmin);
    case Deviation::ad:
        return byCentre(centre, ad, adP, ad0, adPmin);
    }
    notACode();
}

constexpr SummaryFn summaryOf(Summary summary) {
    switch (summary) {
    case Summary::max:
        return maxv;
    case Summary::sum:
        return sumv;
    case Summary::mean:
        return meanv;
    }
    notACode();
}

}  // namespace quorvane
