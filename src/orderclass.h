// One order entry: a node of an order list, standing for one car of one order line.
#pragma once

#include <array>
#include <cstdint>

// Acceptable types of one entry: the requested type and a substitute for each
// of at most 25 substitution lines. Every entry of every solution has room
// for all of them, so the bound sets much of an entry's memory.
constexpr int kMaxReqTypes = 26;

// A car named together with an order: in an entry, the car serving it; in a
// shop slot, the car maintained on that day. CarID 0 means no car.
struct ACar {
    int CarID = 0;   // the car's type
    int number = 0;  // its number within the type
    int orderno = 0; // onumber of the order involved
};

// Acceptable-type list: car[0] the count, car[1] the requested type, then substitutes.
using reqtype = std::array<int, kMaxReqTypes + 1>;

struct orderstruct;
using porderstruct = orderstruct *;

struct orderstruct {
    int onumber = 0;     // order number, shared by the entries of one line
    int index = 0;       // which of the line's cars this entry stands for (1..r)
    int sttime = 0;      // first day
    int endtime = 0;     // end day; the car is free again from this day
    int require = 0;     // cars the entry stands for: always 1
    reqtype car{};       // acceptable types
    ACar allocatedcar{}; // the company car serving the entry; all 0 when none
    bool alloc = false;  // true: a company car serves it; false: rented
    porderstruct prev = nullptr;
    porderstruct next = nullptr;
};
