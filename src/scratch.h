// Scratch buffers shared by the block error functions, the criterion and
// the optimisers.
// While a ScratchScope is alive on the thread, buffers are kept and reused,
// so an optimiser that opens one scope for its whole search allocates only
// when a buffer has to grow. The outermost scope releases everything.
#pragma once

#include <cstddef>
#include <memory>

namespace quorvane {

class ScratchScope {
public:
    // The buffers, named by what they hold. A function may hold several at
    // once; what it calls while holding one must not take the same one.
    enum Buffer {
        cells,            // copies of a block's cells
        line,             // one row, column or diagonal of a block
        rowSummaries,     // one value per row of a block
        columnSummaries,  // one value per column of a block
        rowGaps,          // the rows' shortfalls from the tie value
        criterionSums,    // the joint candidates' sums over relations
        nBuffers
    };

    ScratchScope() : owner_(active() == nullptr) {
        if (owner_) active() = new Pool();
    }
    ~ScratchScope() {
        if (owner_) {
            delete active();
            active() = nullptr;
        }
    }
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;

    // At least count doubles of the given buffer, contents unspecified.
    // Needs a live scope; throws std::bad_alloc when the memory cannot be had.
    static double* doubles(Buffer which, std::size_t count) {
        Storage& buffer = active()->buffers[which];
        if (count > buffer.capacity) {
            // Release first so that the old and new buffer never coexist.
            buffer.data.reset();
            buffer.capacity = 0;
            buffer.data.reset(new double[count]);
            buffer.capacity = count;
        }
        return buffer.data.get();
    }

private:
    struct Storage {
        std::unique_ptr<double[]> data;
        std::size_t capacity = 0;
    };
    struct Pool {
        Storage buffers[nBuffers];
    };
    static Pool*& active() {
        static thread_local Pool* pool = nullptr;
        return pool;
    }
    bool owner_;
};

}  // namespace quorvane
