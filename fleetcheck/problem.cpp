#include "problem.h"

#include <algorithm>

#include "fileread.h"
#include "memorycheck.h"
#include "orderlist.h"

namespace fleetcheck {

bool OrderVariant::accepts(int type) const {
    return std::find(accepted.begin(), accepted.end(), type) != accepted.end();
}

int Problem::entries() const {
    int total = 0;
    for (const OrderVariant &v : variants)
        total += v.entries;
    return total;
}

std::int64_t Problem::resultlines() const {
    constexpr std::int64_t kSeparators = 3;
    constexpr std::int64_t kTrailing = 16; // empty lines after the maint section
    std::int64_t lines = 2 * static_cast<std::int64_t>(entries()) + kSeparators + kTrailing;
    const std::int64_t horizon =
        std::clamp<std::int64_t>(std::int64_t{glob.glendtime} - glob.glsttime + 1, 0, kShopDays);
    for (int t = 1; t <= types; ++t) {
        const CarAttrib &c = cars[static_cast<std::size_t>(t)];
        const std::int64_t fleet = std::max(0, c.Stock) + std::max(0, c.Maxbuy);
        lines += std::max(0, c.Maxbuy);
        if (shopon())
            lines += fleet * (horizon / std::max(c.Mtime, 1) + 1);
    }
    return lines;
}

namespace {

// The requested type first, then every pair's substitute for it; pairs do not
// chain, exactly as the planner widens an entry's acceptable types.
std::vector<int> acceptedtypes(const Problem &p, int reqtype) {
    std::vector<int> accepted{reqtype};
    for (int k = 1; k <= p.subs[0].Rtype1; ++k)
        if (p.subs[k].Rtype1 == reqtype)
            accepted.push_back(p.subs[k].Rtype2);
    return accepted;
}

void addorderline(Problem &p, const orderstruct &entry, int cars) {
    std::vector<int> &known = p.byonumber[entry.onumber];
    for (int v : known) {
        OrderVariant &same = p.variants[static_cast<std::size_t>(v)];
        if (same.sttime == entry.sttime && same.endtime == entry.endtime &&
            same.reqtype == entry.car[1]) {
            same.entries += cars;
            ++same.orderlines;
            return;
        }
    }
    OrderVariant v;
    v.onumber = entry.onumber;
    v.sttime = entry.sttime;
    v.endtime = entry.endtime;
    v.reqtype = entry.car[1];
    v.entries = cars;
    v.orderlines = 1;
    v.accepted = acceptedtypes(p, v.reqtype);
    known.push_back(static_cast<int>(p.variants.size()));
    p.variants.push_back(v);
}

} // namespace

Problem readproblem(const std::string &path) {
    Problem p;
    p.file = path;
    OrderListClass list;
    filereadclass reader;
    // Weighed first, as the planner does, so that an endless or huge problem
    // is refused in one sentence instead of filling the memory.
    reader.entriesfit = entriesshortfall;
    checkmemory(path.c_str(), reader.CountEntries(path.c_str(), p.glob, p.cars, p.subs));
    reader.ReadFile(path.c_str(), p.glob, p.cars, list, p.subs);
    p.types = p.cars[0].RType;
    // The reader splits an order line of r cars into entries with index 1..r,
    // so an entry with index 1 begins the next order line.
    for (list.gotohead(); !list.last();) {
        const orderstruct first = list.getcurrent();
        int cars = 1;
        while (list.gotonext() && list.Current->index != 1)
            ++cars;
        addorderline(p, first, cars);
    }
    return p;
}

} // namespace fleetcheck
