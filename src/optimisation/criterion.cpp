// The criterion of a partition: for every block and relation the smallest
// weighted error among the candidate block types, summed over all blocks.
#include "optimisation/criterion.h"

#include <cstddef>

#include "block_errors.h"
#include "block_errors/block.h"
#include "host.h"
#include "optimisation.h"
#include "optimisation/arguments.h"
#include "scratch.h"

namespace quorvane {
namespace {

// Every candidate measured by its block error function on the block's cells.
class CellwiseMeasure {
public:
    CellwiseMeasure(const Network& network, const Candidates& cand,
                    const Clusters& rows, const Clusters& cols)
        : net_(network), cand_(cand), rows_(rows), cols_(cols) {}

    // evaluateBlocks calls this before it measures any candidate of the block, since the error
    // call takes its sizes and unit lists from j_ and i_.
    void block(int j, int i) { j_ = j; i_ = i; }
    void relation(int) { sharedTotal_.nextBlock(); }

    // Returns the unweighted error; evaluateBlocks multiplies it by candWeight[s]. The approach
    // and homogeneity function are read per relation r, the other parameters per slot s.
    double operator()(int r, std::ptrdiff_t s, DiagMode mode) const {
        const BlockErrorFn error = pBlockErr[blockErrorIndex(
            cand_.relApproach[r], cand_.candType[s], static_cast<int>(mode))];
        return error(net_.M, net_.nr, net_.nc, r, rows_.size[j_],
                     cols_.size[i_], rows_.units(j_), cols_.units(i_),
                     cand_.candRegFun[s], cand_.relHomFun[r],
                     cand_.candUsePreSpecVal[s], cand_.candPreSpecVal[s]);
    }

private:
    // References, not copies: the arguments of evaluateCriterion must outlive the measure.
    const Network& net_;
    const Candidates& cand_;
    const Clusters& rows_;
    const Clusters& cols_;
    SharedBlockTotal sharedTotal_;
    int j_ = 0, i_ = 0;
};

}  // namespace

void evaluateCriterion(const Network& network, const Candidates& cand,
                       const Clusters& rows, const Clusters& cols,
                       const Selection& selection, const Evaluation& out) {
    // Must come before the evaluation, because the measure looks its functions up in pBlockErr.
    fillDispatchTables();
    ScratchScope scope;
    CellwiseMeasure measure(network, cand, rows, cols);
    evaluateBlocks(cand, network.nRel, rows.count, cols.count, selection, out,
                   measure);
}

}  // namespace quorvane

extern "C" void critFun(QUORVANE_PARAMETERS(QUORVANE_CRITFUN)) {
    using namespace quorvane;
    const Candidates cand = candidatesOf(
        relDiag, relApproach, maxCand, nCand, candType, jointTypes, candRegFun,
        relHomFun, candUsePreSpecVal, candPreSpecVal, candWeight);
    arguments::checkCriterion("critFun", {nr, nc, nRel, nColClu, nRowClu, rowCluSize,
                                          colCluSize, rowParArr, colParArr, cand});
    host::runGuarded("critFun", [&] {
        Selection selection;
        // With incremental zero both pointers stay null and every block is measured. Otherwise two
        // entries of each array are read, and bestErr must already hold the errors of the skipped
        // blocks: with three clusters a side and {0, 2} in both arrays, only block (1, 1) adds its
        // stored error.
        if (*incremental != 0) selection = {changedRowClu, changedColClu};
        // The strides are nr and nc, so with nr = 5 the units of row cluster 2 start at
        // rowParArr[10].
        evaluateCriterion({M, *nr, *nc, *nRel}, cand,
                          {*nRowClu, rowCluSize, rowParArr, *nr},
                          {*nColClu, colCluSize, colParArr, *nc}, selection,
                          {bestType, bestErr, candErr, crit});
    });
}
