// Placeholder definitions so that the library links.
#include "block_errors.h"

#define BLOCK_ERROR_FN(name)                                              \
    double name(const double* M, int nr, int nc, int relN, int nRowUnits, \
                int nColUnits, const int* rowUnits, const int* colUnits,  \
                int regFun, int homFun, int usePreSpecVal, double preSpecVal)

extern "C" {
BLOCK_ERROR_FN(homNul) { return 0.0; }
BLOCK_ERROR_FN(homNulDiag) { return 0.0; }
BLOCK_ERROR_FN(homNulIgnoreDiag) { return 0.0; }
BLOCK_ERROR_FN(homCom) { return 0.0; }
BLOCK_ERROR_FN(homComDiag) { return 0.0; }
BLOCK_ERROR_FN(homComIgnoreDiag) { return 0.0; }
BLOCK_ERROR_FN(homCfn) { return 0.0; }
BLOCK_ERROR_FN(homRfn) { return 0.0; }
BLOCK_ERROR_FN(homReg) { return 0.0; }
BLOCK_ERROR_FN(homCre) { return 0.0; }
BLOCK_ERROR_FN(homRre) { return 0.0; }
}
