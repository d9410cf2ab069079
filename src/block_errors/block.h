// One block of one relation, as the block error functions see it: the
// cells m(a, b) in the rows rowUnits[a] and columns colUnits[b] of relation
// relN of the column-major network array M.
#pragma once

#include <cstddef>

namespace quorvane {

struct Block {
    const double* relation;  // first cell of relation relN
    std::ptrdiff_t nr;       // rows per relation: the column stride
    int H;                   // nRowUnits
    int W;                   // nColUnits
    const int* rowUnits;
    const int* colUnits;

    Block(const double* M, int nr_, int nc, int relN, int nRowUnits,
          int nColUnits, const int* rows, const int* cols)
        : relation(M + static_cast<std::ptrdiff_t>(relN) * nr_ * nc),
          nr(nr_), H(nRowUnits), W(nColUnits), rowUnits(rows),
          colUnits(cols) {}

    double operator()(int a, int b) const {
        return relation[colUnits[b] * nr + rowUnits[a]];
    }

    // Column b, read row by row from a to the end: pointer to its start.
    const double* column(int b) const { return relation + colUnits[b] * nr; }
};

// Every cell, columns outer and rows inner: visit(a, b, value).
template <class Visit>
inline void forEachCell(const Block& m, Visit&& visit) {
    for (int b = 0; b < m.W; ++b) {
        const double* col = m.column(b);
        for (int a = 0; a < m.H; ++a) visit(a, b, col[m.rowUnits[a]]);
    }
}

// The traversal of a square diagonal block: for i = 0 .. W-1, first the
// diagonal cell m(i, i), then for j = i+1 .. H-1 the cell m(j, i) below the
// diagonal and its mirror m(i, j).
template <class OnDiagonal, class OffDiagonal>
inline void forEachDiagonalOrder(const Block& m, OnDiagonal&& onDiagonal,
                                 OffDiagonal&& offDiagonal) {
    for (int i = 0; i < m.W; ++i) {
        onDiagonal(m(i, i));
        for (int j = i + 1; j < m.H; ++j) {
            offDiagonal(m(j, i));
            offDiagonal(m(i, j));
        }
    }
}

// The block total S: one running sum from 0.0, columns outer, rows inner.
inline double blockTotal(const Block& m) {
    double s = 0.0;
    forEachCell(m, [&s](int, int, double v) { s += v; });
    return s;
}

// While the criterion measures the candidates of one block and relation,
// every candidate sees the same block: the first that needs its total
// computes it and the others reuse it (null, complete and average blocks
// of a structural model would otherwise sum the block once each). Without
// a live SharedBlockTotal on the thread, of() simply computes the total.
class SharedBlockTotal {
public:
    SharedBlockTotal() : outer_(active()) { active() = this; }
    ~SharedBlockTotal() { active() = outer_; }
    SharedBlockTotal(const SharedBlockTotal&) = delete;
    SharedBlockTotal& operator=(const SharedBlockTotal&) = delete;

    // Called before the candidates of the next block and relation.
    void nextBlock() { known_ = false; }

    static double of(const Block& m) {
        SharedBlockTotal* shared = active();
        if (shared == nullptr) return blockTotal(m);
        if (!shared->known_) {
            shared->total_ = blockTotal(m);
            shared->known_ = true;
        }
        return shared->total_;
    }

private:
    static SharedBlockTotal*& active() {
        static thread_local SharedBlockTotal* current = nullptr;
        return current;
    }
    SharedBlockTotal* outer_;
    bool known_ = false;
    double total_ = 0.0;
};

}  // namespace quorvane
