// fleetgen: writes a random, well-formed fleet problem file.
//
// Every choice is drawn from one seeded generator of our own and only integer
// arithmetic is used, so the same options and seed give the same bytes with
// any compiler, library or machine.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bitmix.h"
#include "commandline.h"
#include "fileread.h"
#include "interrupt.h"
#include "resultwriter.h"
#include "typecons.h"
#include "version.h"

namespace {

// The model's limits come from the planner's own headers, so a file written
// here stays one the reader takes. The most order entries one generated
// problem holds is the generator's own bound.
constexpr std::uint64_t kMaxEntries = 100000;
constexpr int kWriteFailed = 1; // the file or standard output cannot be written

// splitmix64: its output is fixed by its definition, unlike the standard
// distributions, whose results differ between library implementations.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        const std::uint64_t z = splitmix64(state_);
        state_ += 0x9e3779b97f4a7c15ULL;
        return z;
    }

    // lo..hi inclusive; the modulo bias is negligible for ranges this small.
    int range(int lo, int hi) {
        if (hi <= lo) {
            return lo;
        }
        const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
        return lo + static_cast<int>(next() % span);
    }

    bool chance(int permille) { return static_cast<int>(next() % 1000) < permille; }

private:
    std::uint64_t state_;
};

enum class Profile { scarce, plenty, buy, subs };

struct Options {
    int entries = 50;
    int types = 3;
    Profile profile = Profile::scarce;
    std::uint64_t seed = 1;
    std::string outFile;
};

struct OrderLine {
    int onumber = 0;
    int sttime = 0;
    int endtime = 0;
    int require = 0;
    int type = 0;
};

struct CarType {
    int rtype = 0;
    int stock = 0;
    int utime = 0;
    int mtime = 0;
    int mcap = 0;
    int crent = 0;
    int cafix = 0;
    int catd = 0;
    int cbuy = 0;
    int cstock = 0;
    int cmaint = 0;
    int maxbuy = 0;
};

struct Problem {
    int glsttime = 0;
    int glendtime = 0;
    int glmcap = 0;
    std::vector<CarType> cars;
    std::vector<std::pair<int, int>> subs;
    std::vector<OrderLine> orders;
    std::string trailer; // everything after the empty line, if any
};

