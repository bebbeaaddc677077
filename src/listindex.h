// The entries of one order list by position, for walks that go by position
// instead of moving the list's cursor.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "orderlist.h"
#include "typecons.h"

// First and last position of a run of positions; empty when first > last.
struct Span {
    int first = 0;
    int last = 0;
};

// One number for an entry's name (onumber, index), as the rent set names it.
constexpr std::uint64_t entrykey(int onumber, int index) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(onumber)) << 32) |
           static_cast<std::uint32_t>(index);
}

// Keys to values, filled once and then only read: open addressing over a
// table of a power of two slots at most half full, with no node per key.
template <typename Value> class keytable {
public:
    // Empties the table for up to `keys` keys.
    void reset(std::size_t keys) {
        std::size_t size = 16;
        while (size < 2 * keys)
            size *= 2;
        slots.assign(size, Slot{});
        shift = 64;
        for (std::size_t s = size; s > 1; s /= 2)
            --shift;
    }
    // The value of `key`, first set to `fresh` where the key is new; says whether it was.
    std::pair<Value *, bool> tryemplace(std::uint64_t key, const Value &fresh) {
        for (std::size_t at = home(key);; at = (at + 1) & (slots.size() - 1)) {
            Slot &slot = slots[at];
            if (!slot.used) {
                slot = Slot{key, fresh, true};
                return {&slot.value, true};
            }
            if (slot.key == key)
                return {&slot.value, false};
        }
    }
    const Value *find(std::uint64_t key) const {
        if (slots.empty())
            return nullptr;
        for (std::size_t at = home(key);; at = (at + 1) & (slots.size() - 1)) {
            const Slot &slot = slots[at];
            if (!slot.used)
                return nullptr;
            if (slot.key == key)
                return &slot.value;
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        Value value{};
        bool used = false;
    };
    std::vector<Slot> slots;
    int shift = 64;
    // Keys that differ only in their low or high bits spread over the table.
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> shift);
    }
};

// Positions count from 0 in list order. The index describes one list as of
// one generation; refresh() rebuilds it when the list is another one or has
// changed since.
class listindex {
public:
    // Returns whether the index was rebuilt; the list's cursor stays where it was.
    bool refresh(OrderListClass &list);
    bool describes(const OrderListClass &list) const {
        return described == &list && generation == list.generation();
    }
    int size() const { return static_cast<int>(nodes.size()); }
    orderstruct *at(int position) const { return nodes[static_cast<std::size_t>(position)]; }
    // The position of an entry of the list; -1 when it is none of them.
    int positionof(const orderstruct *entry) const;
    // The first position with the order number; -1 when there is none.
    int firstof(int onumber) const;
    // The positions an entry name stands on (one order number may stand on
    // several order lines, so other names may lie between them).
    Span spanof(const rentstruct &entry) const;
    // The positions of the entries no company car serves, in list order.
    void unallocated(std::vector<int> &positions) const;
    // Builds the name maps now, so that threads asking later only read.
    void prepare() const { name(); }

private:
    const OrderListClass *described = nullptr;
    unsigned long long generation = 0;
    std::vector<orderstruct *> nodes;
    // Built from nodes on the first question that needs them.
    mutable bool named = false;
    mutable keytable<int> firstposition; // onumber -> its first position
    mutable keytable<Span> keyspan;      // entry name -> positions it matches
    void name() const;
};
