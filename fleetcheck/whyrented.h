// Why each rented entry is rented, worked out from the plan and the problem
// alone: no company car could take it, a free one lacked the allowance and
// the shop had no room for its stay before the order, or a free and able car
// was there and the plan rented the entry all the same.
#pragma once

#include <string>
#include <vector>

#include "check.h"

namespace fleetcheck {

enum class Why {
    nocar,       // no car of any acceptable type exists
    allbusy,     // every car of every acceptable type is busy on some day of the order
    noallowance, // a car is free through the order, but short of allowance with no shop run
    bychoice,    // a car is free and able through the order
};

constexpr int kReasons = 4;

// A car is busy on a day of the order with one of these.
enum class Busy { none, order, maintenance, notbought, full };

struct RentReason {
    int variant = -1; // the rented entry's order, an index into the problem's variants
    Why why = Why::allbusy;
    int type = 0; // the car named: the last of all to be busy, the one short of
    int car = 0;  // allowance, or the free one; car 0 with the shop off (unnamed)
    int day = -1; // allbusy: that car's first busy day in the order;
                  // bychoice: first day of the stay it needs first, -1 for none
    Busy busy = Busy::none;
    int heldby = 0;   // allbusy with Busy::order: the order number keeping the car busy
    int left = 0;     // noallowance: the car's days of use left
    int idlefrom = 0; // noallowance: its idle days before the order, from and to
    int idleto = -1;
    std::string text; // the reason in one sentence
};

// One reason per rented entry, by the problem's variants; the rented entries
// of one variant come one after another and, where there are enough free
// cars, name different ones.
std::vector<RentReason> whyrented(const Problem &problem, const Report &report);

// "every acceptable car busy", for counts and legends.
const char *whyname(Why why);
// "every_car_busy", for machine-readable files.
const char *whykey(Why why);

} // namespace fleetcheck
