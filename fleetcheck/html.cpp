#include "html.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "text.h"

namespace fleetcheck {

std::string escape(const std::string &text) {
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
        default:
            out += c;
        }
    }
    return out;
}

namespace {

constexpr double kLabelWidth = 120;  // px: the row labels left of the timeline
constexpr double kTargetWidth = 820; // px: the timeline's width for short horizons
constexpr double kMinDayWidth = 2;   // px per day at the least
constexpr double kMaxDayWidth = 24;  // px per day at the most
constexpr int kRowHeight = 16;       // px per row
constexpr int kBarHeight = 12;       // px of a bar inside its row
constexpr int kAxisHeight = 28;      // px of the day axis
constexpr int kSlotHeight = 8;       // px per car in the shop chart
constexpr double kCharWidth = 6.2;   // px of one label character at 10px
constexpr int kMaxListed = 300;      // findings shown on the page

std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    std::string s = buffer;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

// One drawn bar: an order entry, a stay or a bought car's waiting time.
struct Bar {
    int from = 0;
    int to = 0; // the day after its last, as orders end
    std::string cls;
    std::string label; // drawn inside when it fits
    std::string tip;
    std::string data; // extra attributes
};

struct Row {
    std::string cls;
    std::string label;
    std::string tip;
    std::string data;
    bool header = false;
    std::vector<Bar> bars;
};

class Page {
public:
    Page(const Problem &problem, const ResultPlan &plan, const Report &report)
        : p(problem), plan(plan), r(report) {}
    std::string render();

private:
    const Problem &p;
    const ResultPlan &plan;
    const Report &r;
    std::vector<Row> rows;
    std::map<int, std::string> problems; // result line -> its violations
    int first = 0;
    int last = 1;
    double scale = kMinDayWidth;

