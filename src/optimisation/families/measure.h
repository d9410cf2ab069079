// The dispatch of the block families: what each candidate needs the
// summaries to hold, and the measure of the candidates of a block from the
// summaries of its relation. The one-mode summary evaluation and the
// two-mode search both measure through it, each with its own relations.
#pragma once

#include <memory>

#include "optimisation/families/binary_lines.h"
#include "optimisation/families/frame.h"
#include "optimisation/families/homogeneity_lines.h"
#include "optimisation/families/sums.h"
#include "optimisation/families/valued_lines.h"

namespace quorvane::search::families {
// Only the evaluations include this: its functions stay internal to them,
// to be inlined where they are measured.
namespace {

// visit(family) with the family of the functional, regular, row- and
// column-regular types under the approach.
template <class Visit>
decltype(auto) withLineFamily(Approach approach, Visit&& visit) {
    switch (approach) {
    case Approach::hom:
        return visit(HomogeneityLines{});
    case Approach::bin:
        return visit(BinaryLines{});
    case Approach::val:
        return visit(ValuedLines{});
    }
    notACode();
}

// What the summaries of a relation must hold for the candidate c.
void addNeeds(Needs& need, const Candidate& c) {
    switch (c.type) {
    case BlockType::nul:
    case BlockType::com:
    case BlockType::avg:
        Sums::need(need, c);
        return;
    case BlockType::cfn:
    case BlockType::rfn:
    case BlockType::reg:
    case BlockType::cre:
    case BlockType::rre:
        withLineFamily(c.approach, [&](auto family) { family.need(need, c); });
        return;
    case BlockType::dnc:
        return;
    }
    notACode();
}

// The candidate in slot s of a block-relation of relation r.
inline Candidate candidateOf(const Candidates& cand, int r, Index s) {
    return {static_cast<Approach>(cand.relApproach[r]), static_cast<DiagMode>(cand.relDiag[r]),
            static_cast<BlockType>(cand.candType[s]), static_cast<Summary>(cand.candRegFun[s]),
            static_cast<Centre>(cand.candUsePreSpecVal[s]), cand.candPreSpecVal[s]};
}

template <class T>
const T& relationOf(const std::unique_ptr<T>& held) {
    return *held;
}
template <class T>
const T& relationOf(const T& relation) {
    return relation;
}

// The candidates of a block measured from the summaries of its relation,
// with the trial applied, by the formulas and in the orders of the
// cell-by-cell functions. Relation r is relations[r] (or what it points
// to); the columns of block (row, col) are cluster colOffset + col of the
// partition.
template <class Rel, class Relations>
class SummaryMeasureOf : public BlockOf<Rel> {
public:
    using Base = BlockOf<Rel>;

    SummaryMeasureOf(const Candidates& cand, const Relations& relations,
                     const Evaluated& working, int n, Bounds bounding, int colOffset = 0)
        : Base(cand, working, n, bounding), relations_(relations), colOffset_(colOffset) {}

    void block(int row, int col) {
        this->j = row;
        this->i = colOffset_ + col;
        this->H = this->working.cluSize[row];
        this->W = this->working.cluSize[this->i];
    }
    void relation(int r) {
        this->rel = &relationOf(relations_[r]);
        squares_.read = false;
    }

    // Sums of squares of null, complete and average blocks and binary null
    // and complete blocks, the most frequent and the cheapest measures, are
    // formed here; the others are called, which keeps this path short.
    double operator()(int, Index s, DiagMode mode) const {
        const BlockType type = static_cast<BlockType>(this->cand.candType[s]);
        if (type == BlockType::dnc) return 0.0;
        this->slot_ = s;
        const Rel& rel = *this->rel;
        const bool summed = type == BlockType::nul || type == BlockType::com;
        if (rel.approach == Approach::bin && summed) return Sums::binaryError(*this, type, mode);
        if (rel.approach == Approach::hom && rel.homFun == Deviation::ss &&
            (summed || type == BlockType::avg))
            return Sums::squaresError(*this, squares_, type, this->centre(s),
                                      this->cand.candPreSpecVal[s], mode);
        return otherError(type, s, mode);
    }

private:
    // Every measure, by the family of the type, kept out of the frame's
    // loop; the most frequent ones are also formed above.
    [[gnu::noinline]] double otherError(BlockType type, Index s, DiagMode mode) const {
        switch (type) {
        case BlockType::nul:
        case BlockType::com:
        case BlockType::avg:
            return Sums::error(*this, squares_, type, s, mode);
        case BlockType::cfn:
        case BlockType::rfn:
        case BlockType::reg:
        case BlockType::cre:
        case BlockType::rre:
            return withLineFamily(this->rel->approach, [&](auto family) {
                return family.error(*this, type, s, mode);
            });
        case BlockType::dnc:
            return 0.0;
        }
        notACode();
    }

    const Relations& relations_;
    const int colOffset_;
    mutable Sums::Squares squares_{};
};

}  // namespace
}  // namespace quorvane::search::families
