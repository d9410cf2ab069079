// Structural-equivalence distances of networks of 0/1 ties. Every unit's
// rows and columns become one string of bits, and the squared distance of
// two units counts the bits where their strings differ, corrected for the
// cells of the pair itself. The counts are exact integers: the same as any
// other order of summing the squared differences would give, on any number
// of threads.
#include "starts.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host.h"
#include "team.h"

namespace {

using Word = std::uint64_t;
constexpr int wordBits = 64;

// The number of set bits of x, by halves, nibbles and bytes: portable,
// with no processor instruction of its own.
inline int setBits(Word x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// The strings of bits of all units: for every relation the unit's row (its
// ties to the units 0..n-1), then its column (their ties to it), each
// padded with zeros to whole words.
class Profiles {
public:
    Profiles(const double* M, std::ptrdiff_t n, std::ptrdiff_t nRel)
        : lineWords_((n + wordBits - 1) / wordBits), words_(2 * nRel * lineWords_),
          bits_(static_cast<std::size_t>(n * words_), 0) {
        for (std::ptrdiff_t r = 0; r < nRel; ++r) {
            const double* x = M + r * n * n;
            for (std::ptrdiff_t j = 0; j < n; ++j) {
                for (std::ptrdiff_t i = 0; i < n; ++i) {
                    if (x[i + j * n] == 0) continue;
                    set(unit(i) + row(r), j);
                    set(unit(j) + column(r), i);
                }
            }
        }
    }

    std::ptrdiff_t words() const { return words_; }
    const Word* unit(std::ptrdiff_t u) const { return bits_.data() + u * words_; }
    std::ptrdiff_t row(std::ptrdiff_t r) const { return 2 * r * lineWords_; }
    std::ptrdiff_t column(std::ptrdiff_t r) const { return (2 * r + 1) * lineWords_; }

    // Bit `at` of the line that begins at `line`.
    static int bit(const Word* line, std::ptrdiff_t at) {
        return static_cast<int>((line[at / wordBits] >> (at % wordBits)) & 1U);
    }

private:
    Word* unit(std::ptrdiff_t u) { return bits_.data() + u * words_; }
    static void set(Word* line, std::ptrdiff_t at) {
        line[at / wordBits] |= Word{1} << (at % wordBits);
    }

    std::ptrdiff_t lineWords_, words_;
    std::vector<Word> bits_;
};

// The squared distance of units i and j (i > j).
long distance(const Profiles& p, std::ptrdiff_t relations, std::ptrdiff_t i,
              std::ptrdiff_t j) {
    const Word* a = p.unit(i);
    const Word* b = p.unit(j);
    long count = 0;
    for (std::ptrdiff_t w = 0; w < p.words(); ++w) count += setBits(a[w] ^ b[w]);
    // The plain count compares columns i and j of the rows, and rows i and
    // j of the columns, with the other unit's; the pair's own comparison
    // (loops, ties i -> j and j -> i) replaces those four cells.
    for (std::ptrdiff_t r = 0; r < relations; ++r) {
        const int ii = Profiles::bit(a + p.row(r), i);
        const int jj = Profiles::bit(b + p.row(r), j);
        const int ij = Profiles::bit(a + p.row(r), j);
        const int ji = Profiles::bit(b + p.row(r), i);
        count += (ii != jj) + (ij != ji) - (ii != ji) - (ij != jj) - (ii != ij) - (ji != jj);
    }
    return count;
}

}  // namespace

extern "C" {

void binaryStructuralDistances(const double* M, const int* n, const int* nRel,
                               const int* threads, double* dist) {
    quorvane::host::runGuarded("binaryStructuralDistances", [&] {
        const std::ptrdiff_t units = *n;
        const std::ptrdiff_t relations = *nRel;
        const Profiles p(M, units, relations);
        // Rows j of the pairs (i > j) in turn, to whichever thread is free;
        // the calling thread also looks for interrupts, and stops the others.
        std::atomic<std::ptrdiff_t> next{0};
        std::atomic<bool> stopped{false};
        auto rows = [&](int member) {
            for (std::ptrdiff_t done = 0;; ++done) {
                if (member == 0 && done % 64 == 0) {
                    try {
                        quorvane::host::checkInterrupt();
                    } catch (...) {
                        stopped = true;
                        throw;
                    }
                }
                const std::ptrdiff_t j = next++;
                if (j >= units || stopped) return;
                double* out = dist + j * (units - 1) - j * (j - 1) / 2;
                for (std::ptrdiff_t i = j + 1; i < units; ++i)
                    *out++ = static_cast<double>(distance(p, relations, i, j));
            }
        };
        quorvane::Team team(std::max(*threads, 1) - 1);
        team.run(rows);
    });
}

}  // extern "C"
