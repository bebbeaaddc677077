// The planner: the problem, three complete solutions, the run's options and
// every planning operation.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "fileread.h"
#include "maint.h"
#include "orderlist.h"
#include "typecons.h"

// One complete plan.
struct Asolution {
    OrderListClass OrderList; // the plan's own order entries
    CarStatArray cars{};      // cars[t][j]: car j of type t; own cars first, then bought ones
    CarStatArray newcars{};   // newcars[t][0].LeftTime: cars bought; [1..]: purchase records
    maintclass maintshop;
    cartypearray numofbuy{};      // [0]: number of types; [t]: cars of type t bought
    std::int64_t totalcost1 = 0; // rent of the entries no company car serves
    std::int64_t totalcost2 = 0; // what the company's cars cost
    std::int64_t totalcost = 0;  // the sum: the one figure plans are compared by
};

class companyclass {
public:
    // ---- Problem and options ----
    char FileName[kMaxFileName + 1] = {};
    char outfilename1[kMaxFileName + 1] = {};
    char outfilename2[kMaxFileName + 1] = {};
    char outfilename3[kMaxFileName + 1] = {};
    char outfilename4[kMaxFileName + 1] = {};
    GlobalAttrib glob{};
    CarArray carsdata{};
    SubsArray subs{};
    filereadclass filereader;

    // ---- Solutions and scratch ----
    Asolution bestsolution;
    Asolution tempsolution;
    Asolution tempforbuy;
    orderstruct onenode{};
    rentsetarray rentset{};
    int numrent = 0;

    int size = 0;         // search window size
    char type = '\0';     // 'r'/'R': required search; anything else: full search
    char buytype = '\0';  // 'r'/'R': rent heuristic; anything else: allocation heuristic
    bool buy = false;     // some type may be bought
    bool subsallow = false; // allocations may use substitute types

    companyclass() = default;
    companyclass(const companyclass &) = delete;
    companyclass &operator=(const companyclass &) = delete;

    // ---- Run driver ----
    // Asks the six questions on `in`/`out`, plans and writes the result file.
    // Throws InputError on a refused answer or an unusable file.
    void Run(std::istream &in, std::ostream &out);
    // The planning phases after the problem is read, with the substitution answer.
    void Plan(char subschar);

    // ---- Allocation engine ----
    void Initialize(Asolution &onesolution, bool first);
    void Allocate(Asolution &onesolution, const rentstruct *rentset, int numrent);
    void CheckFeasible(Asolution &onesolution, CarSetArray &CarSet, const int *car, int endtime,
                       int duration);
    void AllocCar(Asolution &onesolution, const CarSetArray &CarSet, orderstruct *target);
    bool inrentset(const orderstruct *target, const rentstruct *rentset, int numrent) const;

    // ---- Fleet decisions ----
    void rentdecision(Asolution &onesolution);
    void findoverlap(Asolution &onesolution, orderstruct *target, ovlsetarray &ovlset,
                     int &numoverlap);
    bool inreqtype(const int *target, const int *searchreq) const;
    void generate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap, int numrent);
    void setbest(Asolution &onesolution, Asolution &newsolution);
    void buydecision();
    bool addnewcar(Asolution &onesolution, int CarType);
    void delnewcar(Asolution &onesolution, int CarType);

    // ---- Costing and results ----
    void ComputeCost(Asolution &onesolution);
    // The result file's text for one plan.
    std::string FormatOutput(Asolution &onesolution);
    // Writes the result file named outfilename4, replacing it only once complete.
    void WriteOutput(Asolution &onesolution);

private:
    CarSetArray candidates{}; // scratch of the allocation pass
    CarSetArray mincostset{};

    int countunallocated(Asolution &onesolution);
    orderstruct *nthunallocated(Asolution &onesolution, int n);
    orderstruct *firstwithonumber(Asolution &onesolution, int onumber);
    bool needsmaintenance(const CarStatType &car, int cartype, int duration) const;
    std::int64_t servingcost(int cartype, int duration) const;
    void readproblem(OrderListClass &OrderList);
    static void setshop(Asolution &onesolution, int glmcap);
};
