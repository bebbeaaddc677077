// The rules one resource must keep: a car's timeline with the shop on, a
// type's count of cars in service with the shop off. Pure functions of their
// inputs, so the checker can judge each reading of an ambiguous plan alone.
#pragma once

#include <utility>
#include <vector>

#include "check.h"
#include "typecons.h"

namespace fleetcheck {

struct CarIdentity {
    int type = 0;
    int car = 0;
    int from = 0; // first day it is free: 0 for an own car, the purchase day if bought
    bool bought = false;
    int buyline = 0; // its buy line, when bought
};

// An order entry a car serves.
struct ChainService {
    int line = 0;
    int onumber = 0;
    int sttime = 0;
    int endtime = 0;
};

struct ChainStay {
    int line = 0;
    int day = 0; // the maint line's date
};

struct ChainResult {
    std::vector<Finding> findings;
    int violations = 0;
    int charged = 0;                           // maintenance stays charged to the car
    std::vector<Maint> maint;                  // per service, in input order
    std::vector<int> prepares;                 // per stay: input index of its service, or -1
    std::vector<std::pair<int, int>> certain;  // per stay: days it surely spends in the shop
    std::vector<std::pair<int, int>> possible; // per stay: days it may spend there
    std::vector<int> shifts;  // the shifts of the car's stay dates that place every stay
    std::vector<int> assumed; // input indices of services maintained unseen
};

// A car serves orders one after another, free again on each end day; each
// maintenance stay lies in the idle days right before the order it prepares,
// and the allowance rule says which orders need one.
ChainResult checkchain(const CarIdentity &car, const CarAttrib &attrib, const GlobalAttrib &glob,
                       const std::vector<ChainService> &services,
                       const std::vector<ChainStay> &stays);

// With the shop off cars are not named: per day 0..730, the entries a type
// serves and the cars it has then, own and bought.
struct TypeLoad {
    std::vector<int> inservice; // per day: entries the type serves then
    std::vector<int> available; // per day: cars it has then
};

TypeLoad loadoftype(int own, const std::vector<int> &purchasedays,
                    const std::vector<ChainService> &services);

// With the shop off cars are not named: a type's entries in service at any
// moment, with its bought cars not yet delivered, must not outnumber its cars.
std::vector<Finding> checktypecount(int type, int own, const std::vector<int> &purchasedays,
                                    const std::vector<ChainService> &services);

} // namespace fleetcheck
