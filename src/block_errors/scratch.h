// Scratch buffers shared by the block error functions and the criterion.
// While a ScratchScope is alive on the thread, buffers are kept and reused,
// so an optimiser that opens one scope for its whole search allocates only
// when a buffer has to grow. The outermost scope releases everything.
#pragma once

#include <cstddef>
#include <memory>

namespace quorvane {

class ScratchScope {
public:
    // Independent buffers that one function may hold at the same time.
    enum Slot { first, second, third, fourth, criterionSums, nSlots };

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

    // At least count doubles of the given slot, contents unspecified. Needs
    // a live scope; throws std::bad_alloc when the memory cannot be had.
    static double* doubles(Slot slot, std::size_t count) {
        Buffer& buffer = active()->buffers[slot];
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
    struct Buffer {
        std::unique_ptr<double[]> data;
        std::size_t capacity = 0;
    };
    struct Pool {
        Buffer buffers[nSlots];
    };
    static Pool*& active() {
        static thread_local Pool* pool = nullptr;
        return pool;
    }
    bool owner_;
};

}  // namespace quorvane
