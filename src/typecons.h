// Shared planning records, array types and the limits of the model.
//
// Every list is used from index 1 and keeps its count in element 0 (the count
// field named with each list below); element 0 carries nothing else.
#pragma once

#include <array>
#include <cstdint>

#include "orderclass.h"

// Limits of the model. Inputs that break them are refused when read.
constexpr int kMaxCarTypes = 25;    // car types 1..25
constexpr int kMaxCarsPerType = 50; // own and bought cars 1..50
constexpr int kMaxSubsPairs = 25;   // substitution lines
static_assert(kMaxReqTypes >= kMaxSubsPairs + 1, "an entry must hold a substitute per line");
constexpr int kMaxCandidates =
    (kMaxCarTypes + 1) * kMaxCarsPerType; // every car of every acceptable type
constexpr int kMaxRentSet = 299;          // rent set elements 1..299
constexpr int kMaxOverlap = 299;          // overlap set elements 1..299, the target included
constexpr int kLastDay = 730;             // shop timetable covers days 0..730
constexpr int kShopDays = kLastDay + 1;
constexpr int kMaxShopSlots = 10; // slots 1..10 per day
constexpr int kFeasibleSlots = 4; // slots the feasibility test watches
constexpr int kMaxFileName = 254; // characters, without the terminating zero

// An answer letter, in either case: isletter(answer, 'r') for "r" or "R".
constexpr bool isletter(char answer, char lower) {
    return answer == lower || answer == lower - 'a' + 'A';
}

// The problem's global line.
struct GlobalAttrib {
    int glsttime = 0;  // first day of the horizon
    int glendtime = 0; // last day of the horizon, inclusive
    int glmcap = 0;    // shop slots per day; above 0 switches the shop on
};

// One car type, fields in the order of its resource line.
struct CarAttrib {
    int RType = 0;         // type number as written; element 0: the number of types
    int Stock = 0;         // cars of the type, own and bought
    int Utime = 0;         // usage allowance between maintenances (days)
    int Mtime = 0;         // days one maintenance lasts
    int Mcap = 0;          // free shop slots a day needs to take a car of this type
    int Crent = 0;         // rent per day of an entry no company car serves
    int Cafix = 0;         // fixed cost of serving one entry
    int Catd = 0;          // cost per day of serving an entry
    std::int64_t Cbuy = 0; // purchase price
    int Cstock = 0;        // holding cost per day of a bought car
    int Cmaint = 0;        // cost of one maintenance
    int Maxbuy = 0;        // most cars one solution may buy
};

// One substitution pair: type Rtype2 may serve orders requesting Rtype1.
// Element 0's Rtype1 holds the number of pairs.
struct SubsAttrib {
    int Rtype1 = 0;
    int Rtype2 = 0;
};

// The state of one car in one solution.
struct CarStatType {
    int LeftTime = 0;              // usage allowance left (days)
    int AvailableTime = 0;         // first day the car is free
    std::int64_t CostIncurred = 0; // what the car has cost in this solution
};

// One day of a maintenance shop. Cars[0].CarID holds the day's slot count.
struct StatusType {
    int maintavailable = 0; // free slots on the day
    std::array<ACar, kMaxShopSlots + 1> Cars{};
};

// One candidate car for an order entry. Element 0's CarID holds the count.
struct AllocCarStruct {
    int CarID = 0;              // the car's type
    int number = 0;             // its number within the type
    std::int64_t alloccost = 0; // cost of serving the entry with it
};

// Names one order entry; used by the rent set and the overlap set.
struct rentstruct {
    int onumber = 0;
    int index = 0;
};

using CarArray = std::array<CarAttrib, kMaxCarTypes + 1>;
using SubsArray = std::array<SubsAttrib, kMaxSubsPairs + 1>;
using OneCarArray = std::array<CarStatType, kMaxCarsPerType + 1>;
using CarStatArray = std::array<OneCarArray, kMaxCarTypes + 1>;
using StatusArray = std::array<StatusType, kShopDays>;
using CarSetArray = std::array<AllocCarStruct, kMaxCandidates + 1>;
using rentsetarray = std::array<rentstruct, kMaxRentSet + 1>;
using ovlsetarray = std::array<rentstruct, kMaxOverlap + 1>;
using cartypearray = std::array<int, kMaxCarTypes + 1>;
