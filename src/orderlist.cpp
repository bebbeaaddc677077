#include "orderlist.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

OrderListClass::~OrderListClass() {
    porderstruct node = Head;
    while (node != nullptr) {
        porderstruct next = node->next;
        delete node;
        node = next;
    }
}

// Always appends at the true end, whatever the cursor holds, so a stray cursor
// move can never splice a node into the middle of the list.
void OrderListClass::add(const orderstruct &innode) {
    auto *node = new orderstruct{};
    setstate(node, innode);
    node->prev = Tail;
    if (Tail == nullptr)
        Head = node;
    else
        Tail->next = node;
    Tail = node;
    Current = node;
    ++numorder;
    ++changes;
}

orderstruct OrderListClass::getstate(const orderstruct *outnode) {
    orderstruct copy{};
    copy.onumber = outnode->onumber;
    copy.index = outnode->index;
    copy.sttime = outnode->sttime;
    copy.endtime = outnode->endtime;
    copy.require = outnode->require;
    for (int i = 0; i <= outnode->car[0]; ++i)
        copy.car[i] = outnode->car[i];
    copy.alloc = outnode->alloc;
    return copy;
}

void OrderListClass::setstate(porderstruct chnode, const orderstruct &chstruct) {
    chnode->onumber = chstruct.onumber;
    chnode->index = chstruct.index;
    chnode->sttime = chstruct.sttime;
    chnode->endtime = chstruct.endtime;
    chnode->require = chstruct.require;
    for (int i = 0; i <= chstruct.car[0]; ++i)
        chnode->car[i] = chstruct.car[i];
    chnode->alloc = chstruct.alloc;
}

bool OrderListClass::sameorderdata(const OrderListClass &other) const {
    if (numorder != other.numorder)
        return false;
    for (const orderstruct *mine = Head, *theirs = other.Head; mine != nullptr;
         mine = mine->next, theirs = theirs->next) {
        if (mine->onumber != theirs->onumber || mine->index != theirs->index ||
            mine->sttime != theirs->sttime || mine->endtime != theirs->endtime ||
            mine->require != theirs->require || mine->alloc != theirs->alloc ||
            mine->car[0] != theirs->car[0])
            return false;
        for (int i = 1; i <= mine->car[0]; ++i)
            if (mine->car[i] != theirs->car[i])
                return false;
    }
    return true;
}

void OrderListClass::takeorderdata(const OrderListClass &other) {
    for (porderstruct mine = Head, theirs = other.Head; mine != nullptr && theirs != nullptr;
         mine = mine->next, theirs = theirs->next)
        setstate(mine, *theirs);
    ++changes;
    Current = Tail;
}

void OrderListClass::swap(porderstruct a, porderstruct b) {
    orderstruct first = getstate(a);
    orderstruct second = getstate(b);
    setstate(b, first);
    setstate(a, second);
    ++changes;
}

// Pass i takes the earliest start time from position i onwards (the first met
// among equals) and exchanges it into position i. The result depends only on
// the input order, which keeps every list read from one file in step.
//
// A tournament tree over positions finds each pass's leftmost minimum in
// O(log n) instead of walking the rest of the list, and the exchanges are the
// same, so the order, ties included, is the one the plain passes give.
void OrderListClass::sort() {
    if (numorder < 2)
        return;
    std::vector<porderstruct> nodes;
    nodes.reserve(static_cast<std::size_t>(numorder));
    for (porderstruct node = Head; node != nullptr; node = node->next)
        nodes.push_back(node);
    const int count = static_cast<int>(nodes.size());
    int leaves = 1;
    while (leaves < count)
        leaves *= 2;
    // A position's start time and the position in one word, so that the
    // least word is the leftmost least start time; positions taken already
    // and the leaves past the list hold the greatest word.
    constexpr std::uint64_t kDone = std::numeric_limits<std::uint64_t>::max();
    auto entry = [](int key, int p) {
        const auto ordered = static_cast<std::uint32_t>(key) ^ 0x80000000u;
        return (static_cast<std::uint64_t>(ordered) << 32) | static_cast<std::uint32_t>(p);
    };
    std::vector<std::uint64_t> tree(2 * static_cast<std::size_t>(leaves), kDone);
    std::vector<int> key(static_cast<std::size_t>(count));
    for (int p = 0; p < count; ++p) {
        key[p] = nodes[p]->sttime;
        tree[leaves + p] = entry(key[p], p);
    }
    for (int v = leaves - 1; v >= 1; --v)
        tree[v] = std::min(tree[2 * v], tree[2 * v + 1]);
    auto update = [&](int p, std::uint64_t word) {
        int v = leaves + p;
        tree[v] = word;
        for (v /= 2; v >= 1; v /= 2)
            tree[v] = std::min(tree[2 * v], tree[2 * v + 1]);
    };
    for (int i = 0; i + 1 < count; ++i) {
        const int least = static_cast<int>(tree[1] & 0xFFFFFFFFu);
        if (least != i && key[least] < key[i]) {
            swap(nodes[i], nodes[least]);
            key[least] = key[i];
            update(least, entry(key[least], least));
        }
        update(i, kDone);
    }
    Current = Tail;
}
