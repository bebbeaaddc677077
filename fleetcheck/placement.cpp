/*
 * Assigns lines to orders by sending one unit of flow per line from the source through a line
 * node, an order node and a group node to the sink. Flow holds the network and finds the maximum
 * flow; placelines builds it, runs it twice and reads the assignment back from the edges between
 * lines and orders. The first run must fill every group's least before the second may use the
 * remaining capacity, since both runs work on the same edges.
 */
#include "placement.h"

#include <algorithm>
#include <limits>

namespace fleetcheck {

namespace {

// Maximum flow by shortest augmenting paths in layers. Raising a capacity
// and running again keeps the flow found so far: an augmenting path never
// leaves the sink, so the flow into it only grows.
class Flow {
public:
    explicit Flow(int nodes) : first(static_cast<std::size_t>(nodes), -1) {}

    // Edges are stored in pairs: the forward edge gets an even index and its reverse the odd one
    // after it, so index ^ 1 is the partner of either. Nothing else may append to edges, or the
    // pairing breaks. The returned index stays valid as edges are added.
    int add(int from, int to, int capacity) {
        edges.push_back(Edge{to, capacity, first[static_cast<std::size_t>(from)]});
        first[static_cast<std::size_t>(from)] = static_cast<int>(edges.size()) - 1;
        edges.push_back(Edge{from, 0, first[static_cast<std::size_t>(to)]});
        first[static_cast<std::size_t>(to)] = static_cast<int>(edges.size()) - 1;
        return static_cast<int>(edges.size()) - 2;
    }
    void raise(int edge, int capacity) { edges[static_cast<std::size_t>(edge)].left += capacity; }
    // What has passed along an edge added with `add`.
    int carried(int edge) const { return edges[static_cast<std::size_t>(edge) ^ 1U].left; }

    // Returns only the flow added by this call, so a caller that runs twice sums the results. Each
    // round relabels the layers and then pushes until no path is left in them.
    long long run(int source, int sink) {
        long long total = 0;
        while (layer(source, sink)) {
            next = first;
            while (const int pushed = push(source, sink, std::numeric_limits<int>::max()))
                total += pushed;
        }
        return total;
    }

private:
    struct Edge {
        int to;
        int left; // capacity left
        int after;
    };
    std::vector<Edge> edges;
    std::vector<int> first;
    std::vector<int> next;
    std::vector<int> depth;

    // Labels each node with its distance from the source over edges with capacity left, -1 meaning
    // unreachable. The queue grows while it is walked, hence the index loop.
    bool layer(int source, int sink) {
        depth.assign(first.size(), -1);
        std::vector<int> queue{source};
        depth[static_cast<std::size_t>(source)] = 0;
        for (std::size_t k = 0; k < queue.size(); ++k)
            for (int e = first[static_cast<std::size_t>(queue[k])]; e >= 0;
                 e = edges[static_cast<std::size_t>(e)].after) {
                const Edge &edge = edges[static_cast<std::size_t>(e)];
                if (edge.left > 0 && depth[static_cast<std::size_t>(edge.to)] < 0) {
                    depth[static_cast<std::size_t>(edge.to)] =
                        depth[static_cast<std::size_t>(queue[k])] + 1;
                    queue.push_back(edge.to);
                }
            }
        return depth[static_cast<std::size_t>(sink)] >= 0;
    }

    int push(int node, int sink, int limit) {
        if (node == sink)
            return limit;
        // e is a reference into next, so an edge that proved useless stays skipped until run
        // resets the cursors. A successful push returns before advancing, leaving the edge to be
        // tried again.
        for (int &e = next[static_cast<std::size_t>(node)]; e >= 0;
             e = edges[static_cast<std::size_t>(e)].after) {
            Edge &edge = edges[static_cast<std::size_t>(e)];
            // Going exactly one layer deeper each time keeps the recursion free of cycles.
            if (edge.left <= 0 || depth[static_cast<std::size_t>(edge.to)] !=
                                      depth[static_cast<std::size_t>(node)] + 1)
                continue;
            if (const int pushed = push(edge.to, sink, std::min(limit, edge.left))) {
                edge.left -= pushed;
                // What the reverse edge gains lets a later path undo this choice, and is also what
                // carried reads.
                edges[static_cast<std::size_t>(e) ^ 1U].left += pushed;
                return pushed;
            }
        }
        return 0;
    }
};

} // namespace

// Nodes: source, sink, then the lines, the orders and the groups. The least
// lines of every group are met first, with the group-to-sink edges at their
// least; then they are raised to their most.
std::optional<std::vector<int>> placelines(const PlacementProblem &problem) {
    const int lines = static_cast<int>(problem.choices.size());
    const int orders = static_cast<int>(problem.room.size());
    const int groups = static_cast<int>(problem.bounds.size());
    constexpr int source = 0;
    constexpr int sink = 1;
    auto linenode = [](int k) { return 2 + k; };
    auto ordernode = [&](int v) { return 2 + lines + v; };
    auto groupnode = [&](int g) { return 2 + lines + orders + g; };
    Flow flow(2 + lines + orders + groups);
    std::vector<std::vector<std::pair<int, int>>> choiceedges(static_cast<std::size_t>(lines));
    for (int k = 0; k < lines; ++k) {
        flow.add(source, linenode(k), 1);
        for (int v : problem.choices[static_cast<std::size_t>(k)])
            choiceedges[static_cast<std::size_t>(k)].push_back(
                {v, flow.add(linenode(k), ordernode(v), 1)});
    }
    for (int v = 0; v < orders; ++v)
        flow.add(ordernode(v), groupnode(problem.groupof[static_cast<std::size_t>(v)]),
                 std::max(0, problem.room[static_cast<std::size_t>(v)]));
    long long least = 0;
    std::vector<int> groupedges;
    for (const auto &[low, high] : problem.bounds) {
        // A negative least counts as 0. Bounds (2,5) give an edge of capacity 2 now, raised by 3
        // later; (-1,4) start at 0 and are raised by 4.
        if (low > high || high < 0)
            return std::nullopt;
        least += std::max(low, 0);
        groupedges.push_back(
            flow.add(groupnode(static_cast<int>(groupedges.size())), sink, std::max(low, 0)));
    }
    long long placed = flow.run(source, sink);
    // The total reaches least only if every group edge is full, so one short group is enough to
    // fail.
    if (placed < least)
        return std::nullopt;
    for (int g = 0; g < groups; ++g) {
        const auto &[low, high] = problem.bounds[static_cast<std::size_t>(g)];
        flow.raise(groupedges[static_cast<std::size_t>(g)], high - std::max(low, 0));
    }
    placed += flow.run(source, sink);
    // Each line has one unit from the source, so placed can at most equal lines. A line without
    // choices ends here; no lines and no least give an empty vector instead.
    if (placed < lines)
        return std::nullopt;
    std::vector<int> orderof(static_cast<std::size_t>(lines), -1);
    // With all lines placed, exactly one choice edge of each line carries its unit, so no -1
    // remains.
    for (int k = 0; k < lines; ++k)
        for (const auto &[v, edge] : choiceedges[static_cast<std::size_t>(k)])
            if (flow.carried(edge) > 0)
                orderof[static_cast<std::size_t>(k)] = v;
    return orderof;
}

} // namespace fleetcheck
