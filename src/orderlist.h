// A doubly linked list of order entries with a single cursor.
//
// Nodes are allocated one by one and never moved, so node addresses stay valid
// for the list's lifetime. Only the "order data" (numbers, times, require, the
// acceptable-type list up to its count, alloc) is copied in and out; the other
// fields belong to the node's position.
#pragma once

#include "orderclass.h"

class OrderListClass {
public:
    porderstruct Current = nullptr; // the cursor; null when empty or moved past an end

    OrderListClass() = default;
    OrderListClass(const OrderListClass &) = delete;
    OrderListClass &operator=(const OrderListClass &) = delete;
    ~OrderListClass();

    // Appends a node holding innode's order data at the end; the cursor moves to it.
    void add(const orderstruct &innode);
    bool gotonext() {
        Current = Current->next;
        return Current != nullptr;
    }
    bool gotoprev() {
        Current = Current->prev;
        return Current != nullptr;
    }
    bool last() const { return Current == nullptr; }
    void gotohead() { Current = Head; }
    int getnumorder() const { return numorder; }
    // Raised by every change of which entry stands where (add, swap, sort), so
    // that an index of the list's positions can tell it has gone stale.
    unsigned long long generation() const { return changes; }
    // A copy of the cursor node's order data; its other fields are zero.
    orderstruct getcurrent() const { return getstate(Current); }
    // Ascending sttime by selection sort over positions; ties keep the first met.
    void sort();
    void swap(porderstruct a, porderstruct b);
    // Whether `other` holds the same order data in the same order.
    bool sameorderdata(const OrderListClass &other) const;
    // Takes the order data of `other`, which holds as many entries, node by
    // node: what sorting gives a list that held the same data as `other`
    // before `other` was sorted, without the sort's passes.
    void takeorderdata(const OrderListClass &other);
    // The design's operations on the cursor's alloc flag; the planner writes
    // the flag through Current instead.
    void allocate() { Current->alloc = true; }
    void rent() { Current->alloc = false; }

private:
    porderstruct Head = nullptr;
    porderstruct Tail = nullptr;
    int numorder = 0;
    unsigned long long changes = 0;

    static orderstruct getstate(const orderstruct *outnode);
    static void setstate(porderstruct chnode, const orderstruct &chstruct);
};