bool parseU64(std::string_view text, std::uint64_t maxValue, std::uint64_t &value) {
    if (text.empty() || text.size() > 20) {
        return false;
    }
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (v > (maxValue - digit) / 10) {
            return false;
        }
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

// A whole-number option from 1 to `most`.
CLI::Validator wholeupto(std::uint64_t most) {
    return refusing([most](const std::string &text) {
        std::uint64_t n = 0;
        return parseU64(text, most, n) && n >= 1
                   ? std::string()
                   : "\"" + text + "\" is not a whole number from 1 to " + std::to_string(most);
    });
}

// Returns -1 when the file is to be written, else the status to exit with.
int parseArgs(int argc, char **argv, Options &opt) {
    CLI::App app("Writes a random, well-formed fleet problem file; the same options and seed "
                 "give the same file on every machine.",
                 "fleetgen");
    app.set_version_flag("--version", std::string("fleetgen ") + kVersion);
    app.add_option("--entries", opt.entries,
                   "order entries in total, the sum of cars required (1.." +
                       std::to_string(kMaxEntries) + ", default 50)")
        ->type_name("N")
        ->check(wholeupto(kMaxEntries));
    app.add_option("--types", opt.types,
                   "car types (1.." + std::to_string(kMaxCarTypes) + ", default 3)")
        ->type_name("K")
        ->check(wholeupto(kMaxCarTypes));
    const std::map<std::string, Profile> profiles = {{"scarce", Profile::scarce},
                                                     {"plenty", Profile::plenty},
                                                     {"buy", Profile::buy},
                                                     {"subs", Profile::subs}};
    app.add_option_function<std::string>(
           "--profile",
           [&opt, profiles](const std::string &name) { opt.profile = profiles.at(name); },
           "scarce (few cars, default), plenty (many cars), buy (purchases compete with "
           "renting), subs (many substitutions)")
        ->type_name("P")
        ->check(refusing([profiles](const std::string &name) {
            return profiles.count(name) != 0
                       ? std::string()
                       : "\"" + name + "\" is not one of scarce, plenty, buy or subs";
        }));
    app.add_option_function<std::string>(
           "--seed", [&opt](const std::string &text) { parseU64(text, UINT64_MAX, opt.seed); },
           "unsigned 64-bit seed (default 1)")
        ->type_name("S")
        ->check(refusing([](const std::string &text) {
            std::uint64_t n = 0;
            return parseU64(text, UINT64_MAX, n)
                       ? std::string()
                       : "\"" + text + "\" is not an unsigned 64-bit whole number";
        }));
    app.add_option("-o", opt.outFile, "write to FILE instead of standard output")
        ->type_name("FILE")
        ->check(namedfile());
    app.footer("Exit status: 0 written, 1 the file cannot be written, 2 usage error.\n");
    return parsecommandline(app, argc, argv, std::cout, std::cerr, kWriteFailed);
}

void makeHorizon(Rng &rng, const Options &opt, Problem &p) {
    p.glsttime = rng.chance(800) ? 0 : rng.range(1, 30);
    int length = 0;
    const int r = rng.range(0, 999);
    if (opt.entries >= 2000 && r < 500) {
        length = rng.range(364, kLastDay); // large problems need room
    } else if (r < 50) {
        length = rng.range(20, 99);
    } else if (r < 880) {
        length = rng.range(100, 364);
    } else {
        length = rng.range(365, kLastDay);
    }
    p.glendtime = std::min(kLastDay, p.glsttime + length);

    const int c = rng.range(0, 999);
    if (c < 100) {
        p.glmcap = 0; // shop off
    } else if (c < 850) {
        p.glmcap = rng.range(1, 4);
    } else {
        p.glmcap = rng.range(5, kMaxShopSlots);
    }
}

int pickWeighted(Rng &rng, const std::vector<int> &weights, int total) {
    int x = rng.range(0, total - 1);
    for (std::size_t t = 0; t < weights.size(); ++t) {
        if (x < weights[t]) {
            return static_cast<int>(t) + 1;
        }
        x -= weights[t];
    }
    return static_cast<int>(weights.size());
}

void makeOrders(Rng &rng, const Options &opt, Problem &p) {
    // Uneven demand across types, as in real fleets.
    std::vector<int> weights(static_cast<std::size_t>(opt.types));
    int totalWeight = 0;
    for (int &w : weights) {
        w = rng.range(1, 10);
        totalWeight += w;
    }

    const int lastStart = std::max(p.glsttime, p.glendtime - 1);
    int remaining = opt.entries;
    auto &lines = p.orders;
    while (remaining > 0) {
        OrderLine o;
        const int r = rng.range(0, 999);
        o.require = r < 800 ? 1 : (r < 950 ? 2 : 3);
        o.require = std::min(o.require, remaining); // makes the total exact
        remaining -= o.require;
        o.type = pickWeighted(rng, weights, totalWeight);

        if (!lines.empty() && rng.chance(150)) {
            // Deliberate ties in start time with a recent line.
            const int n = static_cast<int>(lines.size());
            o.sttime =
                lines[static_cast<std::size_t>(rng.range(std::max(0, n - 20), n - 1))].sttime;
        } else {
            o.sttime = rng.range(p.glsttime, lastStart);
        }
        const int d = rng.range(0, 999);
        int duration = 0;
        if (d < 30) {
            duration = 0;
        } else if (d < 930) {
            duration = rng.range(1, 15);
        } else {
            duration = rng.range(16, 45); // may exceed a type's Utime
        }
        o.endtime = std::min(o.sttime + duration, p.glendtime);
        lines.push_back(o);
    }

    // Mostly by start time, but not quite: nearby lines swapped, a few far.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const OrderLine &a, const OrderLine &b) { return a.sttime < b.sttime; });
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i + 1 < n; ++i) {
        if (rng.chance(300)) {
            const int j = std::min(n - 1, i + rng.range(1, 5));
            std::swap(lines[static_cast<std::size_t>(i)], lines[static_cast<std::size_t>(j)]);
        }
    }
    const int farSwaps = n / 100 + (rng.chance(500) ? 1 : 0);
    for (int k = 0; k < farSwaps && n > 1; ++k) {
        // Drawn one per statement: argument evaluation order is unspecified.
        const int a = rng.range(0, n - 1);
        const int b = rng.range(0, n - 1);
        std::swap(lines[static_cast<std::size_t>(a)], lines[static_cast<std::size_t>(b)]);
    }

    // Numbers follow file order; now and then a line repeats an earlier
    // number, and rarely a number is skipped.
    int number = 0;
    for (int i = 0; i < n; ++i) {
        auto &o = lines[static_cast<std::size_t>(i)];
        if (i > 0 && rng.chance(8)) {
            o.onumber = rng.chance(750)
                            ? lines[static_cast<std::size_t>(i - 1)].onumber
                            : lines[static_cast<std::size_t>(rng.range(0, i - 1))].onumber;
            continue;
        }
        number += 1;
        if (rng.chance(15)) {
            number += rng.range(1, 3);
        }
        o.onumber = number;
    }
}

