// The cars' timelines, or the types' counts with the shop off, and the
// judgement of the whole plan under the reading applied.
#include "checker.h"

#include <algorithm>

#include "text.h"

namespace fleetcheck::detail {

// The order entries one resource (a car, or a type with the shop off) serves.
std::vector<ChainService> Checker::servicesof(int resource) const {
    // Lines that name no order are dropped, so positions here can differ from those in
    // resourceservices; takecar repeats the same filter to map results back.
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

// Splits the key into type and car number; with a base of 1000, key 3007 would be type 3, car 7.
// The method is const and leaves its result to the caller, so a car can be evaluated without
// touching the records that takecar writes.
ChainResult Checker::evalcar(int key) const {
    CarIdentity identity;
    identity.type = key / kCarKeyBase;
    identity.car = key % kCarKeyBase;
    const auto bought = boughtcar.find(key);
    // Numbers up to Stock keep the default identity of an own car, free from day 0. Only a higher
    // number with a known purchase takes its first free day from the buy line.
    if (identity.car > p.cars[static_cast<std::size_t>(identity.type)].Stock &&
        bought != boughtcar.end()) {
        const Purchase &pu = r.purchases[static_cast<std::size_t>(bought->second)];
        identity.bought = true;
        identity.from = pu.day;
        identity.buyline = pu.line;
    }
    const std::vector<ChainService> services = servicesof(key);
    std::vector<ChainStay> stays;
    // The index k serves both r.stays and plan.maints, so the two must stay parallel. The date
    // comes from the plan because firstday in the record is a result that each evaluation
    // overwrites.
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

// Returns the number of violations. The resource is a plain type with the shop off and a car key
// with it on. With the shop off the size of the list is enough, since checktypecount yields
// nothing but violations, and maintcost is left alone. Otherwise the cost is added to what the
// caller already holds there.
int Checker::evalresource(int resource, std::int64_t &maintcost) const {
    if (!p.shopon())
        return static_cast<int>(evaltype(resource).size());
    const ChainResult res = evalcar(resource);
    maintcost += static_cast<std::int64_t>(res.charged) *
                 p.cars[static_cast<std::size_t>(resource / kCarKeyBase)].Cmaint;
    return res.violations;
}

// Takes one car's findings and what they tell about its lines and stays
// under the reading applied.
void Checker::takecar(int key, const ChainResult &res, Evaluation &ev) {
    takefindings(key, res.findings, ev);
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
            const auto index = static_cast<std::size_t>(st->second[k]);
            Stay &stay = r.stays[index];
            stay.firstday = res.certain[k].first;
            stay.lastday = res.certain[k].second;
            staypossible[index] = res.possible[k];
            stay.prepares =
                res.prepares[k] >= 0 ? inputs[static_cast<std::size_t>(res.prepares[k])] : -1;
        }
    maintcharged[key] = res.charged;
    // A single shift leaves nothing open about the car's stay dates, so only cars with two or more
    // are recorded.
    if (res.shifts.size() > 1)
        carshifts[key] = res.shifts;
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

// Where the readings were left undecided, the one applied is only one of
// many, so what breaks under it says nothing: the plan is not verified.
void Checker::takefindings(int resource, const std::vector<Finding> &found, Evaluation &ev) const {
    // Warnings and notes still pass for such a resource; only its violations are held back.
    const bool undecided = undecidedresources.count(resource) > 0;
    for (const Finding &f : found)
        if (!undecided || f.kind != Kind::violation)
            ev.findings.push_back(f);
}

void Checker::judgeresources(Evaluation &ev) {
    if (!p.shopon()) {
        for (const auto &[type, services] : resourceservices)
            takefindings(type, evaltype(type), ev);
        return;
    }
    // The set joins cars that serve orders with cars that only have stays, so a stay on an
    // otherwise idle car is judged too, and a car found in both maps is taken once.
    std::set<int> cars;
    for (const auto &[key, services] : resourceservices)
        cars.insert(key);
    for (const auto &[key, stays] : carstays)
        cars.insert(key);
    for (int key : cars)
        takecar(key, evalcar(key), ev);
}

// What one reading leaves in the records: the stays' days and orders, the
// services' maintenance and the stays charged.
void Checker::clearreading() {
    // The range 0 to -1 is empty, which marks a stay as not placed. Everything takecar adds to or
    // fills must be reset here, because evaluate runs once per trial and counts such as
    // assumedoutside would otherwise add up across readings.
    for (Stay &st : r.stays) {
        st.firstday = 0;
        st.lastday = -1;
        st.prepares = -1;
    }
    staypossible.assign(r.stays.size(), {0, -1});
    for (Service &s : r.services)
        s.maint = Maint::none;
    maintcharged.clear();
    carshifts.clear();
    assumedzero.clear();
    assumedoutside = 0;
    assumedexample.clear();
}

bool Evaluation::holds() const {
    return undecided.empty() && !shopfails && !shopunsure && shop.empty() &&
           std::none_of(findings.begin(), findings.end(),
                        [](const Finding &f) { return f.kind == Kind::violation; });
}

Evaluation Checker::evaluate() {
    clearreading();
    Evaluation ev;
    judgeresources(ev);
    checkshop(ev);
    return ev;
}

// The cars of every component hold under the reading applied; when the shop
// does not, the other readings that hold are tried against it, a few joint
// ones at most. Only when all of them were tried is a breach of the shop
// certain.
Evaluation Checker::tryalternatives(Evaluation first) {
    if (!first.shopfails && !first.shopunsure)
        return first;
    std::vector<Component *> open;
    long trials = 1;
    bool complete = true;
    for (Component &c : components) {
        // A component without any maintenance stay is passed over before it can affect complete,
        // so its untried readings do not make the answer uncertain.
        bool staying = false;
        for (int resource : c.resources)
            staying = staying || carstays.count(resource) > 0;
        if (!staying)
            continue;
        if (!c.tried)
            complete = false; // its other readings were never listed
        if (c.alternatives.size() < 2)
            continue;
        open.push_back(&c);
        trials *= static_cast<long>(c.alternatives.size());
        // Capping inside the loop keeps the product small however many components follow. Some
        // combinations then go untried, so complete must fall too.
        if (trials > kMaxShopTrials) {
            trials = kMaxShopTrials;
            complete = false;
        }
        // A list that has reached kMaxAlternatives may have been cut off there, so it does not
        // count as complete.
        complete = complete && c.alternatives.size() < kMaxAlternatives;
    }
    std::vector<std::size_t> pick(open.size(), 0);
    auto applypick = [&]() {
        for (std::size_t k = 0; k < open.size(); ++k) {
            const Component &c = *open[k];
            const std::vector<std::size_t> &joint = c.alternatives[pick[k]];
            for (std::size_t n = 0; n < c.numbers.size(); ++n)
                apply(numbers[c.numbers[n]], numbers[c.numbers[n]].readings[joint[n]]);
        }
    };
    // The evaluation passed in stands for trial 0, which is why the loop starts at 1.
    bool allfail = first.shopfails;
    for (long t = 1; t < trials; ++t) {
        // Reads t as a number with one digit per open component, the first changing fastest. With
        // 2 and 3 alternatives there are 6 trials, and t = 3 gives picks 1 and 1: 3 % 2 is 1, then
        // 3 / 2 leaves 1, and 1 % 3 is 1.
        long rest = t;
        for (std::size_t k = 0; k < open.size(); ++k) {
            pick[k] =
                static_cast<std::size_t>(rest % static_cast<long>(open[k]->alternatives.size()));
            rest /= static_cast<long>(open[k]->alternatives.size());
        }
        applypick();
        Evaluation ev = evaluate();
        // Returning at once leaves this reading applied, so the records match the evaluation
        // returned.
        if (ev.holds())
            return ev;
        allfail = allfail && ev.shopfails;
    }
    // The last trial left its own reading in the records. The first choice is applied and
    // evaluated again so that records and result agree.
    std::fill(pick.begin(), pick.end(), 0);
    applypick();
    Evaluation ev = evaluate();
    if (complete && allfail)
        return ev; // the shop breaks under every reading
    // Without proof that every reading fails, the shop's findings become notes, which do not count
    // as violations, and the sentence added to undecided keeps the plan from being verified.
    for (Finding &f : ev.shop) {
        f.kind = Kind::note;
        f.text = "under the reading checked: " + f.text;
    }
    ev.shopfails = false;
    ev.shopunsure = false;
    ev.undecided.push_back(
        "whether the shop keeps its capacity and every stay finds its free slots depends on "
        "which reading of repeated order numbers holds, or on the days a stay across the "
        "horizon's first day takes, and the checker could not try them all");
    return ev;
}

} // namespace fleetcheck::detail
