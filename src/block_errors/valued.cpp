// Placeholder definitions so that the library links.
#include "block_errors.h"

#define BLOCK_ERROR_FN(name)                                              \
    double name(const double* M, int nr, int nc, int relN, int nRowUnits, \
                int nColUnits, const int* rowUnits, const int* colUnits,  \
                int regFun, int homFun, int usePreSpecVal, double preSpecVal)

extern "C" {
BLOCK_ERROR_FN(valNul) { return 0.0; }
BLOCK_ERROR_FN(valNulDiag) { return 0.0; }
BLOCK_ERROR_FN(valNulIgnoreDiag) { return 0.0; }
BLOCK_ERROR_FN(valCom) { return 0.0; }
BLOCK_ERROR_FN(valComDiag) { return 0.0; }
BLOCK_ERROR_FN(valComIgnoreDiag) { return 0.0; }
BLOCK_ERROR_FN(valAvg) { return 0.0; }
BLOCK_ERROR_FN(valAvgDiag) { return 0.0; }
BLOCK_ERROR_FN(valAvgIgnoreDiag) { return 0.0; }
BLOCK_ERROR_FN(valCfn) { return 0.0; }
BLOCK_ERROR_FN(valRfn) { return 0.0; }
BLOCK_ERROR_FN(valReg) { return 0.0; }
BLOCK_ERROR_FN(valCre) { return 0.0; }
BLOCK_ERROR_FN(valRre) { return 0.0; }
}
