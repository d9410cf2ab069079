// Values kept for every block of a partition, and for the diagonal of every
// cluster, of the current partition and with one trial applied.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quorvane::search {

// visit(j, i) for each block of k clusters whose row or column cluster is
// a or b, the two clusters of a trial, once each.
template <class Visit>
void forEachChangedBlock(int a, int b, int k, Visit&& visit) {
    for (const int j : {a, b})
        for (int i = 0; i < k; ++i) visit(j, i);
    for (const int i : {a, b})
        for (int j = 0; j < k; ++j)
            if (j != a && j != b) visit(j, i);
}

// width values of every block (j, i) of k clusters and, with diagonals, of
// every cluster's diagonal, for the current partition and with a trial
// applied; fixedWidth, if not 0, is the width, known where the values are
// read. A trial between clusters a and b changes only the blocks in the
// rows and columns of a and b and the diagonals of a and b: once opened, it
// writes all their values through trialBlock and trialDiagonal (or changes
// them from the current values, openFromCurrent) before they are read.
//
// The trial's values are kept beside a copy of the current ones everywhere
// else, so that a read needs no test of the block: a trial of another pair
// of clusters first restores the blocks the last one changed, and a trial
// of the same pair overwrites them all. The search tries many trials of one
// pair in a row (a move, then the exchanges of the same two clusters).
template <class T, int fixedWidth = 0>
class TrialOverlay {
public:
    using Index = std::ptrdiff_t;

    TrialOverlay() = default;
    TrialOverlay(int k, bool diagonals, int width = fixedWidth)
        : k_(k), width_(width), diagonals_(diagonals),
          diagonalsAt_(static_cast<Index>(k) * k * width),
          current_(static_cast<std::size_t>(diagonalsAt_ +
                                            (diagonals ? static_cast<Index>(k) * width : 0))),
          trial_(current_.size()) {}

    // With the trial applied, if one is open.
    const T* block(int j, int i) const { return &trial_[at(j, i)]; }
    const T* diagonal(int c) const { return &trial_[diagonalAt(c)]; }

    // Of the current partition; built from clear() to built(), without a
    // trial, and only read otherwise.
    T* currentBlock(int j, int i) { return &current_[at(j, i)]; }
    const T* currentBlock(int j, int i) const { return &current_[at(j, i)]; }
    T* currentDiagonal(int c) { return &current_[diagonalAt(c)]; }
    const T* currentDiagonal(int c) const { return &current_[diagonalAt(c)]; }
    // Every current value 0.
    void clear() {
        std::fill(current_.begin(), current_.end(), T{});
        a_ = b_ = -1;
    }
    // The current values are complete.
    void built() { trial_ = current_; }

    // A trial between clusters a and b, whose values are written next.
    void open(int a, int b) {
        if (!(a == a_ && b == b_) && !(a == b_ && b == a_)) restore();
        a_ = a;
        b_ = b;
    }
    // The same, whose values start as the current ones, for a trial that
    // changes them.
    void openFromCurrent(int a, int b) {
        open(a, b);
        copyChanged(current_, trial_);
    }
    T* trialBlock(int j, int i) { return &trial_[at(j, i)]; }
    T* trialDiagonal(int c) { return &trial_[diagonalAt(c)]; }

    // The trial's values become the current ones; no trial is applied.
    void accept() {
        copyChanged(trial_, current_);
        a_ = b_ = -1;
    }
    // No trial is applied: every value is the current one.
    void restore() {
        copyChanged(current_, trial_);
        a_ = b_ = -1;
    }

private:
    // The values of each block and diagonal the open trial changes, if
    // any, from one copy to the other: the rows of blocks of a and b, each
    // contiguous, and the blocks of a and b in the other rows.
    void copyChanged(const std::vector<T>& from, std::vector<T>& to) {
        if (a_ < 0) return;
        const Index width = this->width(), row = static_cast<Index>(k_) * width;
        const T* source = from.data();
        T* target = to.data();
        for (const int j : {a_, b_}) std::copy_n(source + j * row, row, target + j * row);
        const Index a = a_ * width, b = b_ * width;
        for (int j = 0; j < k_; ++j) {
            if (j == a_ || j == b_) continue;
            const Index first = j * row;
            std::copy_n(source + first + a, width, target + first + a);
            std::copy_n(source + first + b, width, target + first + b);
        }
        if (!diagonals_) return;
        for (const int c : {a_, b_})
            std::copy_n(source + diagonalAt(c), width, target + diagonalAt(c));
    }
    Index width() const { return fixedWidth ? fixedWidth : width_; }
    Index at(int j, int i) const { return (static_cast<Index>(j) * k_ + i) * width(); }
    Index diagonalAt(int c) const { return diagonalsAt_ + c * width(); }

    int k_ = 0, width_ = 0;
    bool diagonals_ = false;
    Index diagonalsAt_ = 0;  // where the diagonals' values begin
    std::vector<T> current_, trial_;
    int a_ = -1, b_ = -1;  // the trial's clusters, -1 without a trial
};

}  // namespace quorvane::search
