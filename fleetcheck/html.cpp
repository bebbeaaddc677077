/*
 * Turns a checked plan into one HTML page with its style and script written inline: a day-by-day
 * timeline beside tables of costs, counts, rent reasons and findings. A Page object borrows the
 * problem, the plan and the report for one rendering and builds the markup by joining strings,
 * with small helpers for bars, rows and table lines. The passes of render depend on their order:
 * violations are gathered by result line and the day span is fixed before the chart is drawn, and
 * drawing the chart sums the car use that the types table prints afterwards. Days are whole
 * numbers, and most ranges here run up to an end day that is not included.
 */
#include "html.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "htmlassets.h"
#include "text.h"
#include "whyrented.h"

namespace fleetcheck {

// Text for an HTML element or a double-quoted attribute; line ends stay line
// ends in tooltips.
std::string escape(const std::string &text) {
    // An apostrophe passes through unchanged, so the result must not be put into a single-quoted
    // attribute. It must also be applied once only: a second pass would turn &amp; into &amp;amp;.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "&#10;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// The chart hands this width out twice, as a data attribute and as a CSS variable, so both follow
// a change made here.
constexpr int kLabelWidth = 170;   // px: the row labels left of the timeline
constexpr double kCharWidth = 6.0; // px of one label character at 9 to 10px
// The violations count as one group, and so does each kind of warning or note; the rest of a
// longer group is given as a number.
constexpr int kMaxListed = 300;    // findings of one group shown on the page

// A JSON string, safe inside a <script> element.
std::string jsonstring(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '<') {
            out += "\\u003c";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string percent(long long part, long long whole) {
    // A type without cars, or a car bought after the horizon, has no available days; the dash
    // stands in for a division by zero. Otherwise 45 of 180 days gives "25 %".
    if (whole <= 0)
        return "-";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.0f %%", 100.0 * static_cast<double>(part) / whole);
    return buffer;
}

// The day width a label needs to fit in an element `days` long.
std::string fitattr(const std::string &label, int days) {
    // The label 1041 on a bar of 7 days gives (4 * 6 + 4) / 7 = 4.00 px per day. The length is
    // taken as at least one day, so an element of no days does not divide by zero. An empty label
    // gets no attribute.
    if (label.empty())
        return "";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " data-t=\"%.2f\"",
                  (label.size() * kCharWidth + 4) / std::max(days, 1));
    return buffer;
}

// One element of a lane: from day `from` up to, not including, day `to`.
std::string span(const std::string &cls, int from, int to, const std::string &label,
                 const std::string &tip, const std::string &data = "") {
    // The two CSS variables carry plain day numbers, not offsets from the chart's first day. The
    // label and tip are escaped here, but cls and data go in as they are, so data must be finished
    // attribute text that begins with a space.
    return "<div class=\"" + cls + "\" style=\"--s:" + std::to_string(from) +
           ";--e:" + std::to_string(to) + "\"" + data + fitattr(label, to - from) + " title=\"" +
           escape(tip) + "\">" + escape(label) + "</div>";
}

std::string row(const std::string &cls, const std::string &label, const std::string &tip,
                const std::string &data, const std::string &lane) {
    // The lane is markup already built by span and is not escaped again; only the label and the
    // tip are plain text.
    return "<div class=\"row " + cls + "\"" + data + "><div class=\"label\" title=\"" +
           escape(tip) + "\">" + escape(label) + "</div><div class=\"lane\">" + lane +
           "</div></div>";
}

std::string typedata(int type) {
    return " data-type=\"" + std::to_string(type) + "\"";
}

// Days [from, to) that fall in the horizon.
int horizondays(const Problem &p, int from, int to) {
    // The horizon's last day belongs to it, hence the + 1 to get an end that does not. With a
    // horizon of days 0 to 30, the range 28 to 35 counts min(35, 31) - 28 = 3 days. A range wholly
    // outside comes out negative and is raised to 0.
    return std::max(0, std::min(to, p.glob.glendtime + 1) - std::max(from, p.glob.glsttime));
}

// A car's use over the horizon: its orders, days serving them, days it is
// there to serve (from its purchase, for a bought car), its stays.
struct CarUse {
    int cars = 0; // cars summed, for a type
    std::vector<int> orders;
    // Summed order by order within the horizon, so days before or after it do not count, though
    // their bars are drawn.
    long long served = 0;
    long long available = 0;
    std::vector<std::string> stays;
};

// Draws the page for one report. The problem, plan and report are held by reference and must
// outlive the object. The maps and the day span start out empty or at defaults and are filled by
// the passes of render, so the const methods that read them give right results only after those
// passes.
class Page {
public:
    Page(const Problem &problem, const ResultPlan &plan, const Report &report)
        : p(problem), plan(plan), r(report), reasons(whyrented(problem, report)) {}
    std::string render();

private:
    const Problem &p;
    const ResultPlan &plan;
    const Report &r;
    const std::vector<RentReason> reasons;
    std::map<int, std::string> problems; // result line -> its violations
    std::map<int, CarUse> typeuse;       // per type, its cars summed
    // The chart's first day. It can lie before the horizon, because setspan widens the span to
    // orders and stays that reach past it.
    int first = 0;
    int last = 1; // the day after the chart's last

    void collectproblems();
    void setspan();
    std::string withproblems(std::string tip, int line) const;
    std::string servicebar(const Service &s) const;
    std::string staybar(const Stay &st) const;
    std::string carrows(int type);
    std::string packedrows(int type);
    std::string rentedrow(int type) const;
    std::string shoprow() const;
    std::string axisrow() const;
    std::string chart();
    std::string rentedentries() const;
    std::string costtable() const;
    std::string counttable() const;
    std::string reasontable() const;
    std::string typetable() const;
    std::string findings() const;
    std::string legend() const;
};

void Page::collectproblems() {
    // Warnings, notes and findings without a line are left out, as there is no bar to hang them
    // on. Several violations of one line are joined by line ends, each with its own "! " in front.
    // A line present in this map is also what turns its bar to the "bad" class.
    for (const Finding &f : r.findings)
        if (f.kind == Kind::violation && f.line > 0)
            problems[f.line] += (problems[f.line].empty() ? "" : "\n") + ("! " + f.text);
}

std::string Page::withproblems(std::string tip, int line) const {
    // Looked up with find, because indexing the map would create an empty entry and mark the
    // line's bar as bad.
    const auto it = problems.find(line);
    return it == problems.end() ? tip : tip + "\n" + it->second;
}

void Page::setspan() {
    first = p.glob.glsttime;
    // A span of at least one day keeps the chart's day count above zero. The loops below only
    // widen it: a horizon of days 0 to 90 and an order ending on day 95 give a last of 96.
    last = std::max(p.glob.glendtime + 1, first + 1);
    for (const OrderVariant &v : p.variants) {
        first = std::min(first, v.sttime);
        // The day after the end day is taken in even though bars stop at it. rentedrow relies on
        // this: it gives an order that starts and ends on one day a full day, which must still
        // fall inside the chart.
        last = std::max(last, v.endtime + 1);
    }
    // A stay whose last day lies before its first takes no days and must not stretch the chart.
    for (const Stay &st : r.stays)
        if (st.lastday >= st.firstday) {
            first = std::min(first, st.firstday);
            last = std::max(last, st.lastday + 1);
        }
}

std::string Page::servicebar(const Service &s) const {
    // The service must have an order: a negative variant would index outside the vector. Both
    // methods that draw these bars test for it first.
    const OrderVariant &v = p.variants[static_cast<std::size_t>(s.variant)];
    std::string cls = "bar order";
    if (s.type != v.reqtype)
        cls += " subst";
    if (problems.count(s.line) > 0)
        cls += " bad";
    // The car is named only with the shop on, since otherwise the result file does not say which
    // car serves. The tip holds raw line ends and plain text; span escapes it.
    std::string tip = "order " + std::to_string(v.onumber) + ", " + period(v.sttime, v.endtime) +
                      " (" + std::to_string(v.duration()) + " days), requests type " +
                      std::to_string(v.reqtype) + "\nserved by type " + std::to_string(s.type) +
                      (p.shopon() ? " car " + std::to_string(s.car) : std::string()) + ", cost " +
                      grouped(s.cost) +
                      (s.maint == Maint::listed    ? " with its maintenance"
                       : s.maint == Maint::assumed ? " with a maintenance the file cannot show"
                                                   : "") +
                      "\nalloc line " + std::to_string(s.line);
    // The end day itself is not covered, so an order ending on day 12 and another starting on day
    // 12 stand side by side in one lane without overlapping.
    return span(cls, v.sttime, v.endtime, std::to_string(v.onumber), withproblems(tip, s.line),
                " data-order=\"" + std::to_string(v.onumber) + "\"");
}

std::string Page::staybar(const Stay &st) const {
    std::string prepares = "prepares no order";
    if (st.prepares >= 0) {
        const Service &s = r.services[static_cast<std::size_t>(st.prepares)];
        prepares = "prepares order " +
                   std::to_string(p.variants[static_cast<std::size_t>(s.variant)].onumber);
    }
    const std::string tip = "maintenance of " + carname(st.type, st.car) + ", " +
                            period(st.firstday, st.lastday) + ", " + prepares + ", cost " +
                            grouped(p.cars[static_cast<std::size_t>(st.type)].Cmaint) +
                            "\nmaint line " + std::to_string(st.line);
    // A stay's last day is one it still spends in the shop, unlike an order's end day, so the bar
    // needs + 1 to cover it. The label is empty, so the bar carries no text and no width for one.
    return span(problems.count(st.line) > 0 ? "bar maint bad" : "bar maint", st.firstday,
                st.lastday + 1, "", withproblems(tip, st.line),
                " data-stay=\"" + std::to_string(st.line) + "\"");
}

std::string cartip(int type, const std::string &label, const CarUse &use) {
    std::string orders;
    for (int o : use.orders)
        orders += (orders.empty() ? "" : ", ") + std::to_string(o);
    std::string stays;
    for (const std::string &s : use.stays)
        stays += (stays.empty() ? "" : "; ") + s;
    return "type " + std::to_string(type) + " " + label + "\n" +
           counted(static_cast<long long>(use.orders.size()), "order", "orders") +
           (orders.empty() ? "" : ": " + orders) + "\nin service " + grouped(use.served) + " of " +
           grouped(use.available) + " days of the horizon (" + percent(use.served, use.available) +
           ")\n" +
           counted(static_cast<long long>(use.stays.size()), "maintenance stay",
                   "maintenance stays") +
           (stays.empty() ? "" : ": " + stays);
}

// Shop on: every car of the type has its row, own cars first.
std::string Page::carrows(int type) {
    const CarAttrib &a = p.cars[static_cast<std::size_t>(type)];
    struct CarRow {
        std::string label;
        std::string cls = "car";
        std::string lane;
        CarUse use;
    };
    // Keyed by car number, so the rows come out in number order and purchases, services and stays
    // find their row directly. The stocked cars are entered first, which gives a car without any
    // order its row as well.
    std::map<int, CarRow> cars;
    const int horizon = horizondays(p, p.glob.glsttime, p.glob.glendtime + 1);
    for (int c = 1; c <= a.Stock; ++c) {
        cars[c].label = "car " + std::to_string(c);
        cars[c].use.available = horizon;
    }
    for (const Purchase &pu : r.purchases) {
        // A purchase without a car number has no row to stand on and is left out of the type's
        // totals too.
        if (pu.type != type || pu.car < 1)
            continue;
        CarRow &car = cars[pu.car];
        car.label = "car " + std::to_string(pu.car) + " (bought)";
        car.cls = "car bought";
        car.use.available = horizondays(p, pu.day, p.glob.glendtime + 1);
        // Holding is paid per day from the purchase to the horizon's last day: bought on day 10
        // with the end on day 90 and a Cstock of 50, it is 80 * 50 = 4000. A purchase after the
        // end holds for 0 days. The product is formed in 64 bits, as it may not fit an int.
        const std::string tip =
            "bought on day " + std::to_string(pu.day) + " for " + grouped(a.Cbuy) + ", holding " +
            grouped(static_cast<std::int64_t>(a.Cstock) *
                    std::max<std::int64_t>(0, std::int64_t{p.glob.glendtime} - pu.day)) +
            "\nbuy line " + std::to_string(pu.line);
        // The bar fills the row from the chart's first day to the purchase. The max keeps it from
        // running backwards when the car is bought before that day; it is then of no length.
        car.lane +=
            span("bar notyet", first, std::max(first, pu.day), "", withproblems(tip, pu.line));
    }
    for (const Service &s : r.services)
        if (s.type == type && s.usable && s.variant >= 0) {
            const OrderVariant &v = p.variants[static_cast<std::size_t>(s.variant)];
            CarRow &car = cars[s.car];
            car.lane += servicebar(s);
            car.use.orders.push_back(v.onumber);
            car.use.served += horizondays(p, v.sttime, v.endtime);
        }
    for (const Stay &st : r.stays)
        if (st.type == type && st.usable && st.lastday >= st.firstday) {
            CarRow &car = cars[st.car];
            car.lane += staybar(st);
            car.use.stays.push_back(period(st.firstday, st.lastday));
        }
    std::string out;
    // These totals are added to, not set, so drawing a type's rows twice would double its figures
    // in the types table.
    CarUse &total = typeuse[type];
    for (const auto &[number, car] : cars) {
        ++total.cars;
        total.served += car.use.served;
        total.available += car.use.available;
        out += row(car.cls, car.label, cartip(type, car.label, car.use),
                   typedata(type) + " data-car=\"" + std::to_string(number) + "\"", car.lane);
    }
    return out;
}

// Shop off: the file names no cars, so the type's entries are laid out on
// its cars first-fit by start, which finds a place for each whenever the
// count check holds; entries beyond the cars go on rows of their own.
std::string Page::packedrows(int type) {
    const CarAttrib &a = p.cars[static_cast<std::size_t>(type)];
    // The day from which the car of the row with the same index is free. The two vectors must grow
    // together, since the index found in one is used in the other.
    std::vector<int> freeday;
    std::vector<std::pair<std::string, std::string>> rows; // (label, lane)
    CarUse &total = typeuse[type];
    const int horizon = horizondays(p, p.glob.glsttime, p.glob.glendtime + 1);
    for (int c = 1; c <= a.Stock; ++c) {
        freeday.push_back(0);
        rows.emplace_back("car " + std::to_string(c), "");
        total.available += horizon;
        ++total.cars;
    }
    for (const Purchase &pu : r.purchases) {
        if (pu.type != type)
            continue;
        // A bought car can take orders from its purchase day on, so the same comparison that tests
        // for a busy car also keeps earlier orders off it.
        freeday.push_back(pu.day);
        total.available += horizondays(p, pu.day, p.glob.glendtime + 1);
        ++total.cars;
        rows.emplace_back("bought car",
                          span("bar notyet", first, std::max(first, pu.day), "",
                               withproblems("bought on day " + std::to_string(pu.day) +
                                                "\nbuy line " + std::to_string(pu.line),
                                            pu.line)));
    }
    std::vector<const Service *> services;
    for (const Service &s : r.services)
        if (s.type == type && s.usable && s.variant >= 0)
            services.push_back(&s);
    // The layout needs orders by start day: each row remembers just the day it is free again, so
    // an earlier order placed late could not use a gap before it. Orders with equal days keep the
    // order of the report.
    std::stable_sort(services.begin(), services.end(), [&](const Service *x, const Service *y) {
        const OrderVariant &a1 = p.variants[static_cast<std::size_t>(x->variant)];
        const OrderVariant &b1 = p.variants[static_cast<std::size_t>(y->variant)];
        return std::tie(a1.sttime, a1.endtime) < std::tie(b1.sttime, b1.endtime);
    });
    for (const Service *s : services) {
        const OrderVariant &v = p.variants[static_cast<std::size_t>(s->variant)];
        // Takes the first row free by the order's start. With an own car free from day 0 and a car
        // bought on day 5, an order for days 0 to 6 takes the first row; one for 5 to 9 finds it
        // busy until 6 and takes the second; one for 6 to 8 fits the first again.
        std::size_t c = 0;
        while (c < freeday.size() && freeday[c] > v.sttime)
            ++c;
        // The new row is open to later orders as well, but adds no car and no available days to
        // the type's totals. Its label is compared again below to choose the row's class, so the
        // two texts must stay the same.
        if (c == freeday.size()) {
            freeday.push_back(0);
            rows.emplace_back("beyond its cars", "");
        }
        freeday[c] = v.endtime;
        rows[c].second += servicebar(*s);
        total.served += horizondays(p, v.sttime, v.endtime);
    }
    std::string out;
    for (const auto &[label, lane] : rows)
        out += row(label == "beyond its cars" ? "car over" : "car", label,
                   "type " + std::to_string(type) + " " + label +
                       " (cars are not named with the shop off: a layout that fits)",
                   typedata(type), lane);
    return out;
}

// The type's rented entries as counts: one cell for each run of days over
// which the same entries are out, listed on hover by the script.
std::string Page::rentedrow(int type) const {
    const int days = last - first;
    // Both vectors are indexed by days since the chart's first and have one place more than there
    // are days, because an entry may end exactly where the chart does and still marks its edge
    // there.
    std::vector<int> count(static_cast<std::size_t>(days) + 1, 0);
    std::vector<bool> edge(static_cast<std::size_t>(days) + 1, false);
    int entries = 0;
    for (std::size_t v = 0; v < p.variants.size(); ++v) {
        const OrderVariant &ov = p.variants[v];
        const int n = r.rented[v];
        if (ov.reqtype != type || n == 0)
            continue;
        entries += n;
        const int from = ov.sttime - first;
        // An order that starts and ends on the same day is counted on that one day rather than on
        // none.
        const int to = std::max(ov.endtime, ov.sttime + 1) - first;
        for (int d = from; d < to; ++d)
            count[static_cast<std::size_t>(d)] += n;
        // Edges are needed besides the counts: if one entry is out on days 0 to 5 and another on 5
        // to 9, the count stays 1 throughout, yet the cell must break at day 5 because a different
        // entry is out.
        edge[static_cast<std::size_t>(from)] = true;
        edge[static_cast<std::size_t>(to)] = true;
    }
    if (entries == 0)
        return "";
    const int most = *std::max_element(count.begin(), count.end());
    std::string lane;
    // Each turn takes the longest run from d with no edge inside it and an equal count, then goes
    // on from its end. Days with a count of 0 are passed over without a cell.
    for (int d = 0; d < days;) {
        int e = d + 1;
        while (e < days && !edge[static_cast<std::size_t>(e)] &&
               count[static_cast<std::size_t>(e)] == count[static_cast<std::size_t>(d)])
            ++e;
        const int n = count[static_cast<std::size_t>(d)];
        if (n > 0) {
            // The shade is the quarter of the type's busiest day, rounded up: with a peak of 10, a
            // count of 3 gives (12 + 9) / 10 = 2 and a count of 10 gives 4. Any count above 0 thus
            // gets at least shade 1.
            const int level = std::clamp((4 * n + most - 1) / std::max(most, 1), 1, 4);
            const std::string when =
                e - d > 1 ? period(first + d, first + e - 1) : "day " + std::to_string(first + d);
            lane += span("cnt c" + std::to_string(level), first + d, first + e, grouped(n),
                         when + ": " + counted(n, "rented entry", "rented entries") + " of type " +
                             std::to_string(type) + " (hover or click to list)",
                         typedata(type));
        }
        d = e;
    }
    return row("rented", "rented: " + grouped(entries),
               counted(entries, "entry", "entries") + " of type " + std::to_string(type) +
                   " served by rented cars, counted per day",
               typedata(type), lane);
}

std::string Page::shoprow() const {
    const int capacity = p.glob.glmcap;
    std::string lane;
    // Occupancy is indexed by the day number itself, not from the chart's first day, and covers
    // days 0 to kShopDays - 1. The loop is cut to that range because the chart may reach further
    // on either side.
    for (int d = std::max(first, 0); d < std::min(last, kShopDays);) {
        const int n = r.occupancy[static_cast<std::size_t>(d)];
        int e = d + 1;
        while (e < std::min(last, kShopDays) && r.occupancy[static_cast<std::size_t>(e)] == n)
            ++e;
        if (n > 0) {
            // Shades are quarters of the capacity, not of the busiest day: 2 cars of 5 slots give
            // (8 + 4) / 5 = 2. The division is reached only when n is above 0 and at most the
            // capacity, so the divisor is at least 1.
            const std::string cls =
                n > capacity
                    ? "occ over"
                    : "occ s" + std::to_string(std::clamp((4 * n + capacity - 1) / capacity, 1, 4));
            const std::string when = e - d > 1 ? period(d, e - 1) : "day " + std::to_string(d);
            lane += span(cls, d, e, std::to_string(n),
                         when + ": " + std::to_string(n) + " of " + std::to_string(capacity) +
                             " slots taken" + (n > capacity ? ", above capacity" : ""));
        }
        d = e;
    }
    return "<div class=\"row shoprow\"><div class=\"label\" title=\"cars in the maintenance shop "
           "per day, of " +
           counted(capacity, "slot", "slots") + "\">shop, " + counted(capacity, "slot", "slots") +
           "</div><div class=\"lane\">" + lane + "</div></div>";
}

std::string Page::axisrow() const {
    std::string lane;
    // Two marks bound the horizon, the second at the start of the day after its last, so that the
    // last day lies between them.
    for (int d : {p.glob.glsttime, p.glob.glendtime + 1})
        lane += "<div class=\"horizon\" style=\"--s:" + std::to_string(d) + "\" title=\"horizon " +
                period(p.glob.glsttime, p.glob.glendtime) + "\"></div>";
    return "<div class=\"row axisrow\"><div class=\"label\">day</div><div class=\"lane axis\" "
           "id=\"axis\" title=\"drag across days to show them\">" +
           lane + "</div></div>";
}

std::string Page::chart() {
    std::string rows = axisrow();
    if (p.shopon())
        rows += shoprow();
    // Types are numbered from 1, so the vectors kept per type are indexed without shifting.
    // Whichever row method is used also fills typeuse for its type.
    for (int t = 1; t <= p.types; ++t) {
        rows += row("header", "type " + std::to_string(t),
                    "type " + std::to_string(t) + ": " +
                        counted(p.cars[static_cast<std::size_t>(t)].Stock, "own car", "own cars"),
                    typedata(t), "");
        rows += p.shopon() ? carrows(t) : packedrows(t);
        rows += rentedrow(t);
    }
    // The first day, the day count and the label width are each written as a data attribute and as
    // a CSS variable from the same values; a change to one must be made to the other.
    return "<div class=\"chart\" id=\"chart\" tabindex=\"0\"><div class=\"grid\" id=\"grid\" "
           "data-first=\"" +
           std::to_string(first) + "\" data-days=\"" + std::to_string(last - first) +
           "\" data-lw=\"" + std::to_string(kLabelWidth) +
           "\" style=\"--first:" + std::to_string(first) +
           ";--days:" + std::to_string(last - first) + ";--lw:" + std::to_string(kLabelWidth) +
           "px\">" + rows + "</div></div>";
}

// Per type: [order, first day, end day, rent, reason] of every rented entry.
std::string Page::rentedentries() const {
    // The map groups the entries by the type their order requests, in type order; a type without
    // rented entries gets no key. The result looks like {"2":[[1041,5,9,"...","..."]]}, with
    // numbers bare and texts passed through jsonstring.
    std::map<int, std::string> bytype;
    for (const RentReason &why : reasons) {
        const OrderVariant &v = p.variants[static_cast<std::size_t>(why.variant)];
        std::string &list = bytype[v.reqtype];
        list += std::string(list.empty() ? "" : ",") + "[" + std::to_string(v.onumber) + "," +
                std::to_string(v.sttime) + "," + std::to_string(v.endtime) + "," +
                jsonstring(grouped(
                    static_cast<std::int64_t>(p.cars[static_cast<std::size_t>(v.reqtype)].Crent) *
                    v.duration())) +
                "," + jsonstring(why.text) + "]";
    }
    std::string out = "{";
    // The text starts as one opening brace, so a size above 1 means that a type is already written
    // and a comma is due.
    for (const auto &[type, list] : bytype)
        out += std::string(out.size() > 1 ? "," : "") + "\"" + std::to_string(type) + "\":[" +
               list + "]";
    return out + "}";
}

std::string line(const std::string &label, const std::string &value, const std::string &cls = "") {
    return "<tr" + (cls.empty() ? std::string() : " class=\"" + cls + "\"") + "><th>" +
           escape(label) + "</th><td>" + escape(value) + "</td></tr>";
}

std::string Page::costtable() const {
    const Costs &c = r.costs;
    std::string out = "<table class=\"costs\"><caption>Cost</caption>";
    for (int t = 1; t <= p.types; ++t)
        out +=
            line("rent, type " + std::to_string(t), grouped(c.rent[static_cast<std::size_t>(t)]));
    out += line("allocation, fixed", grouped(c.allocfixed)) +
           line("allocation, per day", grouped(c.allocdays)) +
           line("maintenance", grouped(c.maintenance)) + line("purchase", grouped(c.purchase)) +
           line("holding", grouped(c.holding)) + line("total", grouped(c.total), "total") +
           "</table>";
    // This test comes first because the dearest cost is worth comparing only when the readings
    // were settled. If it equals the total there is nothing to add, and no note is printed.
    if (!c.settled)
        out += "<p class=\"small\">One reading of the plan; others were too many to try.</p>";
    else if (c.dearest != c.total)
        out += "<p class=\"small\">The cheapest reading that holds; others cost up to " +
               grouped(c.dearest) + ".</p>";
    return out;
}

std::string Page::counttable() const {
    const Counts &n = r.counts;
    std::string out =
        "<table class=\"counts\"><caption>Entries</caption>" + line("in all", grouped(n.entries));
    if (p.shopon())
        out += line("served by own cars", grouped(n.byown)) +
               line("served by bought cars", grouped(n.bybought));
    else
        out += line("served by company cars", grouped(n.bycompany));
    out += line("rented", grouped(n.rented)) +
           line("cars bought", grouped(static_cast<std::int64_t>(r.purchases.size()))) +
           line("maintenance stays", grouped(n.stays));
    // A negative busiest day means there is none to report, and the line is left out.
    if (n.busiestday >= 0)
        out += line("busiest shop day", "day " + std::to_string(n.busiestday) + ": " +
                                            std::to_string(n.busiest) + " of " +
                                            std::to_string(p.glob.glmcap));
    return out + "</table>";
}

std::string Page::reasontable() const {
    if (reasons.empty())
        return "";
    // Indexed by the numeric value of Why, so kReasons must exceed each of those values. The loop
    // below names the reasons it prints and sets their order; a reason added to the enum would be
    // counted but not shown until it is named there too.
    int count[kReasons] = {};
    for (const RentReason &why : reasons)
        ++count[static_cast<int>(why.why)];
    std::string out = "<table class=\"reasons\"><caption>Why rented</caption>";
    for (Why why : {Why::allbusy, Why::noallowance, Why::bychoice, Why::nocar})
        if (count[static_cast<int>(why)] > 0)
            out += line(whyname(why), grouped(count[static_cast<int>(why)]));
    return out + "</table>";
}

// Utilisation is days serving orders over days the cars are there, both
// counted within the horizon.
std::string Page::typetable() const {
    std::string out = "<table class=\"types\"><caption>Types</caption><thead><tr><th>type</th>"
                      "<th>cars</th><th>days in service</th><th>use</th><th>rent paid</th></tr>"
                      "</thead>";
    for (int t = 1; t <= p.types; ++t) {
        const auto it = typeuse.find(t);
        // A type that the chart entered no use for falls back to zeros, which percent shows as a
        // dash. Two cars over a horizon of 90 days that serve 45 days between them come to 45 of
        // 180, or 25 %.
        const CarUse use = it == typeuse.end() ? CarUse{} : it->second;
        out += "<tr><th>" + std::to_string(t) + "</th><td>" + grouped(use.cars) + "</td><td>" +
               grouped(use.served) + "</td><td>" + percent(use.served, use.available) +
               "</td><td>" + grouped(r.costs.rent[static_cast<std::size_t>(t)]) + "</td></tr>";
    }
    return out + "</table>";
}

// What kind of finding it is: its text up to the first colon, semicolon or
// bracket, with every number left out, as "order number … stands on …".
std::string findingkind(const Finding &f) {
    // A run of digits gives one ellipsis, however long: "type 3 has 12 cars (5 own)" becomes "type
    // … has … cars", so findings that differ just in their numbers share a kind. Digits split by a
    // comma count as two numbers.
    std::string out;
    bool number = false;
    for (char c : f.text) {
        if (c == ':' || c == ';' || c == '(')
            break;
        const bool digit = c >= '0' && c <= '9';
        if (digit && !number)
            out += "\u2026";
        number = digit;
        if (!digit)
            out += c;
    }
    // Cutting at a bracket leaves the space before it; without this trim the same kind with and
    // without a bracket would fall into two groups.
    while (!out.empty() && (out.back() == ' ' || out.back() == ','))
        out.pop_back();
    return out;
}

// Findings in the console's order: violations, open; warnings and notes
// folded by kind, each kind behind its count.
std::string Page::findings() const {
    // The groups below keep pointers into this list, so it must stay alive and unchanged until the
    // page text is built.
    const std::vector<Finding> listed = listedfindings(r);
    std::string out = "<div class=\"findings\"><h2>Findings</h2>";
    if (listed.empty())
        return out + "<p>None.</p></div>";
    int shown = 0;
    std::string violations;
    std::vector<std::pair<std::string, std::vector<const Finding *>>> groups;
    for (const Finding &f : listed) {
        if (f.kind == Kind::violation) {
            // Counting goes on past the limit so that the remainder can be told: 320 violations
            // list 300 and mention 20 more.
            if (++shown <= kMaxListed)
                violations +=
                    "<li class=\"violation\">" +
                    (f.line > 0 ? "line " + std::to_string(f.line) + ": " : std::string()) +
                    escape(f.text) + "</li>";
            continue;
        }
        // The leading letter keeps a warning and a note of the same wording apart. It is read
        // again below to choose the class and the words, and cut off before the kind is shown.
        const std::string key = std::string(f.kind == Kind::warning ? "w" : "n") + findingkind(f);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto &g) { return g.first == key; });
        if (it == groups.end()) {
            groups.emplace_back(key, std::vector<const Finding *>{});
            // Adding a group may move the vector's storage, which makes the old iterator invalid,
            // so it is taken anew.
            it = groups.end() - 1;
        }
        it->second.push_back(&f);
    }
    if (shown > 0) {
        out += "<ol class=\"violations\">" + violations + "</ol>";
        if (shown > kMaxListed)
            out += "<p class=\"small\">" + grouped(shown - kMaxListed) +
                   " more violations in the console report.</p>";
    }
    for (const auto &[key, members] : groups) {
        const bool warning = key[0] == 'w';
        const char *cls = warning ? "warning" : "note";
        out += std::string("<details class=\"") + cls + "\"><summary class=\"" + cls + "\">" +
               counted(static_cast<long long>(members.size()), warning ? "warning" : "note",
                       warning ? "warnings" : "notes") +
               ": " + escape(key.substr(1)) + "</summary><ol>";
        int listedhere = 0;
        for (const Finding *f : members)
            if (++listedhere <= kMaxListed)
                out += std::string("<li class=\"") + cls + "\">" + escape(f->text) + "</li>";
        out += "</ol>";
        if (listedhere > kMaxListed)
            out += "<p class=\"small\">" + grouped(listedhere - kMaxListed) +
                   " more in the console report.</p>";
        out += "</details>";
    }
    return out + "</div>";
}