// Highest number of cars of each type that the orders hold at once.
std::vector<int> peakDemand(const Problem &p, int types) {
    std::vector<std::vector<int>> delta(static_cast<std::size_t>(types) + 1,
                                        std::vector<int>(kLastDay + 2, 0));
    for (const auto &o : p.orders) {
        // A zero-length order still takes a car on its day for this estimate.
        const int end = std::max(o.endtime, o.sttime + 1);
        delta[static_cast<std::size_t>(o.type)][static_cast<std::size_t>(o.sttime)] += o.require;
        delta[static_cast<std::size_t>(o.type)][static_cast<std::size_t>(end)] -= o.require;
    }
    std::vector<int> peak(static_cast<std::size_t>(types) + 1, 0);
    for (int t = 1; t <= types; ++t) {
        int level = 0;
        for (int day = 0; day <= kLastDay + 1; ++day) {
            level += delta[static_cast<std::size_t>(t)][static_cast<std::size_t>(day)];
            peak[static_cast<std::size_t>(t)] = std::max(peak[static_cast<std::size_t>(t)], level);
        }
    }
    return peak;
}

void makeCars(Rng &rng, const Options &opt, Problem &p) {
    const std::vector<int> peak = peakDemand(p, opt.types);
    const bool oddRTypes = rng.chance(100); // RType is only a label
    const int horizon = std::max(1, p.glendtime - p.glsttime);

    p.cars.resize(static_cast<std::size_t>(opt.types));
    for (int t = 1; t <= opt.types; ++t) {
        CarType &c = p.cars[static_cast<std::size_t>(t - 1)];
        const int pk = peak[static_cast<std::size_t>(t)];
        c.rtype = oddRTypes ? 100 + t : t;
        switch (opt.profile) {
        case Profile::scarce:
            if (rng.chance(50)) {
                c.stock = 0; // a type served only by renting
            } else {
                c.stock = pk * rng.range(25, 60) / 100;
                if (c.stock == 0 && pk > 0) {
                    c.stock = 1; // small problems would otherwise own no cars at all
                }
            }
            break;
        case Profile::plenty:
            c.stock = pk + pk / 3 + rng.range(1, 3);
            break;
        case Profile::buy:
            c.stock = std::min(kMaxCarsPerType - 2, pk * rng.range(20, 50) / 100);
            break;
        case Profile::subs:
            c.stock = (pk * rng.range(30, 150) + 99) / 100;
            break;
        }
        c.stock = std::min(c.stock, kMaxCarsPerType);

        c.utime = rng.chance(60) ? 0 : rng.range(10, 60);
        c.mtime = rng.range(1, 5);
        c.mcap = (p.glmcap >= 2 && rng.chance(150)) ? rng.range(2, p.glmcap) : 1;
        c.crent = rng.range(30, 200);
        if (rng.chance(30)) {
            c.catd = c.crent * rng.range(90, 120) / 100; // owning barely pays
        } else {
            c.catd = std::max(1, c.crent * rng.range(15, 60) / 100);
        }
        c.cafix = rng.range(0, 60);
        c.cmaint = rng.chance(80) ? 0 : rng.range(5, 80);
    }

    // Which types may be bought.
    const int n = opt.types;
    if (opt.profile == Profile::buy) {
        const int wanted = std::min(n, 2);
        int chosen = 0;
        for (auto &c : p.cars) {
            if (rng.chance(750)) {
                c.maxbuy = 1;
                ++chosen;
            }
        }
        while (chosen < wanted) {
            auto &c = p.cars[static_cast<std::size_t>(rng.range(0, n - 1))];
            if (c.maxbuy == 0) {
                c.maxbuy = 1;
                ++chosen;
            }
        }
        for (std::size_t t = 0; t < p.cars.size(); ++t) {
            auto &c = p.cars[t];
            if (c.maxbuy > 0) {
                const int gap = peak[t + 1] - c.stock + rng.range(0, 3);
                c.maxbuy = std::clamp(gap, 1, kMaxCarsPerType - c.stock);
            }
        }
    } else if (rng.chance(120)) {
        auto &c = p.cars[static_cast<std::size_t>(rng.range(0, n - 1))];
        c.maxbuy = rng.range(1, 3);
        c.stock = std::min(c.stock, kMaxCarsPerType - c.maxbuy);
    }

    for (auto &c : p.cars) {
        const bool competitive = c.maxbuy > 0 && (opt.profile == Profile::buy || rng.chance(500));
        const int margin = c.crent > c.catd ? c.crent - c.catd : c.crent / 2 + 1;
        if (competitive) {
            // A car kept busy for part of the horizon saves about margin per
            // day; price it so that buying wins only with enough use.
            c.cstock = std::max(1, margin * rng.range(5, 30) / 100);
            const std::int64_t price = std::int64_t{margin} * horizon * rng.range(10, 60) / 100;
            c.cbuy = static_cast<int>(std::clamp<std::int64_t>(price, 100, kMaxFieldValue));
        } else {
            c.cstock = std::max(1, c.crent * rng.range(30, 80) / 100);
            const std::int64_t price = std::int64_t{c.crent} * horizon * rng.range(2, 5);
            c.cbuy = static_cast<int>(std::min<std::int64_t>(price, kMaxFieldValue));
        }
    }
}