    double x(int day) const { return kLabelWidth + (day - first) * scale; }
    void collectproblems();
    void setspan();
    Bar servicebar(const Service &s) const;
    Bar staybar(const Stay &st) const;
    void addcarrows(int type);
    void addpackedrows(int type);
    void addrentedrows(int type);
    std::string svg() const;
    std::string axis(int height) const;
    std::string rowsvg(const Row &row, int top) const;
    std::string shopsvg(int top) const;
    std::string sidepanel() const;
    std::string withproblems(std::string tip, int line) const;
};

void Page::collectproblems() {
    for (const Finding &f : r.findings)
        if (f.kind == Kind::violation && f.line > 0)
            problems[f.line] += (problems[f.line].empty() ? "" : "\n") + ("! " + f.text);
}

std::string Page::withproblems(std::string tip, int line) const {
    const auto it = problems.find(line);
    return it == problems.end() ? tip : tip + "\n" + it->second;
}

void Page::setspan() {
    first = std::min(p.glob.glsttime, 0 + p.glob.glsttime);
    last = std::max(p.glob.glendtime + 1, first + 1);
    for (const OrderVariant &v : p.variants) {
        first = std::min(first, v.sttime);
        last = std::max(last, v.endtime + 1);
    }
    for (const Stay &st : r.stays)
        if (st.lastday >= st.firstday) {
            first = std::min(first, st.firstday);
            last = std::max(last, st.lastday + 1);
        }
    scale = std::clamp(kTargetWidth / (last - first), kMinDayWidth, kMaxDayWidth);
}

Bar Page::servicebar(const Service &s) const {
    const OrderVariant &v = p.variants[static_cast<std::size_t>(s.variant)];
    Bar b;
    b.from = v.sttime;
    b.to = v.endtime;
    b.cls = "bar order";
    if (s.type != v.reqtype)
        b.cls += " subst";
    if (problems.count(s.line) > 0)
        b.cls += " bad";
    b.label = std::to_string(v.onumber);
    b.tip = "order " + std::to_string(v.onumber) + ", " + period(v.sttime, v.endtime) + " (" +
            std::to_string(v.duration()) + " days), requests type " + std::to_string(v.reqtype) +
            "\nserved by type " + std::to_string(s.type) +
            (p.shopon() ? " car " + std::to_string(s.car) : std::string()) + ", cost " +
            std::to_string(s.cost) +
            (s.maint == Maint::listed    ? " with its maintenance"
             : s.maint == Maint::assumed ? " with a maintenance the file cannot show"
                                         : "") +
            "\nalloc line " + std::to_string(s.line);
    b.tip = withproblems(b.tip, s.line);
    b.data = " data-order=\"" + std::to_string(v.onumber) + "\"";
    return b;
}

Bar Page::staybar(const Stay &st) const {
    Bar b;
    b.from = st.firstday;
    b.to = st.lastday + 1;
    b.cls = problems.count(st.line) > 0 ? "bar maint bad" : "bar maint";
    std::string prepares = "prepares no order";
    if (st.prepares >= 0) {
        const Service &s = r.services[static_cast<std::size_t>(st.prepares)];
        prepares = "prepares order " +
                   std::to_string(p.variants[static_cast<std::size_t>(s.variant)].onumber);
    }
    b.tip = "maintenance of " + carname(st.type, st.car) + ", " + period(st.firstday, st.lastday) +
            ", " + prepares + ", cost " +
            std::to_string(p.cars[static_cast<std::size_t>(st.type)].Cmaint) + "\nmaint line " +
            std::to_string(st.line);
    b.tip = withproblems(b.tip, st.line);
    b.data = " data-stay=\"" + std::to_string(st.line) + "\"";
    return b;
}

// Shop on: every car of the type has its row, own cars first.
void Page::addcarrows(int type) {
    const CarAttrib &a = p.cars[static_cast<std::size_t>(type)];
    std::map<int, Row> cars;
    for (int c = 1; c <= a.Stock; ++c)
        cars[c].label = "car " + std::to_string(c);
    for (const Purchase &pu : r.purchases) {
        if (pu.type != type || pu.car < 1)
            continue;
        Row &row = cars[pu.car];
        row.label = "car " + std::to_string(pu.car) + " (bought)";
        row.cls = " bought";
        Bar wait;
        wait.from = first;
        wait.to = std::max(first, pu.day);
        wait.cls = "notyet";
        wait.tip = "bought on day " + std::to_string(pu.day) + " for " + std::to_string(a.Cbuy) +
                   ", holding " +
                   std::to_string(static_cast<std::int64_t>(a.Cstock) *
                                  std::max(0, p.glob.glendtime - pu.day)) +
                   "\nbuy line " + std::to_string(pu.line);
        wait.tip = withproblems(wait.tip, pu.line);
        row.bars.push_back(wait);
    }
    for (const Service &s : r.services)
        if (s.type == type && s.usable && s.variant >= 0)
            cars[s.car].bars.push_back(servicebar(s));
    for (const Stay &st : r.stays)
        if (st.type == type && st.usable && st.lastday >= st.firstday)
            cars[st.car].bars.push_back(staybar(st));
    for (auto &[car, row] : cars) {
        row.cls = "row car" + row.cls;
        row.data =
            " data-type=\"" + std::to_string(type) + "\" data-car=\"" + std::to_string(car) + "\"";
        row.tip = "type " + std::to_string(type) + " " + row.label;
        rows.push_back(std::move(row));
    }
}

// Shop off: the file names no cars, so the type's entries are laid out on
// its cars first-fit by start, which finds a place for each whenever the
// count check holds; entries beyond the cars go on rows of their own.
void Page::addpackedrows(int type) {
    const CarAttrib &a = p.cars[static_cast<std::size_t>(type)];
    std::vector<int> freeday;
    std::vector<Row> cars;
    for (int c = 1; c <= a.Stock; ++c) {
        freeday.push_back(0);
        cars.push_back(Row{});
        cars.back().label = "car " + std::to_string(c);
    }
    for (const Purchase &pu : r.purchases) {
        if (pu.type != type)
            continue;
        freeday.push_back(pu.day);
        cars.push_back(Row{});
        cars.back().label = "bought car";
        cars.back().cls = " bought";
        cars.back().bars.push_back(Bar{first, std::max(first, pu.day), "notyet", "",
                                       withproblems("bought on day " + std::to_string(pu.day) +
                                                        "\nbuy line " + std::to_string(pu.line),
                                                    pu.line),
                                       ""});
    }
    std::vector<const Service *> services;
    for (const Service &s : r.services)
        if (s.type == type && s.usable && s.variant >= 0)
            services.push_back(&s);
    std::stable_sort(services.begin(), services.end(), [&](const Service *x, const Service *y) {
        const OrderVariant &a1 = p.variants[static_cast<std::size_t>(x->variant)];
        const OrderVariant &b1 = p.variants[static_cast<std::size_t>(y->variant)];
        return std::tie(a1.sttime, a1.endtime) < std::tie(b1.sttime, b1.endtime);
    });
    for (const Service *s : services) {
        const OrderVariant &v = p.variants[static_cast<std::size_t>(s->variant)];
        std::size_t c = 0;
        while (c < freeday.size() && freeday[c] > v.sttime)
            ++c;
        if (c == freeday.size()) {
            freeday.push_back(0);
            cars.push_back(Row{});
            cars.back().label = "beyond its cars";
            cars.back().cls = " over";
        }
        freeday[c] = v.endtime;
        cars[c].bars.push_back(servicebar(*s));
    }
    for (Row &row : cars) {
        row.cls = "row car" + row.cls;
        row.data = " data-type=\"" + std::to_string(type) + "\"";
        row.tip = "type " + std::to_string(type) + " " + row.label +
                  " (cars are not named with the shop off: a layout that fits)";
        rows.push_back(std::move(row));
    }
}

// Rented entries of the type, first-fit into as few rows as they need.
void Page::addrentedrows(int type) {
    std::vector<std::pair<int, int>> entries; // (start, variant)
    for (std::size_t v = 0; v < p.variants.size(); ++v)
        if (p.variants[v].reqtype == type)
            for (int k = 0; k < r.rented[v]; ++k)
                entries.emplace_back(p.variants[v].sttime, static_cast<int>(v));
    std::stable_sort(entries.begin(), entries.end());
    std::vector<int> freeday;
    std::vector<Row> lanes;
    const CarAttrib &a = p.cars[static_cast<std::size_t>(type)];
    for (const auto &[start, vi] : entries) {
        const OrderVariant &v = p.variants[static_cast<std::size_t>(vi)];
        std::size_t lane = 0;
        while (lane < freeday.size() && freeday[lane] > start)
            ++lane;
        if (lane == freeday.size()) {
            freeday.push_back(0);
            lanes.push_back(Row{});
        }
        freeday[lane] = std::max(v.endtime, start + 1);
        Bar b;
        b.from = v.sttime;
        b.to = v.endtime;
        b.cls = "bar rent";
        b.label = std::to_string(v.onumber);
        b.tip = "order " + std::to_string(v.onumber) + ", " + period(v.sttime, v.endtime) + " (" +
                std::to_string(v.duration()) + " days), rented at type " + std::to_string(type) +
                "'s rate, cost " +
                std::to_string(static_cast<std::int64_t>(a.Crent) * v.duration());
        b.data = " data-order=\"" + std::to_string(v.onumber) + "\"";
        lanes[lane].bars.push_back(b);
    }
    for (Row &row : lanes) {
        row.cls = "row rented";
        row.label = "rented";
        row.tip = "entries of type " + std::to_string(type) + " served by rented cars";
        row.data = " data-type=\"" + std::to_string(type) + "\"";
        rows.push_back(std::move(row));
    }
}

std::string Page::axis(int height) const {
    const int steps[] = {1, 2, 5, 7, 10, 14, 20, 30, 50, 100};
    int step = steps[sizeof steps / sizeof steps[0] - 1];
    for (int s : steps)
        if (s * scale >= 36) {
            step = s;
            break;
        }
    std::string out = "<g class=\"axis\">";
    for (int d = (first + step - 1) / step * step; d <= last; d += step) {
        out += "<line x1=\"" + num(x(d)) + "\" y1=\"" + std::to_string(kAxisHeight - 6) +
               "\" x2=\"" + num(x(d)) + "\" y2=\"" + std::to_string(height) + "\"/>";
        out += "<text x=\"" + num(x(d)) + "\" y=\"" + std::to_string(kAxisHeight - 10) + "\">" +
               std::to_string(d) + "</text>";
    }
    for (int d : {p.glob.glsttime, p.glob.glendtime + 1})
        out += "<line class=\"horizon\" x1=\"" + num(x(d)) + "\" y1=\"" +
               std::to_string(kAxisHeight - 6) + "\" x2=\"" + num(x(d)) + "\" y2=\"" +
               std::to_string(height) + "\"><title>horizon " +
               period(p.glob.glsttime, p.glob.glendtime) + "</title></line>";
    return out + "</g>";
}

std::string Page::rowsvg(const Row &row, int top) const {
    std::string out = "<g class=\"" + row.cls + "\"" + row.data + ">";
    if (!row.header)
        out += "<rect class=\"band\" x=\"0\" y=\"" + std::to_string(top) + "\" width=\"" +
               num(x(last)) + "\" height=\"" + std::to_string(kRowHeight) + "\"/>";
    out += "<text class=\"label\" x=\"4\" y=\"" + std::to_string(top + kRowHeight - 4) + "\">" +
           escape(row.label) + "<title>" + escape(row.tip) + "</title></text>";
    for (const Bar &b : row.bars) {
        const double left = x(b.from);
        const double width = std::max(2.0, (b.to - b.from) * scale);
        const int y = top + (kRowHeight - kBarHeight) / 2;
        out += "<rect class=\"" + b.cls + "\"" + b.data + " x=\"" + num(left) + "\" y=\"" +
               std::to_string(y) + "\" width=\"" + num(width) + "\" height=\"" +
               std::to_string(kBarHeight) + "\"><title>" + escape(b.tip) + "</title></rect>";
        if (!b.label.empty() && width >= b.label.size() * kCharWidth + 3)
            out += "<text class=\"barlabel\" x=\"" + num(left + width / 2) + "\" y=\"" +
                   std::to_string(y + kBarHeight - 2) + "\">" + escape(b.label) + "</text>";
    }
    return out + "</g>";
}

std::string Page::shopsvg(int top) const {
    const int capacity = p.glob.glmcap;
    int busiest = capacity;
    for (int occupied : r.occupancy)
        busiest = std::max(busiest, occupied);
    const int height = std::max(busiest, 1) * kSlotHeight;
    std::string out = "<g class=\"shop\"><text class=\"label\" x=\"4\" y=\"" +
                      std::to_string(top + 12) +
                      "\">shop<title>cars in the maintenance shop "
                      "per day, of " +
                      std::to_string(capacity) + " slots</title></text>";
    const int base = top + height;
    for (int d = std::max(first, 0); d < std::min(last, kShopDays); ++d) {
        const int occupied = r.occupancy[static_cast<std::size_t>(d)];
        if (occupied == 0)
            continue;
        out += "<rect class=\"" + std::string(occupied > capacity ? "day over" : "day") +
               "\" x=\"" + num(x(d)) + "\" y=\"" + std::to_string(base - occupied * kSlotHeight) +
               "\" width=\"" + num(std::max(scale, 1.0)) + "\" height=\"" +
               std::to_string(occupied * kSlotHeight) + "\"><title>day " + std::to_string(d) +
               ": " + std::to_string(occupied) + " of " + std::to_string(capacity) +
               " slots taken</title></rect>";
    }
    out += "<line class=\"capacity\" x1=\"" + num(kLabelWidth) + "\" y1=\"" +
           std::to_string(base - capacity * kSlotHeight) + "\" x2=\"" + num(x(last)) + "\" y2=\"" +
           std::to_string(base - capacity * kSlotHeight) + "\"><title>capacity " +
           std::to_string(capacity) + "</title></line>";
    return out + "</g>";
}

std::string Page::svg() const {
    const int shoptop = kAxisHeight + static_cast<int>(rows.size()) * kRowHeight + 10;
    int busiest = std::max(p.glob.glmcap, 1);
    for (int occupied : r.occupancy)
        busiest = std::max(busiest, occupied);
    const int height = shoptop + (p.shopon() ? busiest * kSlotHeight + 10 : 0);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"timeline\" width=\"" +
                      num(x(last) + 10) + "\" height=\"" + std::to_string(height) + "\">";
    out += axis(shoptop - 10);
    int top = kAxisHeight;
    for (const Row &row : rows) {
        out += rowsvg(row, top);
        top += kRowHeight;
    }
    if (p.shopon())
        out += shopsvg(shoptop);
    return out + "</svg>";
}

std::string Page::sidepanel() const {
    const Costs &c = r.costs;
    auto line = [](const std::string &label, std::int64_t value, const std::string &cls = "") {
        return "<tr" + (cls.empty() ? std::string() : " class=\"" + cls + "\"") + "><th>" +
               escape(label) + "</th><td>" + std::to_string(value) + "</td></tr>";
    };
    std::string out = "<aside class=\"side\"><table class=\"costs\"><caption>Cost</caption>";
    for (int t = 1; t <= p.types; ++t)
        out += line("rent, type " + std::to_string(t), c.rent[static_cast<std::size_t>(t)]);
    out += line("allocation, fixed", c.allocfixed) + line("allocation, per day", c.allocdays) +
           line("maintenance", c.maintenance) + line("purchase", c.purchase) +
           line("holding", c.holding) + line("total", c.total, "total") + "</table>";
    if (c.dearest != c.total)
        out += "<p class=\"small\">The cheapest reading that holds; others cost up to " +
               std::to_string(c.dearest) + ".</p>";
    const Counts &n = r.counts;
    out += "<table class=\"counts\"><caption>Entries</caption>" + line("in all", n.entries);
    if (p.shopon())
        out += line("own cars", n.byown) + line("bought cars", n.bybought);
    else
        out += line("company cars", n.bycompany);
    out += line("rented", n.rented) + line("maintenance stays", n.stays);
    if (n.busiestday >= 0)
        out += "<tr><th>busiest shop day</th><td>day " + std::to_string(n.busiestday) + ": " +
               std::to_string(n.busiest) + " of " + std::to_string(p.glob.glmcap) + "</td></tr>";
    out += "</table><div class=\"findings\"><h2>Findings</h2>";
    if (r.findings.empty())
        out += "<p>None.</p>";
    out += "<ol>";
    int shown = 0;
    for (const Finding &f : r.findings) {
        if (++shown > kMaxListed)
            break;
        const char *cls = f.kind == Kind::violation ? "violation"
                          : f.kind == Kind::warning ? "warning"
                                                    : "note";
        out += std::string("<li class=\"") + cls + "\">" +
               (f.line > 0 ? "line " + std::to_string(f.line) + ": " : std::string()) +
               escape(f.text) + "</li>";
    }
    out += "</ol>";
    if (shown > kMaxListed)
        out += "<p class=\"small\">" + std::to_string(r.findings.size() - kMaxListed) +
               " more in the console report.</p>";
    out += "</div><div class=\"legend\">";
    for (const auto &[key, label] : {std::pair<const char *, const char *>{"order", "served"},
                                     {"subst", "by a substitute"},
                                     {"rent", "rented"},
                                     {"maint", "maintenance"},
                                     {"notyet", "not yet bought"}})
        out += std::string("<span class=\"entry\"><span class=\"key ") + key + "\"></span>" +
               label + "</span> ";
    out += "</div></aside>";
    return out;
}

const char *const kStyle = R"(
body{margin:0;font:13px/1.4 system-ui,sans-serif;color:#222;background:#fafafa}
header{padding:8px 16px;border-bottom:1px solid #ddd;background:#fff}
h1{font-size:16px;margin:0}
h2{font-size:14px;margin:12px 0 4px}
.verdict{font-weight:600;margin:2px 0}
.verdict.ok{color:#1a7f37}.verdict.broken{color:#c62828}
main{display:flex;align-items:flex-start;gap:12px;padding:12px}
.scroll{flex:1;overflow:auto;max-height:calc(100vh - 90px);background:#fff;border:1px solid #ddd}
.side{width:330px;flex:none;background:#fff;border:1px solid #ddd;padding:8px 12px;
max-height:calc(100vh - 110px);overflow:auto}
table{border-collapse:collapse;width:100%;margin-bottom:10px}
caption{text-align:left;font-weight:600;padding:2px 0}
th{text-align:left;font-weight:normal;padding:1px 4px}
td{text-align:right;padding:1px 4px;font-variant-numeric:tabular-nums}
tr.total th,tr.total td{font-weight:600;border-top:1px solid #999}
.findings ol{padding-left:18px;margin:0}
.findings li.violation{color:#c62828}.findings li.warning{color:#8a5a00}
.findings li.note{color:#555}
.small{font-size:12px;color:#555}
.legend{margin-top:10px;font-size:12px}.legend .entry{white-space:nowrap}
.key{display:inline-block;width:12px;height:10px;margin:0 3px 0 8px;vertical-align:middle}
.key.order{background:#3f72af}.key.subst{background:#7b5ea7}.key.rent{background:#e0913a}
.key.maint{background:#4c9a52}.key.notyet{background:#ddd}
svg.timeline{display:block;font-size:10px}
.axis line{stroke:#eee}.axis text{fill:#777;text-anchor:middle}
.axis line.horizon{stroke:#999;stroke-dasharray:3 3}
.band{fill:#fff}.row:nth-child(even) .band{fill:#f6f7f9}
.row.header .label{font-weight:600}
.label{fill:#333}
.bar{stroke:#fff;stroke-width:.5}
.bar:hover{opacity:.7}
.bar.order{fill:#3f72af}.bar.subst{fill:#7b5ea7}
.bar.rent{fill:#e0913a}.bar.maint{fill:#4c9a52}
.bar.bad{stroke:#d00;stroke-width:2}
.notyet{fill:#ddd}
.barlabel{fill:#fff;text-anchor:middle;pointer-events:none;font-size:9px}
.shop .day{fill:#4c9a52}.shop .day.over{fill:#d32f2f}
.shop .capacity{stroke:#d32f2f;stroke-dasharray:4 2}
)";

std::string Page::render() {
    collectproblems();
    setspan();
    for (int t = 1; t <= p.types; ++t) {
        Row header;
        header.header = true;
        header.cls = "row header";
        header.label = "type " + std::to_string(t);
        header.tip = "type " + std::to_string(t) + ": " +
                     std::to_string(p.cars[static_cast<std::size_t>(t)].Stock) + " own cars";
        header.data = " data-type=\"" + std::to_string(t) + "\"";
        rows.push_back(header);
        if (p.shopon())
            addcarrows(t);
        else
            addpackedrows(t);
        addrentedrows(t);
    }
    const int broken = r.count(Kind::violation);
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>fleetcheck: " +
        escape(plan.file) + "</title><style>" + kStyle + "</style></head><body><header><h1>Plan " +
        escape(plan.file) + " for " + escape(p.file) + "</h1><p class=\"verdict " +
        (broken == 0 ? "ok\">The plan holds."
                     : "broken\">The plan breaks " + counted(broken, "rule.", "rules.")) +
        " Horizon " + period(p.glob.glsttime, p.glob.glendtime) + ", shop " +
        (p.shopon() ? counted(p.glob.glmcap, "slot", "slots") + " a day" : std::string("off")) +
        ".</p></header><main><div class=\"scroll\">" + svg() + "</div>" + sidepanel() +
        "</main></body></html>\n";
    return out;
}

} // namespace

std::string renderhtml(const Problem &problem, const ResultPlan &plan, const Report &report) {
    Page page(problem, plan, report);
    return page.render();
}

} // namespace fleetcheck
