// A trial of a search: the move of one unit to another cluster, or the
// exchange of two units of different clusters.
#pragma once

namespace quorvane::search {

// A trial changes the cluster of one unit (a move) or of two (an exchange).
// The first unit leaves from[0] for to[0]; the second, of an exchange,
// leaves to[0] for from[0].
struct Trial {
    int count;
    int unit[2];
    int from[2];
    int to[2];
};

// No trial: the partition as it is.
inline constexpr Trial noTrial{0, {-1, -1}, {-1, -1}, {-1, -1}};

}  // namespace quorvane::search
