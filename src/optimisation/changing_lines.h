// The lines (rows and columns) whose summaries a trial can change, which
// the maintained summaries keep listed through a search, and the order in
// which a trial changes them.
#pragma once

#include <cstddef>
#include <vector>

#include "optimisation/problem.h"

namespace quorvane::search {

// The lines (rows and columns) that a trial can change, kept through a
// search: of every unit, the lines whose summary in the unit's cluster its
// cell alone carries; of every cluster, the lines that a gained cell can
// change there. list(c) lists the lines of cluster c into them.
struct ChangingLines {
    std::vector<std::vector<int>> carriedRows, carriedCols, openRows, openCols;

    ChangingLines() = default;
    ChangingLines(int n, int k) : carriedRows(n), carriedCols(n), openRows(k), openCols(k) {}

    // Every list afresh.
    template <class List>
    void rebuild(List&& list) {
        for (auto& lines : carriedRows) lines.clear();
        for (auto& lines : carriedCols) lines.clear();
        for (int c = 0; c < static_cast<int>(openRows.size()); ++c) relist(c, list);
    }
    // After a trial between clusters a and b; cluster holds the partition
    // after it. The lists of units of other clusters stay as they are.
    template <class List>
    void update(int a, int b, const int* cluster, List&& list) {
        for (std::size_t z = 0; z < carriedRows.size(); ++z) {
            if (cluster[z] != a && cluster[z] != b) continue;
            carriedRows[z].clear();
            carriedCols[z].clear();
        }
        relist(a, list);
        relist(b, list);
    }

    // How a trial between clusters a and b changes the lines into them:
    // into a they lose the cells of its unit u and gain those of v (none
    // for a move), into b the other way round. rise(i, w) is called when
    // the cells of unit w join cluster i, fall(i, w, gained) when they
    // leave it and those of unit gained (-1: none) join it.
    template <class Rise, class Fall>
    static void forEachChange(const Trial& t, int a, int b, Rise&& rise, Fall&& fall) {
        const std::ptrdiff_t u = t.unit[0], v = t.count == 2 ? t.unit[1] : -1;
        fall(a, u, v);
        rise(b, u);
        if (v < 0) return;
        rise(a, v);
        fall(b, v, u);
    }

private:
    template <class List>
    void relist(int c, List& list) {
        openRows[c].clear();
        openCols[c].clear();
        list(c);
    }
};

}  // namespace quorvane::search
