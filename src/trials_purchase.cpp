// Purchase trials that take the rest of their totals from earlier ones.
//
// - Between two steps it plans, a trial's differences from the base stay as
//   they are: the base's steps it makes change no differing car and book the
//   same cells on both sides. Its cars and shop before a position are the
//   base's there with those differences, and the steps from there on, with
//   what they add to the totals, follow from them and the base's steps.
// - So a purchase trial that holds, before some position, the differences an
//   earlier purchase trial on the same base held there adds from there on
//   what that one added, and stops. The car only a purchase trial has is one
//   of its differences, so only purchases of the same type meet.
// - Such a trial's steps stop short; it is run again in full before it is
//   applied.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>

#include "trials.h"

namespace {

// Differences this large seldom come again and cost more to compare.
constexpr int kMostDifferences = 12;
// Shorter stretches are many and seldom met again: noting and testing them
// cost more than they save.
constexpr int kShortestStretch = 16;
// The stretches kept stay within this many numbers; past it no more are kept.
constexpr std::size_t kMostStateNumbers = std::size_t{1} << 18;

} // namespace

// Versions are unique across engines, so a follower that reads its leader's
// records, or copies them, never takes them for others it has seen.
unsigned long long trialengine::nextversion() {
    static std::atomic<unsigned long long> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void trialengine::startstretches() {
    Stretches &known = stretches;
    if (known.tableversion != table->version || known.logversion != base->version) {
        known.tableversion = table->version;
        known.logversion = base->version;
        known.states.clear();
        known.known.clear();
        known.byhash.clear();
    }
    known.inhand.clear();
    known.inhandhash.clear();
}

// A hash of the trial's differences that does not depend on the order they
// arose in: the car only it has, each other differing car's slot and state,
// and each cell only one side booked, with the side.
std::uint64_t trialengine::differencehash() const {
    const auto car = [](std::uint64_t slot, const CarStatType &state) {
        return splitmix64(
            (slot << 42) ^
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(state.AvailableTime)) << 21) ^
            static_cast<std::uint32_t>(state.LeftTime));
    };
    const int extra = diff.extra;
    const int extranumber = extra != 0 ? carsdata[extra].Stock : 0;
    std::uint64_t hash =
        extra != 0 ? car(carslot(extra, extranumber), work->cars[extra][extranumber]) : 0;
    hash = splitmix64(hash);
    for (std::uint32_t types = diff.typemask; types != 0; types &= types - 1) {
        const int type = std::countr_zero(types);
        for (const int number : diff.numbers[type])
            if (type != extra || number != extranumber)
                hash += car(carslot(type, number), work->cars[type][number]);
    }
    for (const int cell : diff.touched) {
        const unsigned char sides = diff.cellsides[cell];
        if (sides == 1 || sides == 2)
            hash += splitmix64(~static_cast<std::uint64_t>(cell * 4 + sides));
    }
    return hash;
}

// The same differences written out, in the order they arose in: the car
// only the trial has, the number of other differing cars, each one's slot
// and state, then the cells only one side booked.
void trialengine::writedifferences(std::vector<int> &state) const {
    const int extra = diff.extra;
    const int extranumber = extra != 0 ? carsdata[extra].Stock : 0;
    state.push_back(extra);
    const CarStatType none{};
    const CarStatType &bought = extra != 0 ? work->cars[extra][extranumber] : none;
    state.push_back(bought.AvailableTime);
    state.push_back(bought.LeftTime);
    const std::size_t countat = state.size();
    state.push_back(0);
    for (std::uint32_t types = diff.typemask; types != 0; types &= types - 1) {
        const int type = std::countr_zero(types);
        for (const int number : diff.numbers[type]) {
            if (type == extra && number == extranumber)
                continue;
            const CarStatType &car = work->cars[type][number];
            state.push_back(static_cast<int>(carslot(type, number)));
            state.push_back(car.AvailableTime);
            state.push_back(car.LeftTime);
            ++state[countat];
        }
    }
    for (const int cell : diff.touched) {
        const unsigned char sides = diff.cellsides[cell];
        if (sides == 1 || sides == 2)
            state.push_back(cell * 4 + sides);
    }
}

namespace {

// Differences as writedifferences gives them, in one order: cars by slot,
// cells ascending.
void sortdifferences(std::vector<int> &state) {
    const auto cars = static_cast<std::size_t>(state[3]);
    std::vector<std::array<int, 3>> triples(cars);
    for (std::size_t j = 0; j < cars; ++j)
        std::copy_n(state.begin() + static_cast<std::ptrdiff_t>(4 + 3 * j), 3, triples[j].begin());
    std::sort(triples.begin(), triples.end());
    for (std::size_t j = 0; j < cars; ++j)
        std::copy_n(triples[j].begin(), 3, state.begin() + static_cast<std::ptrdiff_t>(4 + 3 * j));
    std::sort(state.begin() + static_cast<std::ptrdiff_t>(4 + 3 * cars), state.end());
}

} // namespace

// Whether the trial holds the stretch's differences; most that do list them
// in the same order, else both are sorted.
bool trialengine::samedifferences(const Stretch &stretch) {
    Stretches &known = stretches;
    known.mine.clear();
    writedifferences(known.mine);
    const auto theirs = known.states.begin() + stretch.offset;
    if (known.mine.size() != stretch.size)
        return false;
    if (std::equal(known.mine.begin(), known.mine.end(), theirs))
        return true;
    known.theirs.assign(theirs, theirs + stretch.size);
    sortdifferences(known.mine);
    sortdifferences(known.theirs);
    return known.mine == known.theirs;
}

// The trial holds its differences before each position from `from` to `to`.
// Returns true, with the rest of the totals added to `outcome`, when an
// earlier purchase trial held the same before one of them; else notes them.
bool trialengine::settlefrom(int from, int to, Outcome &outcome) {
    if (to - from < kShortestStretch || diff.cars + diff.cells > kMostDifferences)
        return false;
    Stretches &known = stretches;
    const std::uint64_t hash = differencehash();
    if (const auto found = known.byhash.find(hash); found != known.byhash.end())
        for (std::uint32_t at = found->second; at != kNoStretch; at = known.known[at].next) {
            const Stretch &stretch = known.known[at];
            if (stretch.from <= to && from <= stretch.to && samedifferences(stretch)) {
                outcome.rent += stretch.rent;
                outcome.fleet += stretch.fleet;
                return true;
            }
        }
    if (known.states.size() > kMostStateNumbers)
        return false;
    const auto offset = static_cast<std::uint32_t>(known.states.size());
    writedifferences(known.states);
    known.inhand.push_back(Stretch{from, to, offset,
                                   static_cast<std::uint32_t>(known.states.size()) - offset,
                                   outcome.rent, outcome.fleet});
    known.inhandhash.push_back(hash);
    return false;
}

// The trial's totals are known: each of its stretches keeps what the steps
// from it on added.
void trialengine::keepstretches(const Outcome &outcome) {
    Stretches &known = stretches;
    for (std::size_t j = 0; j < known.inhand.size(); ++j) {
        Stretch stretch = known.inhand[j];
        stretch.rent = outcome.rent - stretch.rent;
        stretch.fleet = outcome.fleet - stretch.fleet;
        const auto at = static_cast<std::uint32_t>(known.known.size());
        const auto [last, first] = known.byhash.try_emplace(known.inhandhash[j], at);
        if (!first) {
            stretch.next = last->second;
            last->second = at;
        }
        known.known.push_back(stretch);
    }
    known.inhand.clear();
    known.inhandhash.clear();
}
