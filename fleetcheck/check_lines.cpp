// Reading the buy, alloc, rent and maint lines, one by one.
#include "checker.h"

#include "text.h"

namespace fleetcheck::detail {

// Bought cars follow the own cars in purchase order, Maxbuy at most per type.
void Checker::readbuys() {
    // Types are numbered from 1, so the extra element lets a type number serve directly as index.
    typepurchases.assign(static_cast<std::size_t>(p.types) + 1, {});
    for (const ResultLine &l : plan.buys) {
        // Every buy line is recorded before it is checked, so a refused one still shows among the
        // purchases; addcosts leaves it out because usable is not set.
        r.purchases.push_back(Purchase{l.line, l.a, l.b, l.c});
        if (!validtype(l.a)) {
            violate(l.line, "the buy line names type " + std::to_string(l.a) +
                                ", but the problem has types 1 to " + std::to_string(p.types));
            continue;
        }
        const CarAttrib &attrib = p.cars[static_cast<std::size_t>(l.a)];
        const int n = bought(l.a) + 1;
        // Exceeding Maxbuy is reported without a continue, so the car still counts as bought, is
        // costed and can be named by later lines.
        if (n > attrib.Maxbuy)
            violate(l.line, "type " + std::to_string(l.a) + " may be bought at most " +
                                counted(attrib.Maxbuy, "time", "times") +
                                ", and this is purchase " + std::to_string(n));
        if (l.b < 0 || l.b > kLastDay) {
            violate(l.line, "the purchase day " + std::to_string(l.b) + " lies outside days 0 to " +
                                std::to_string(kLastDay));
            continue;
        }
        r.purchases.back().usable = true;
        if (p.shopon()) {
            // With 3 own cars, the second purchase of the type should be car 5.
            const int expected = attrib.Stock + n;
            if (l.c != expected)
                violate(l.line, "bought cars of type " + std::to_string(l.a) +
                                    " are numbered after its " +
                                    counted(attrib.Stock, "own car", "own cars") +
                                    " in purchase order, so this one is car " +
                                    std::to_string(expected) + ", not " + std::to_string(l.c));
            // The car is entered under the number the line states, even if another was expected.
            // emplace keeps the first purchase when two lines state the same number, and the
            // bounds keep out own cars and numbers too large for a key.
            if (l.c > attrib.Stock && l.c <= kMaxCarsPerType)
                boughtcar.emplace(carkey(l.a, l.c), static_cast<int>(r.purchases.size()) - 1);
        } else if (l.c != 1) {
            violate(l.line,
                    "with the shop off every buy line names car 1, not " + std::to_string(l.c));
        }
        // Indices are stored because r.purchases may move its elements as it grows.
        typepurchases[static_cast<std::size_t>(l.a)].push_back(
            static_cast<int>(r.purchases.size()) - 1);
    }
}

// Needs readbuys to have run, since an alloc line may name a bought car.
void Checker::readallocs() {
    for (const ResultLine &l : plan.allocs) {
        const int index = static_cast<int>(r.services.size());
        // One service is added per line, refused or not, so a service has the same index as its
        // line in plan.allocs. inorder relies on this when it looks up allocbounds by service
        // index. The -1 means no order yet, until apply sets one.
        r.services.push_back(Service{l.line, -1, l.a, l.c});
        Service &s = r.services.back();
        const auto it = numbers.find(l.b);
        if (it == numbers.end()) {
            violate(l.line, "order number " + std::to_string(l.b) + " is not in the problem");
            continue;
        }
        OrderNumber &on = it->second;
        // The entry is claimed before the type is checked, so a line with an invalid type still
        // counts in checkcount but is not among the allocs that a reading has to place.
        ++on.claimed;
        on.lines.push_back(l.line);
        on.alloclines.push_back(l.line);
        if (!validtype(l.a)) {
            violate(l.line, "the alloc line names type " + std::to_string(l.a) +
                                ", but the problem has types 1 to " + std::to_string(p.types));
            continue;
        }
        // A line naming a car that does not exist still joins the allocs and gets an order; it is
        // only kept out of resourceservices below.
        on.allocs.push_back(index);
        const int own = p.cars[static_cast<std::size_t>(l.a)].Stock;
        if (!p.shopon()) {
            s.usable = true;
            // With the shop off cars are not told apart, so a wrong car number is reported but the
            // line stays usable.
            if (l.c != 1)
                violate(l.line, "with the shop off every alloc line names car 1, not " +
                                    std::to_string(l.c));
        } else if (l.c >= 1 && l.c <= own) {
            s.usable = true;
        } else if (isbought(l.a, l.c)) {
            s.usable = true;
            s.bought = true;
        } else {
            violate(l.line, "type " + std::to_string(l.a) + " has no car " + std::to_string(l.c) +
                                ": it has " + counted(own, "own car", "own cars") + " and " +
                                std::to_string(bought(l.a)) + " bought");
        }
        if (s.usable)
            resourceservices[resourceof(s)].push_back(index);
    }
}

void Checker::readrents() {
    for (std::size_t k = 0; k < plan.rents.size(); ++k) {
        const ResultLine &l = plan.rents[k];
        const auto it = numbers.find(l.b);
        if (it == numbers.end()) {
            violate(l.line, "order number " + std::to_string(l.b) + " is not in the problem");
            continue;
        }
        OrderNumber &on = it->second;
        // The line is noted before its count is checked, so checkcount can point to it if the
        // order is served too few times.
        on.lines.push_back(l.line);
        // A count out of range adds nothing to rentcount: for an order of 4 entries, a line
        // counting 6 is reported and then left out, so it cannot distort the sum.
        if (l.c < 1 || l.c > on.total) {
            violate(l.line, "order " + std::to_string(l.b) + " has " +
                                counted(on.total, "entry", "entries") +
                                ", so a rent line covers 1 to " + std::to_string(on.total) +
                                " of them, not " + std::to_string(l.c));
            continue;
        }
        // The index into plan.rents is kept, not the file's line number, because rentbounds is
        // indexed the same way.
        on.rents.push_back(static_cast<int>(k));
        on.rentcount += l.c;
        bool requested = false;
        std::string types;
        for (int v : on.variants) {
            requested = requested || variant(v).reqtype == l.a;
            types += (types.empty() ? "" : " or ") + std::to_string(variant(v).reqtype);
        }
        // A wrong type is only reported; the line's count has already been added and stays in.
        if (!requested)
            violate(l.line, "order " + std::to_string(l.b) + " requests type " + types +
                                ", and a rent line names the requested type, not " +
                                std::to_string(l.a));
    }
}

void Checker::readmaints() {
    for (const ResultLine &l : plan.maints) {
        const int index = static_cast<int>(r.stays.size());
        // As with services, a stay is recorded for every line, but only one that passes all checks
        // becomes usable and enters carstays.
        r.stays.push_back(Stay{l.line, l.a, l.b, 0, -1, -1, false});
        Stay &st = r.stays.back();
        if (!p.shopon()) {
            violate(l.line, "the shop is off (shop capacity 0), so no car is maintained and "
                            "the file has no maint lines");
            continue;
        }
        // This must precede the Stock lookup, which uses the type as an index.
        if (!validtype(l.a)) {
            violate(l.line, "the maint line names type " + std::to_string(l.a) +
                                ", but the problem has types 1 to " + std::to_string(p.types));
            continue;
        }
        const int own = p.cars[static_cast<std::size_t>(l.a)].Stock;
        if ((l.b < 1 || l.b > own) && !isbought(l.a, l.b)) {
            violate(l.line, "type " + std::to_string(l.a) + " has no car " + std::to_string(l.b) +
                                ": it has " + counted(own, "own car", "own cars") + " and " +
                                std::to_string(bought(l.a)) + " bought");
            continue;
        }
        // Both ends belong to the horizon: for days 10 to 40, a stay on day 10 or day 40 is
        // accepted.
        if (l.c < p.glob.glsttime || l.c > p.glob.glendtime) {
            violate(l.line, "the stay is dated day " + std::to_string(l.c) +
                                ", but maint lines show only the horizon's " +
                                period(p.glob.glsttime, p.glob.glendtime));
            continue;
        }
        st.usable = true;
        carstays[carkey(l.a, l.b)].push_back(index);
    }
}

// Services with the same resource compete with each other. With the shop on that is the single
// car; with it off, all services of a type share one resource, so type 2 gives 2 whatever the car.
// The two kinds of number do not mix, as the shop setting belongs to the whole problem.
int Checker::resourceof(const Service &s) const {
    return p.shopon() ? carkey(s.type, s.car) : s.type;
}

} // namespace fleetcheck::detail
