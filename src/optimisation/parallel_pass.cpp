// First improvement with the trials of each pass evaluated by several
// threads, with the bits of the search on one thread. Until a trial is
// accepted, every trial of a pass is evaluated against the same current
// partition and undone. So the calling thread draws the next trials of the
// pass in their order, the threads evaluate them at once, each on a working
// copy and summaries of its own, and the values are judged in the order of
// the draws: the first strictly better trial is accepted, the ties before
// it counted. The uniforms drawn beyond an accepted trial are the first
// draws of the next pass; those that no pass takes are given back to R's
// stream at the end. Only the calling thread calls R.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "host.h"
#include "optimisation/search.h"
#include "optimisation/search_loops.h"
#include "optimisation/search_problem.h"
#include "team.h"

namespace quorvane::search {
namespace {

// R's uniforms in the order of their draws, drawn as they are needed and
// handed out again after a rewind. Positions count from the first draw.
class UniformStream {
public:
    double next() {
        if (at_ == drawn_.size()) drawn_.push_back(host::unifRand());
        return drawn_[at_++];
    }
    std::size_t position() const { return base_ + at_; }
    void rewind(std::size_t position) { at_ = position - base_; }
    // Forgets the uniforms handed out; later positions stay valid.
    void forgetTaken() {
        drawn_.erase(drawn_.begin(), drawn_.begin() + static_cast<std::ptrdiff_t>(at_));
        base_ += at_;
        at_ = 0;
    }
    // Uniforms drawn from R and not handed out.
    std::size_t ahead() const { return drawn_.size() - at_; }

private:
    std::vector<double> drawn_;
    std::size_t base_ = 0, at_ = 0;
};

// The random order of the search, drawing from the stream: draw(m) is the
// integer part of the next uniform times m.
struct StreamOrder {
    UniformStream& stream;
    int take(IndexList& list, int remaining) {
        return list.takeAt(static_cast<int>(stream.next() * remaining), remaining);
    }
};

using Search = Neighbourhood<SummaryEvaluation>;

// A trial as the search's order drew it (see Neighbourhood::visit), with
// the stream's position after its draws.
struct Drawn {
    int c1, u, c2, v;
    std::size_t after;
};

void searchInThreads(SearchProblem& sp, SummaryEvaluation& evaluation,
                     const host::SavedRngState& saved, const Evaluated& current, int* nBest,
                     int* nPasses, int threads) {
    const Problem& problem = sp.problem();
    Search search(problem, evaluation, current, current.cluSize, current.parArr);
    sp.reserveHelpers(threads - 1);
    std::vector<std::unique_ptr<Search>> own(threads);
    Team team(threads - 1);
    const int size = team.size();

    // Member 0 is the calling thread's search; each helper makes its own
    // copy (and its summaries, kept for the next searches). One that lacks
    // the memory stays out, and the others take its share.
    std::vector<Search*> members(size, nullptr);
    members[0] = &search;
    auto join = [&](int i) {
        if (i == 0) return;
        try {
            SummaryEvaluation* mine = sp.helperSummaries(i - 1, true);
            own[i] = std::make_unique<Search>(search, *mine);
            members[i] = own[i].get();
        } catch (const std::bad_alloc&) {
        }
    };
    team.run(join);

    // The trials accepted so far; member i has applied the first applied[i]
    // of them and started pass started[i].
    const auto keep = [](double) { return true; };
    std::vector<Drawn> accepted;
    std::vector<std::size_t> applied(size, 0);
    std::vector<int> started(size, 0);
    int pass = 0;

    // The trials drawn and not yet judged, their values, and the first of
    // them found better than the current partition (chunk.size(): none).
    std::vector<Drawn> chunk;
    std::vector<double> values;
    std::atomic<std::size_t> next{0}, firstBetter{0};
    const double* crit = current.crit;
    auto evaluate = [&](int i) {
        Search* s = members[i];
        if (s == nullptr) return;
        for (; applied[i] < accepted.size(); ++applied[i]) {
            const Drawn& d = accepted[applied[i]];
            s->tryTrial(d.c1, d.u, d.c2, d.v, keep);
        }
        if (started[i] != pass) {
            s->startPass();
            started[i] = pass;
        }
        const std::size_t count = chunk.size();
        const std::size_t grain =
            std::clamp<std::size_t>(count / (16 * static_cast<std::size_t>(size)), 1, 64);
        const double cur = *crit;
        for (;;) {
            const std::size_t from = next.fetch_add(grain);
            if (from >= count) return;
            for (std::size_t j = from; j < std::min(from + grain, count); ++j) {
                if (j > firstBetter.load(std::memory_order_relaxed)) return;
                const Drawn& d = chunk[j];
                double t = 0;
                const auto record = [&t](double value) {
                    t = value;
                    return false;
                };
                s->tryTrial(d.c1, d.u, d.c2, d.v, record);
                values[j] = t;
                if (cur > t) {
                    std::size_t first = firstBetter.load();
                    while (j < first && !firstBetter.compare_exchange_weak(first, j)) {
                    }
                    return;
                }
            }
        }
    };

    // Judges the values of the chunk in the order of the draws. An
    // accepted trial is applied to the calling thread's copy (the helpers
    // apply it when they next evaluate), and the stream goes back to the
    // draws after it.
    UniformStream stream;
    const auto judgeChunk = [&](const auto& judge) {
        values.assign(chunk.size(), 0.0);
        next = 0;
        firstBetter = chunk.size();
        team.run(evaluate);
        const std::size_t last = std::min(firstBetter.load(), chunk.size() - 1);
        bool kept = false;
        for (std::size_t j = 0; j <= last && !kept; ++j) {
            if (!judge(values[j])) continue;
            const Drawn d = chunk[j];
            stream.rewind(d.after);
            search.tryTrial(d.c1, d.u, d.c2, d.v, keep);
            accepted.push_back(d);
            applied[0] = accepted.size();
            kept = true;
        }
        chunk.clear();
        stream.forgetTaken();
        return kept;
    };

    // Chunks grow while no trial is accepted: the first trials of a pass
    // are often enough, the last pass tries them all.
    const std::size_t smallest = 16 * static_cast<std::size_t>(size);
    const std::size_t largest = 2048 * static_cast<std::size_t>(size);
    StreamOrder order{stream};
    firstImprovementPasses(search, current, nBest, nPasses, [&](const auto& judge) {
        ++pass;
        search.startPass();
        started[0] = pass;
        std::size_t chunkSize = smallest;
        const bool kept = search.visit(order, [&](int c1, int u, int c2, int v) {
            chunk.push_back({c1, u, c2, v, stream.position()});
            if (chunk.size() < chunkSize) return false;
            chunkSize = std::min(2 * chunkSize, largest);
            return judgeChunk(judge);
        });
        return kept || (!chunk.empty() && judgeChunk(judge));
    });

    // Uniforms drawn beyond the last trial: R's stream goes back to where
    // the search on one thread leaves it.
    if (stream.ahead() > 0) {
        saved.restore();
        for (std::size_t i = 0; i < stream.position(); ++i) host::unifRand();
    }
}

}  // namespace

void firstImprovementInThreads(SearchProblem& problem, const Evaluated& current, int* nBest,
                               int* nPasses, int threads) {
    threads = std::min(threads, SearchProblem::mostThreads);
    SummaryEvaluation* summaries = threads > 1 ? problem.summaries() : nullptr;
    if (summaries != nullptr) {
        const host::SavedRngState saved;
        if (saved.saved()) {
            searchInThreads(problem, *summaries, saved, current, nBest, nPasses, threads);
            return;
        }
    }
    firstImprovement(problem, current, current.cluSize, current.parArr, nBest, nPasses);
}

}  // namespace quorvane::search