std::string Page::legend() const {
    std::string out = "<div class=\"legend\">";
    // The first pair spells out its type to give the braced list an element type. The list is
    // fixed, so the shop and purchases are named even for a plan that has neither.
    for (const auto &[key, label] : {std::pair<const char *, const char *>{"order", "served"},
                                     {"subst", "by a substitute"},
                                     {"rent", "rented, per day"},
                                     {"maint", "maintenance"},
                                     {"notyet", "not yet bought"},
                                     {"shop", "cars in the shop"}})
        out += std::string("<span class=\"entry\"><span class=\"key ") + key + "\"></span>" +
               label + "</span> ";
    return out + "</div>";
}

std::string Page::render() {
    collectproblems();
    setspan();
    // Built into a variable before the page is joined, because the operands of + may be evaluated
    // in any order and typetable needs the totals that chart sums. The two calls above must come
    // earlier still, as the bars read the problems and the rows read the day span.
    const std::string timeline = chart();
    // The verdict has three outcomes: any violation gives the count of broken rules, and without
    // one the plan is said to hold only if the report is verified. Otherwise it is called not
    // verified and gets the same class as a broken plan.
    const int broken = r.count(Kind::violation);
    const std::string lastday = std::to_string(last - 1);
    // File names are escaped, while the style, the script and the parts built above go in as they
    // are. The rented entries stand in a JSON block that the browser does not run, placed before
    // the page script so that they are already in the document when it starts.
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>fleetcheck: " +
           escape(plan.file) + "</title><style>" + kPageStyle +
           "</style></head><body><header><h1>Plan " + escape(plan.file) + " for " + escape(p.file) +
           "</h1><p class=\"verdict " +
           (broken > 0     ? "broken\">The plan breaks " + counted(broken, "rule.", "rules.")
            : r.verified() ? std::string("ok\">The plan holds.")
                           : std::string("broken\">The plan is not verified.")) +
           " Horizon " + period(p.glob.glsttime, p.glob.glendtime) + ", shop " +
           (p.shopon() ? counted(p.glob.glmcap, "slot", "slots") + " a day" : std::string("off")) +
           ".</p><form class=\"range\" id=\"range\"><label>Show days <input id=\"from\" "
           "type=\"number\" min=\"" +
           std::to_string(first) + "\" max=\"" + lastday + "\" value=\"" + std::to_string(first) +
           "\"></label><label>to <input id=\"to\" type=\"number\" min=\"" + std::to_string(first) +
           "\" max=\"" + lastday + "\" value=\"" + lastday +
           "\"></label><button type=\"submit\">Show</button><button type=\"button\" "
           "id=\"whole\">Whole horizon</button><button type=\"button\" id=\"zoomout\" "
           "title=\"zoom out (key -)\">&minus;</button><button type=\"button\" id=\"zoomin\" "
           "title=\"zoom in (key +)\">+</button><span class=\"hint\">Drag across the day axis "
           "to show those days; keys + and &minus; zoom, 0 shows the whole horizon.</span>"
           "</form></header><main>" +
           timeline + "<aside class=\"side\">" + costtable() + counttable() + reasontable() +
           typetable() + findings() + legend() +
           "</aside></main><div id=\"pop\" class=\"pop\" hidden></div>"
           "<script type=\"application/json\" id=\"rented\">" +
           rentedentries() + "</script><script>" + kPageScript + "</script></body></html>\n";
}

} // namespace

std::string renderhtml(const Problem &problem, const ResultPlan &plan, const Report &report) {
    // A fresh Page for each call, since its totals and problem texts add up and would carry over
    // into a second rendering.
    Page page(problem, plan, report);
    return page.render();
}

} // namespace fleetcheck