void makeSubs(Rng &rng, const Options &opt, Problem &p) {
    const int n = opt.types;
    int count = 0;
    if (opt.profile == Profile::subs) {
        count = n == 1 ? rng.range(1, 3) : rng.range(8, kMaxSubsPairs);
    } else if (n >= 2 && rng.chance(300)) {
        count = rng.range(1, std::min(4, n * (n - 1)));
    }
    if (count == 0) {
        return;
    }
    if (n == 1) {
        // The only pair there is; each copy adds the type to its own list again.
        p.subs.assign(static_cast<std::size_t>(count), {1, 1});
        return;
    }
    std::vector<std::pair<int, int>> all;
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= n; ++b) {
            if (a != b) {
                all.emplace_back(a, b);
            }
        }
    }
    for (std::size_t i = all.size(); i > 1; --i) {
        std::swap(all[i - 1], all[static_cast<std::size_t>(rng.range(0, static_cast<int>(i) - 1))]);
    }
    const int distinct = std::min(count, static_cast<int>(all.size()));
    p.subs.assign(all.begin(), all.begin() + distinct);
    // Few types cannot fill the table with distinct pairs: repeat some.
    while (static_cast<int>(p.subs.size()) < count) {
        p.subs.push_back(p.subs[static_cast<std::size_t>(rng.range(0, distinct - 1))]);
    }
}

void makeTrailer(Rng &rng, const Options &opt, Problem &p) {
    if (!rng.chance(200)) {
        return;
    }
    // Readers stop at the empty line, so this must never be taken as orders.
    p.trailer = "\n";
    p.trailer += "end of orders; lines below are notes\n";
    p.trailer += "order(999999, 700, 12, 3, " + std::to_string(opt.types + 7) + ")\n";
    if (rng.chance(500)) {
        p.trailer += "\n";
    }
    p.trailer += "-- exported ";
    const int day = rng.range(1, 28);
    const int month = rng.range(1, 12);
    p.trailer += std::to_string(day) + "/" + std::to_string(month);
    if (rng.chance(500)) {
        p.trailer += "\n"; // otherwise the file ends without a line end
    }
}

void appendFields(std::string &out, const char *prefix, const std::vector<int> &fields,
                  const char *sep) {
    out += prefix;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += sep;
        }
        out += std::to_string(fields[i]);
    }
    out += ")\n";
}

// The prefixes' lengths are the columns where the reader starts each kind
// of line: 8, 9, 13 and 6.
std::string render(const Problem &p) {
    std::string out;
    out.reserve(64 + p.cars.size() * 96 + p.orders.size() * 40);
    appendFields(out, "global (", {p.glsttime, p.glendtime, p.glmcap}, ", ");
    for (const auto &c : p.cars) {
        appendFields(out, "resource(",
                     {c.rtype, c.stock, c.utime, c.mtime, c.mcap, c.crent, c.cafix, c.catd, c.cbuy,
                      c.cstock, c.cmaint, c.maxbuy},
                     ",");
    }
    for (const auto &s : p.subs) {
        appendFields(out, "substitution(", {s.first, s.second}, ", ");
    }
    for (const auto &o : p.orders) {
        appendFields(out, "order(", {o.onumber, o.sttime, o.endtime, o.require, o.type}, ", ");
    }
    out += p.trailer;
    return out;
}

} // namespace

int main(int argc, char **argv) {
    nameprogram("fleetgen");
    Options opt;
    const int status = parseArgs(argc, argv, opt);
    if (status >= 0) {
        return status;
    }

    Rng rng(opt.seed);
    Problem p;
    makeHorizon(rng, opt, p);
    makeOrders(rng, opt, p);
    makeCars(rng, opt, p);
    makeSubs(rng, opt, p);
    makeTrailer(rng, opt, p);
    const std::string text = render(p);

    if (opt.outFile.empty()) {
        errno = 0;
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::cerr << "fleetgen: standard output: cannot write: "
                      << (errno != 0 ? std::strerror(errno) : "the stream failed") << ".\n";
            return kWriteFailed;
        }
        return 0;
    }
    // As the planner writes its result: whole or not at all, and a file that
    // cannot be written is named with the reason.
    try {
        writeatomically(opt.outFile.c_str(), text);
    } catch (const InputError &error) {
        std::cerr << "fleetgen: " << error.what() << '\n';
        return kWriteFailed;
    }
    return 0;
}
