// The lines of one orientation (rows or columns) whose state into a cluster
// a trial can change, kept listed through a search, and the rule by which a
// trial changes them.
#pragma once

#include <cstddef>
#include <vector>

#include "optimisation/trial.h"

namespace quorvane::search {

// The state of a line into a cluster is what a summary keeps of its cells
// there: whether one of them is nonzero (NonNullLines), or the level of the
// largest (MaximumCounts). A cell the line gains there can raise the state
// only where the line is open (not at the top state yet) and the cell can
// raise it; a cell it loses can lower it only where that cell alone
// carries it. So are kept: of every cluster, its open lines; of every unit,
// the lines whose state into its cluster its cell alone carries.
//
// A policy says what the state is, for listing the lines:
//   bool open(Index z, int c)           line z is open into cluster c
//   int carrier(Index z, int c, cluster)  the member of c whose cell alone
//                                       carries z's state there, -1: none
// and what a trial does to the lines it can change:
//   std::size_t raisingCount(int i, Index w)  how many lines a cell of
//   forEachRaising(int i, Index w, visit)     unit w joining cluster i can
//                                       raise (or more), and visit(z) for
//                                       each
//   rising(int i, Index w)              the cells of unit w join cluster i;
//                                       returns r: r.ifOpen(z) counts the
//                                       change of a line that w's cell can
//                                       raise if it is open, r.ifRaised(z)
//                                       that of an open line if w's cell
//                                       raises it
//   fall(int i, Index gained, std::size_t lines, visit)
//                                       the cells of a carrier leave i;
//                                       calls visit(lower) once, and
//                                       lower(z) counts the change of a
//                                       carried line z where the cell of
//                                       unit gained (-1: none) that it gains
//                                       there does not hold its state
class ChangingLines {
public:
    using Index = std::ptrdiff_t;

    ChangingLines() = default;
    ChangingLines(int n, int k) : carried_(n), open_(k) {}

    // Every list afresh, for the partition in cluster (-1: listed nowhere).
    template <class Policy>
    void rebuild(const int* cluster, const Policy& policy) {
        for (auto& lines : carried_) lines.clear();
        for (int c = 0; c < static_cast<int>(open_.size()); ++c) relist(c, cluster, policy);
    }
    // After a trial between clusters a and b; cluster holds the partition
    // after it. The lists of units of other clusters stay as they are.
    template <class Policy>
    void update(int a, int b, const int* cluster, const Policy& policy) {
        for (std::size_t z = 0; z < carried_.size(); ++z)
            if (cluster[z] == a || cluster[z] == b) carried_[z].clear();
        relist(a, cluster, policy);
        relist(b, cluster, policy);
    }

    // The lines other than the trial's whose state into its clusters the
    // trial changes, through the policy; trialCluster holds the partition
    // with the trial applied. Into a = from[0] the lines lose the cells of
    // unit u = unit[0] and gain those of v = unit[1] (none for a move), into
    // b = to[0] the other way round. A rise reads the shorter of the lines
    // the gained cells can raise and the open lines.
    template <class Policy>
    void trial(const Trial& t, const int* trialCluster, Policy&& policy) const {
        const Index u = t.unit[0], v = t.count == 2 ? t.unit[1] : -1;
        const int a = t.from[0], b = t.to[0];
        const auto other = [&](Index z) { return trialCluster[z] >= 0 && z != u && z != v; };
        // The cells of unit w join cluster i.
        const auto rise = [&](int i, Index w) {
            const std::vector<int>& open = open_[i];
            const auto rising = policy.rising(i, w);
            if (policy.raisingCount(i, w) < open.size()) {
                policy.forEachRaising(i, w, [&](Index z) {
                    if (other(z)) rising.ifOpen(z);
                });
            } else {
                for (const int z : open)
                    if (other(z)) rising.ifRaised(z);
            }
        };
        // The cells of unit w leave cluster i, which gains those of unit
        // gained (-1: none).
        const auto fall = [&](int i, Index w, Index gained) {
            const std::vector<int>& carried = carried_[w];
            if (carried.empty()) return;
            policy.fall(i, gained, carried.size(), [&](auto&& lower) {
                for (const int z : carried)
                    if (other(z)) lower(z);
            });
        };
        fall(a, u, v);
        rise(b, u);
        if (v < 0) return;
        rise(a, v);
        fall(b, v, u);
    }

private:
    template <class Policy>
    void relist(int c, const int* cluster, const Policy& policy) {
        std::vector<int>& open = open_[c];
        open.clear();
        for (Index z = 0; z < static_cast<Index>(carried_.size()); ++z) {
            if (cluster[z] < 0) continue;
            if (policy.open(z, c)) open.push_back(static_cast<int>(z));
            const int w = policy.carrier(z, c, cluster);
            if (w >= 0) carried_[w].push_back(static_cast<int>(z));
        }
    }

    std::vector<std::vector<int>> carried_;  // of every unit
    std::vector<std::vector<int>> open_;     // of every cluster
};

}  // namespace quorvane::search
