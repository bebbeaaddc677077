// The cars' timelines, or the types' counts with the shop off, and the
// shop's days.
#include "checker.h"

#include <algorithm>

#include "text.h"

namespace fleetcheck::detail {

// The order entries one resource (a car, or a type with the shop off) serves.
std::vector<ChainService> Checker::servicesof(int resource) const {
    std::vector<ChainService> services;
    if (const auto it = resourceservices.find(resource); it != resourceservices.end())
        for (int i : it->second) {
            const Service &s = r.services[static_cast<std::size_t>(i)];
            if (s.variant < 0)
                continue;
            const OrderVariant &v = variant(s.variant);
            services.push_back(ChainService{s.line, v.onumber, v.sttime, v.endtime});
        }
    return services;
}

ChainResult Checker::evalcar(int key) const {
    CarIdentity identity;
    identity.type = key / kCarKeyBase;
    identity.car = key % kCarKeyBase;
    const auto bought = boughtcar.find(key);
    if (identity.car > p.cars[static_cast<std::size_t>(identity.type)].Stock &&
        bought != boughtcar.end()) {
        const Purchase &pu = r.purchases[static_cast<std::size_t>(bought->second)];
        identity.bought = true;
        identity.from = pu.day;
        identity.buyline = pu.line;
    }
    const std::vector<ChainService> services = servicesof(key);
    std::vector<ChainStay> stays;
    if (const auto it = carstays.find(key); it != carstays.end())
        for (int k : it->second)
            stays.push_back(ChainStay{r.stays[static_cast<std::size_t>(k)].line,
                                      plan.maints[static_cast<std::size_t>(k)].c});
    return checkchain(identity, p.cars[static_cast<std::size_t>(identity.type)], p.glob, services,
                      stays);
}

std::vector<Finding> Checker::evaltype(int type) const {
    const std::vector<ChainService> services = servicesof(type);
    std::vector<int> days;
    for (int k : typepurchases[static_cast<std::size_t>(type)])
        days.push_back(r.purchases[static_cast<std::size_t>(k)].day);
    return checktypecount(type, p.cars[static_cast<std::size_t>(type)].Stock, days, services);
}

int Checker::evalresource(int resource, std::int64_t &maintcost) const {
    if (!p.shopon())
        return static_cast<int>(evaltype(resource).size());
    const ChainResult res = evalcar(resource);
    maintcost += static_cast<std::int64_t>(res.charged) *
                 p.cars[static_cast<std::size_t>(resource / kCarKeyBase)].Cmaint;
    return res.violations;
}

void Checker::takecar(int key, const ChainResult &res) {
    const bool unsure = unsettled.count(key) > 0;
    for (Finding f : res.findings) {
        if (unsure) {
            f.kind = Kind::note;
            f.text = "unverified, as its order numbers have too many readings: " + f.text;
        }
        r.findings.push_back(f);
    }
    const auto svc = resourceservices.find(key);
    std::vector<int> inputs;
    if (svc != resourceservices.end())
        for (int i : svc->second)
            if (r.services[static_cast<std::size_t>(i)].variant >= 0)
                inputs.push_back(i);
    for (std::size_t k = 0; k < inputs.size(); ++k)
        r.services[static_cast<std::size_t>(inputs[k])].maint = res.maint[k];
    const auto st = carstays.find(key);
    if (st != carstays.end())
        for (std::size_t k = 0; k < st->second.size(); ++k) {
            Stay &stay = r.stays[static_cast<std::size_t>(st->second[k])];
            stay.firstday = res.certain[k].first;
            stay.lastday = res.certain[k].second;
            stay.prepares =
                res.prepares[k] >= 0 ? inputs[static_cast<std::size_t>(res.prepares[k])] : -1;
        }
    maintcharged[key] = res.charged;
    const CarAttrib &attrib = p.cars[static_cast<std::size_t>(key / kCarKeyBase)];
    for (int k : res.assumed) {
        if (attrib.Mtime <= 0)
            ++assumedzero[key / kCarKeyBase];
        else
            ++assumedoutside;
        if (assumedexample.empty() && attrib.Mtime > 0) {
            const Service &s =
                r.services[static_cast<std::size_t>(inputs[static_cast<std::size_t>(k)])];
            assumedexample = carname(s.type, s.car) + " before order " +
                             std::to_string(variant(s.variant).onumber) + " (alloc line " +
                             std::to_string(s.line) + ")";
        }
    }
}

void Checker::judgeresources() {
    if (!p.shopon()) {
        for (const auto &[type, services] : resourceservices)
            for (const Finding &f : evaltype(type))
                r.findings.push_back(f);
        return;
    }
    std::set<int> cars;
    for (const auto &[key, services] : resourceservices)
        cars.insert(key);
    for (const auto &[key, stays] : carstays)
        cars.insert(key);
    for (int key : cars)
        takecar(key, evalcar(key));
}

// ---- The shop: slots per day, and the free slots a type needs ----

void Checker::checkshop() {
    r.occupancy.assign(kShopDays, 0);
    std::vector<std::vector<int>> onday(kShopDays);
    for (std::size_t k = 0; k < r.stays.size(); ++k) {
        const Stay &st = r.stays[k];
        if (!st.usable)
            continue;
        for (int d = std::max(st.firstday, 0); d <= std::min(st.lastday, kLastDay); ++d) {
            ++r.occupancy[static_cast<std::size_t>(d)];
            onday[static_cast<std::size_t>(d)].push_back(static_cast<int>(k));
        }
    }
    if (!p.shopon())
        return;
    checkslots(onday);
    checkthreshold(onday);
}

// The stay that does not fit is the first one listed beyond the capacity.
void Checker::checkslots(const std::vector<std::vector<int>> &onday) {
    const int capacity = p.glob.glmcap;
    for (int d = 0; d < kShopDays; ++d) {
        if (r.occupancy[static_cast<std::size_t>(d)] <= capacity)
            continue;
        int last = d;
        while (last + 1 < kShopDays && r.occupancy[static_cast<std::size_t>(last + 1)] > capacity)
            ++last;
        std::vector<int> lines;
        for (int k : onday[static_cast<std::size_t>(d)])
            lines.push_back(r.stays[static_cast<std::size_t>(k)].line);
        std::sort(lines.begin(), lines.end());
        const std::string when = d == last ? "day " + std::to_string(d) : period(d, last);
        violate(lines[static_cast<std::size_t>(capacity)],
                "the shop holds " + std::to_string(r.occupancy[static_cast<std::size_t>(d)]) +
                    " cars on " + when + ", above its capacity of " + std::to_string(capacity));
        d = last;
    }
}

// A type's stay needs Mcap free slots on each of its days when it is booked.
// Stays for orders that start earlier were surely booked before it; those
// for orders starting the same day may not have been, and are not counted.
void Checker::checkthreshold(const std::vector<std::vector<int>> &onday) {
    auto preparedstart = [&](const Stay &st) {
        if (st.prepares < 0)
            return -1;
        const Service &s = r.services[static_cast<std::size_t>(st.prepares)];
        if (numbers.at(variant(s.variant).onumber).readings.size() > 1)
            return -1;
        return variant(s.variant).sttime;
    };
    for (const Stay &st : r.stays) {
        const int mine = st.usable ? preparedstart(st) : -1;
        if (mine < 0)
            continue;
        const int need = p.cars[static_cast<std::size_t>(st.type)].Mcap;
        for (int d = std::max(st.firstday, 0); d <= std::min(st.lastday, kLastDay); ++d) {
            int before = 0;
            for (int k : onday[static_cast<std::size_t>(d)]) {
                const int other = preparedstart(r.stays[static_cast<std::size_t>(k)]);
                before += (other >= 0 && other < mine) ? 1 : 0;
            }
            if (p.glob.glmcap - before < need) {
                violate(st.line, carname(st.type, st.car) + "'s stay needs " +
                                     std::to_string(need) + " free shop slots on day " +
                                     std::to_string(d) + ", but stays booked before it for " +
                                     "earlier orders leave " +
                                     std::to_string(p.glob.glmcap - before));
                break;
            }
        }
    }
}

} // namespace fleetcheck::detail
