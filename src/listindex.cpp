/*
 * Snapshots a list's entry pointers into a vector, so a vector index serves as the position.
 * refresh must run before the lookups. The first lookup by order number or entry name fills two
 * hash tables that later ones reuse.
 */
#include "listindex.h"

#include <algorithm>

bool listindex::refresh(OrderListClass &list) {
    if (describes(list))
        return false;
    nodes.clear();
    // The tables still hold positions in the old nodes; clearing the flag makes the next lookup
    // refill them.
    named = false;
    orderstruct *const saved = list.Current;
    for (list.gotohead(); !list.last(); list.gotonext())
        nodes.push_back(list.Current);
    list.Current = saved;
    described = &list;
    generation = list.generation();
    return true;
}

void listindex::name() const {
    if (named)
        return;
    firstposition.reset(nodes.size());
    keyspan.reset(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const orderstruct *entry = nodes[k];
        const int position = static_cast<int>(k);
        // A key already present keeps its value, so the ascending walk leaves the lowest position.
        firstposition.tryemplace(static_cast<std::uint32_t>(entry->onumber), position);
        auto [span, fresh] =
            keyspan.tryemplace(entrykey(entry->onumber, entry->index), Span{position, position});
        // A name at positions 2 and 5 gets {2, 2}, then {2, 5}.
        if (!fresh)
            span->last = position;
    }
    named = true;
}

int listindex::positionof(const orderstruct *entry) const {
    const auto it = std::find(nodes.begin(), nodes.end(), entry);
    return it != nodes.end() ? static_cast<int>(it - nodes.begin()) : -1;
}

int listindex::firstof(int onumber) const {
    name();
    const int *first = firstposition.find(static_cast<std::uint32_t>(onumber));
    return first != nullptr ? *first : -1;
}

Span listindex::spanof(const rentstruct &entry) const {
    name();
    const Span *span = keyspan.find(entrykey(entry.onumber, entry.index));
    // With last below first, a loop over an unknown name's span runs zero times.
    return span != nullptr ? *span : Span{0, -1};
}

void listindex::unallocated(std::vector<int> &positions) const {
    positions.clear();
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (!nodes[k]->alloc)
            positions.push_back(static_cast<int>(k));
}
