// Figures, counts, and the warnings and notes on what the file leaves open.
#include "checker.h"

#include <algorithm>

#include "text.h"

namespace fleetcheck::detail {

// Turns a plan whose alloc lines already have their orders into costs and counts, then words the
// warnings and notes on what the result file leaves open. addcosts works out how many entries of
// each order are rented and must run before addcounts, which sums them. Both read the variant that
// apply sets on a service and skip a service where it is negative. The warnings read the outcome
// that settle leaves in each component, so they belong after it.
void Checker::addcosts() {
    Costs &c = r.costs;
    c.rent.assign(static_cast<std::size_t>(p.types) + 1, 0);
    r.rented.assign(p.variants.size(), 0);
    std::vector<int> assigned(p.variants.size(), 0);
    for (Service &s : r.services) {
        if (s.variant < 0)
            continue;
        ++assigned[static_cast<std::size_t>(s.variant)];
        const CarAttrib &a = p.cars[static_cast<std::size_t>(s.type)];
        const int days = variant(s.variant).duration();
        c.allocfixed += a.Cafix;
        c.allocdays += static_cast<std::int64_t>(a.Catd) * days;
        // This figure is for the single service and does not enter the total, which takes
        // maintenance from maintcharged instead. With Catd 20, 5 days, Cafix 30 and Cmaint 40, a
        // service with a stay costs 100 + 30 + 40 = 170.
        s.cost = static_cast<std::int64_t>(a.Catd) * days + a.Cafix +
                 (s.maint != Maint::none ? a.Cmaint : 0);
    }
    for (const auto &[key, charged] : maintcharged)
        c.maintenance += static_cast<std::int64_t>(charged) *
                         p.cars[static_cast<std::size_t>(key / kCarKeyBase)].Cmaint;
    for (std::size_t v = 0; v < p.variants.size(); ++v) {
        const OrderVariant &ov = p.variants[v];
        // Entries that no alloc line took are rented: 5 entries with 3 assigned leave 2. The floor
        // of 0 keeps an order with too many alloc lines from producing negative rent.
        r.rented[v] = std::max(0, ov.entries - assigned[v]);
        c.rent[static_cast<std::size_t>(ov.reqtype)] +=
            static_cast<std::int64_t>(p.cars[static_cast<std::size_t>(ov.reqtype)].Crent) *
            ov.duration() * r.rented[v];
    }
    for (const Purchase &pu : r.purchases) {
        if (!pu.usable)
            continue;
        const CarAttrib &a = p.cars[static_cast<std::size_t>(pu.type)];
        c.purchase += a.Cbuy;
        // A car bought on day 12 with glendtime 30 is held for 18 days; one bought after the end
        // costs nothing to hold.
        c.holding += static_cast<std::int64_t>(a.Cstock) * std::max(0, p.glob.glendtime - pu.day);
    }
    c.total = c.rentsum() + c.allocfixed + c.allocdays + c.maintenance + c.purchase + c.holding;
    // The total rests on the cheapest readings that hold, so each tried component adds its spread:
    // a total of 1000 and a component costing 300 to 340 give 1040.
    c.dearest = c.total;
    for (const Component &comp : components) {
        // formcomponents empties a component when it merges it into a later one, so these have no
        // figures of their own.
        if (comp.numbers.empty())
            continue;
        // Without a full trial the spread is unknown, so dearest gains nothing here and the
        // figures are marked as not settled.
        if (!comp.tried)
            c.settled = false;
        else if (comp.holding > 0)
            c.dearest += comp.dearest - comp.cheapest;
    }
}

void Checker::addcounts() {
    Counts &n = r.counts;
    n.entries = p.entries();
    for (const Service &s : r.services) {
        if (s.variant < 0)
            continue;
        ++n.bycompany;
        // A service on a car that does not exist counts in bycompany alone, so byown and bybought
        // may sum to less.
        if (p.shopon() && s.usable)
            ++(s.bought ? n.bybought : n.byown);
    }
    for (int k : r.rented)
        n.rented += k;
    for (const auto &[key, charged] : maintcharged)
        n.stays += charged;
    // The strict comparison keeps the earliest day on a tie: loads 2, 3, 3 on days 0 to 2 give day
    // 1.
    for (int d = 0; d < kShopDays; ++d)
        if (r.occupancy[static_cast<std::size_t>(d)] > n.busiest) {
            n.busiest = r.occupancy[static_cast<std::size_t>(d)];
            n.busiestday = d;
        }
}

// ---- Order numbers on several lines, and what the file cannot show ----

void Checker::warnnumbers() {
    for (const auto &[number, on] : numbers) {
        int lines = 0;
        std::string which;
        for (int v : on.variants) {
            // Order lines with the same days and type share one variant, so the count comes from
            // orderlines and not from the number of variants.
            lines += variant(v).orderlines;
            which += (which.empty() ? "" : "; ") + period(variant(v).sttime, variant(v).endtime) +
                     ", type " + std::to_string(variant(v).reqtype);
        }
        if (lines < 2)
            continue;
        const std::string head = "order number " + std::to_string(number) + " stands on " +
                                 std::to_string(lines) + " order lines";
        if (on.variants.size() == 1) {
            add(Kind::warning, 0,
                head +
                    " with the same days and type; they are checked as one "
                    "order of " +
                    counted(variant(on.variants[0]).entries, "car", "cars"));
            continue;
        }
        std::string outcome;
        if (on.readings.size() < 2 && !on.toomany) {
            outcome = "only one reading of its alloc and rent lines fits";
        } else {
            // formcomponents assigns a component just to numbers with several readings or too
            // many, so the index may be used only in this branch.
            const Component &c = components[static_cast<std::size_t>(on.component)];
            std::string joint;
            for (int n : c.numbers)
                if (n != number)
                    joint += (joint.empty() ? " (with order " : ", ") + std::to_string(n);
            // For number 7 in a component with 9 and 12 this gives " (with order 9, 12, sharing
            // cars)"; a number on its own gets no text.
            joint += joint.empty() ? "" : ", sharing cars)";
            // The untried cases come first because a holding of 0 proves nothing until the search
            // has decided.
            if (!c.tried && !c.decided)
                outcome = "its readings" + joint +
                          " are too many to try, and a search for one that holds ran out "
                          "before it ended";
            else if (!c.tried && c.holding > 0)
                outcome = "its readings" + joint +
                          " are too many to try one by one; a search found one that holds, "
                          "whose figures are given";
            else if (!c.tried)
                outcome = "its readings" + joint +
                          " are too many to try one by one, and a search shows that none "
                          "holds";
            else if (c.holding == 0)
                outcome = "no reading" + joint +
                          " holds; the findings are those of the reading "
                          "with the fewest violations";
            else if (c.holding == 1)
                outcome = "one reading" + joint + " holds" +
                          (c.inorder ? " and keeps the writer's order of lines" : "");
            else if (c.cheapest == c.dearest)
                outcome = std::to_string(c.holding) + " readings" + joint + " hold" +
                          (c.inorder ? " and keep the writer's order of lines" : "") +
                          ", all at the same cost";
            else
                outcome = std::to_string(c.holding) + " readings" + joint + " hold" +
                          (c.inorder ? " and keep the writer's order of lines" : "") +
                          ", costing " + std::to_string(c.cheapest) + " to " +
                          std::to_string(c.dearest) + "; the figures are the cheapest's";
        }
        add(Kind::warning, 0,
            head + " that differ (" + which +
                "), so the result file cannot tell their entries apart: " + outcome);
        // With 5 entries, 2 alloc lines and rent lines counting 4, the sum 6 exceeds 5. checkcount
        // accepts this across requested types, so it is only a note.
        if (on.claimed + on.rentcount > on.total)
            add(Kind::note, 0,
                "the rent lines of order " + std::to_string(number) + " count " +
                    std::to_string(on.rentcount) +
                    " entries, more than are rented: the result file's rent "
                    "groups run on across the order's lines of other types");
    }
}

void Checker::noteassumed() {
    for (const auto &[type, count] : assumedzero)
        add(Kind::note, 0,
            "type " + std::to_string(type) + "'s maintenance takes " +
                std::to_string(p.cars[static_cast<std::size_t>(type)].Mtime) +
                " days, so the result file lists none of its stays; " +
                counted(count, "is", "are") +
                " taken as booked where its allowance rule needs them");
    // Unlike the notes per type above, this is one note for the whole plan, with a single stay as
    // its example.
    if (assumedoutside > 0)
        add(Kind::note, 0,
            counted(assumedoutside, "maintenance stay is", "maintenance stays are") +
                " taken as booked without a maint line, as the allowance rule "
                "needs them where they may lie outside the horizon's " +
                period(p.glob.glsttime, p.glob.glendtime) +
                ", the only days whose stays the result file lists (first: " + assumedexample +
                ")");
}
} // namespace fleetcheck::detail
