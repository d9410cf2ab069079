// First-improvement local search: the neighbours of the current partition
// are tried in random order and the first strictly better one is taken.
#include "optimisation.h"
#include "optimisation/search.h"

using namespace quorvane;
using namespace quorvane::search;

extern "C" {

int randomInt(int m) { return draw(m); }

void randomCall(const int* m, int* result) {
    host::getRngState();
    *result = draw(*m);
    host::putRngState();
}

void optPar(const double* M, const int* nr, const int* nc, const int* nRel,
            const int* isTwoMode, const int* unused6, const int* relDiag,
            const int* nColClu, const int* nRowClu, int* rowCluSize,
            const int* colCluSize, int* rowParArr, const int* colParArr,
            const int* relApproach, const int* maxCand, const int* nCand,
            const int* candType, int* bestType, double* bestErr,
            double* candErr, double* crit, const int* incremental,
            int* trialClu, const int* changedColClu, const int* jointTypes,
            const int* candRegFun, const int* relHomFun,
            const int* candUsePreSpecVal, const double* candPreSpecVal,
            const int* minUnits, const int* /*unused31*/, const int* maxUnits,
            const int* /*unused33*/, int* nBest, int* nPasses,
            const double* candWeight, const int* moveAllowed) {
    runSearch("optPar", isTwoMode,
              "Optimization of two-mode networks is not yet supported\n", [&] {
        const Problem problem{M, nr, nc, nRel, isTwoMode, unused6, relDiag,
                              nColClu, nRowClu, relApproach, maxCand, nCand,
                              candType, jointTypes, candRegFun, relHomFun,
                              candUsePreSpecVal, candPreSpecVal, candWeight,
                              incremental, trialClu};
        const Evaluated current{rowCluSize, rowParArr, bestType,
                                bestErr,    candErr,   crit};
        Neighbourhood search(problem, current, colCluSize, colParArr,
                             changedColClu,
                             {moveAllowed, *minUnits, *maxUnits});
        const Evaluated working = search.working();

        // An accepted trial stays in the working copy, which becomes the
        // current partition of the next pass.
        const auto better = [&](double t) {
            if (*crit > t) return true;
            if (t == *crit) ++*nBest;
            return false;
        };
        for (int pass = 1;; ++pass) {
            *nPasses = pass;
            copyEvaluated(search.shape(), asConst(working), current);
            *nBest = 1;
            if (!search.pass<RandomOrder>(better)) break;
        }
    });
}

}  // extern "C"
