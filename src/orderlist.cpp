#include "orderlist.h"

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
}

bool OrderListClass::gotonext() {
    Current = Current->next;
    return Current != nullptr;
}

bool OrderListClass::gotoprev() {
    Current = Current->prev;
    return Current != nullptr;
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

void OrderListClass::swap(porderstruct a, porderstruct b) {
    orderstruct first = getstate(a);
    orderstruct second = getstate(b);
    setstate(b, first);
    setstate(a, second);
}

// Pass i takes the earliest start time from position i onwards (the first met
// among equals) and exchanges it into position i. The result depends only on
// the input order, which keeps every list read from one file in step.
void OrderListClass::sort() {
    if (numorder < 2)
        return;
    porderstruct first = Head;
    for (int i = 1; i < numorder && first != nullptr; ++i, first = first->next) {
        porderstruct temp = first;
        for (porderstruct node = first->next; node != nullptr; node = node->next)
            if (node->sttime < temp->sttime)
                temp = node;
        if (temp != first)
            swap(first, temp);
    }
    Current = Tail;
}
