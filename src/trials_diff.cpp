// The differences between a trial and the base: which cars and shop cells
// the trial holds otherwise than the base at the same position.
//
// - Allocation never reads CostIncurred. A car "differs" when its
//   AvailableTime or LeftTime in the trial is not the base's at the same
//   position; a bought car that the base lacks always differs. Cells booked by
//   only one side differ too, and every such cell lies before the start day of
//   every later entry.
#include <algorithm>
#include <bit>
#include <limits>

#include "trials.h"

namespace {

// Exactly one side booked the cell.
bool onesided(unsigned char sides) {
    return sides == 1 || sides == 2;
}

} // namespace

// Forgets the previous trial's differences; `extratype` names the type of a
// car only the new trial has (0 for none).
void trialengine::starttrial(int extratype) {
    if (++diff.stamp == 0) {
        resetstamps();
        diff.stamp = 1;
    }
    diff.pertype.fill(0);
    for (std::vector<int> &numbers : diff.numbers)
        numbers.clear();
    for (std::vector<Differences::CarBrief> &cars : diff.bytime)
        cars.clear();
    diff.unmarked.fill(0);
    for (Differences::MarkedCars &marked : diff.marked)
        marked = Differences::MarkedCars{};
    diff.typemask = 0;
    diff.cars = 0;
    diff.cells = 0;
    for (const int cell : diff.touched) {
        const int day = cell / (kMaxShopSlots + 1);
        for (int side = 0; side < 2; ++side) {
            diff.daycount[side][day] = 0;
            diff.daymask[side][day / 64] = 0;
        }
    }
    diff.touched.clear();
    diff.summarized = false;
    diff.extra = extratype;
    if (extratype != 0) {
        diff.pertype[extratype] = 1;
        diff.typemask = 1u << extratype;
        diff.cars = 1;
        placebrief(extratype, carsdata[extratype].Stock, false, true);
        restartfree(extratype);
    }
}

// Records the base state of a car the trial or the base is about to change,
// then refreshes whether the trial's state differs from it; `changed` says
// the trial's state changed since the car was last touched.
void trialengine::touchcar(int type, int number, const CarStatType *basestate, bool changed) {
    const std::size_t slot = carslot(type, number);
    keepbasestate(type, number);
    if (basestate != nullptr)
        diff.basecar[slot] = *basestate;
    const CarStatType &mine = work->cars[type][number];
    const char now = mine.AvailableTime != diff.basecar[slot].AvailableTime ||
                     mine.LeftTime != diff.basecar[slot].LeftTime;
    std::vector<int> &numbers = diff.numbers[type];
    if (now && !diff.cardiffers[slot]) {
        diff.place[slot] = static_cast<int>(numbers.size());
        numbers.push_back(number);
    } else if (!now && diff.cardiffers[slot]) {
        const int moved = numbers.back();
        numbers[diff.place[slot]] = moved;
        diff.place[carslot(type, moved)] = diff.place[slot];
        numbers.pop_back();
    }
    if (now != diff.cardiffers[slot] || changed) {
        const bool extra = type == diff.extra && number == carsdata[type].Stock;
        placebrief(type, number, diff.cardiffers[slot] != 0 || extra, now || extra);
        restartfree(type);
    }
    diff.cars += now - diff.cardiffers[slot];
    diff.pertype[type] += now - diff.cardiffers[slot];
    diff.cardiffers[slot] = now;
    if (diff.pertype[type] != 0)
        diff.typemask |= 1u << type;
    else
        diff.typemask &= ~(1u << type);
}

// Brings the brief of a car, `listed` or not, up to date: moves it to where
// its AvailableTime now belongs, or out if it no longer differs. The lists
// are short and change only where a trial plans a step.
void trialengine::placebrief(int type, int number, bool listed, bool differs) {
    std::vector<Differences::CarBrief> &cars = diff.bytime[type];
    const int markday = diff.marked[type].day;
    std::size_t at =
        listed ? static_cast<std::size_t>(diff.timeplace[carslot(type, number)]) : cars.size();
    const bool wasmarked = at < cars.size() && markday >= 0 && cars[at].markedday == markday;
    std::uint64_t &unmarked = diff.unmarked[type];
    auto put = [&](std::size_t place, const Differences::CarBrief &car) {
        cars[place] = car;
        diff.timeplace[carslot(type, car.number)] = static_cast<int>(place);
    };
    // The places from..to-1; the cars that move keep their bits of unmarked,
    // which move with them a word at a time.
    auto places = [](std::size_t from, std::size_t to) {
        return ((std::uint64_t{1} << to) - 1) & ~((std::uint64_t{1} << from) - 1);
    };
    if (!differs) {
        if (at < cars.size()) {
            const std::size_t last = cars.size() - 1;
            for (std::size_t k = at; k < last; ++k)
                put(k, cars[k + 1]);
            unmarked = (unmarked & ~places(at, last + 1)) | ((unmarked >> 1) & places(at, last));
            cars.pop_back();
        }
    } else {
        const CarStatType &state = work->cars[type][number];
        const bool marked = markedon(type, number, markday);
        const Differences::CarBrief brief{state.AvailableTime, state.LeftTime, number,
                                          marked ? markday : -1};
        if (at == cars.size())
            cars.push_back(brief);
        // The cars passed on the way shift one place towards where it was.
        std::size_t to = at;
        for (; to > 0 && cars[to - 1].available > brief.available; --to)
            put(to, cars[to - 1]);
        if (to == at)
            for (; to + 1 < cars.size() && cars[to + 1].available < brief.available; ++to)
                put(to, cars[to + 1]);
        if (to < at)
            unmarked =
                (unmarked & ~places(to, at + 1)) | ((unmarked << 1) & places(to + 1, at + 1));
        else if (to > at)
            unmarked = (unmarked & ~places(at, to + 1)) | ((unmarked >> 1) & places(at, to));
        put(to, brief);
        const std::uint64_t bit = std::uint64_t{1} << to;
        if (marked)
            unmarked &= ~bit;
        else
            unmarked |= bit;
        if (!marked && !wasmarked)
            return;
    }
    if (wasmarked || differs)
        summarizemarked(type);
}

// A trial's positions only go forward, so the cars free by a tested step's
// day change only where the type's cars do.
void trialengine::restartfree(int type) {
    const std::vector<Differences::CarBrief> &cars = diff.bytime[type];
    const FreeCars none{0, std::numeric_limits<int>::min(),
                        cars.empty() ? std::numeric_limits<int>::max() : cars.front().available};
    freecars[static_cast<std::size_t>(type)] = none;
    blockfreecars[static_cast<std::size_t>(type)] = none;
}

// Whether the car is known, as it stands, to find no run before `day`, found
// on that day.
bool trialengine::markedon(int type, int number, int day) const {
    const std::size_t slot = carslot(type, number);
    return day >= 0 && diff.norunstamp[slot] == diff.stamp &&
           diff.norunfrom[slot] == work->cars[type][number].AvailableTime &&
           diff.norunto[slot] == day - 1;
}

void trialengine::summarizemarked(int type) {
    Differences::MarkedCars &marked = diff.marked[type];
    const int utime = carsdata[type].Utime;
    marked.count = 0;
    if (marked.day < 0)
        return;
    for (const Differences::CarBrief &car : diff.bytime[type]) {
        if (car.markedday != marked.day)
            continue;
        marked.add(car, utime);
    }
}

void trialengine::touchcells(const maintclass::Booking &booking, Side side) {
    if (!booking.made)
        return;
    const auto bit = static_cast<unsigned char>(1u << static_cast<int>(side));
    for (int day = booking.firstday; day <= booking.lastday; ++day) {
        const int cell = day * (kMaxShopSlots + 1) + booking.slot;
        if (diff.cellstamp[cell] != diff.stamp) {
            diff.cellstamp[cell] = diff.stamp;
            diff.cellsides[cell] = 0;
            diff.touched.push_back(cell);
        }
        const unsigned char before = diff.cellsides[cell];
        diff.cellsides[cell] |= bit;
        if (diff.cellsides[cell] == before)
            continue;
        // A cell goes from the same to booked on one side, or from there to
        // booked on both.
        diff.summarized = false;
        const bool nowdiffers = onesided(diff.cellsides[cell]);
        const int which = (nowdiffers ? diff.cellsides[cell] : before) - 1;
        const int change = nowdiffers ? 1 : -1;
        diff.cells += change;
        int &count = diff.daycount[which][day];
        count += change;
        const std::uint64_t daybit = std::uint64_t{1} << (day % 64);
        if (count != 0)
            diff.daymask[which][day / 64] |= daybit;
        else
            diff.daymask[which][day / 64] &= ~daybit;
    }
}

// Whether every shop cell where trial and base differ lies before any day a
// later search can visit.
bool trialengine::deadcells(int nextposition) const {
    int horizon = table->views[nextposition].sttime;
    for (int t = 1; t <= rule.types(); ++t)
        for (int n = 1; n <= carsdata[t].Stock; ++n) {
            const CarStatType &state = work->cars[t][n];
            if (state.LeftTime != carsdata[t].Utime)
                horizon = std::min(horizon, state.AvailableTime);
        }
    for (const int cell : diff.touched)
        if (onesided(diff.cellsides[cell]) && cell / (kMaxShopSlots + 1) >= horizon)
            return false;
    return true;
}

// The first and last days holding a cell only the trial booked, and the last
// day holding one only the base booked (-1 where none).
void trialengine::summarizeshop() {
    using Mask = std::array<std::uint64_t, Differences::kDayWords>;
    auto lastday = [](const Mask &mask) {
        for (int w = Differences::kDayWords - 1; w >= 0; --w)
            if (mask[w] != 0)
                return w * 64 + 63 - std::countl_zero(mask[w]);
        return -1;
    };
    auto firstday = [](const Mask &mask) {
        for (int w = 0; w < Differences::kDayWords; ++w)
            if (mask[w] != 0)
                return w * 64 + std::countr_zero(mask[w]);
        return std::numeric_limits<int>::max();
    };
    const Mask &trialonly = diff.daymask[static_cast<int>(Side::trial)];
    diff.lastbaseonly = lastday(diff.daymask[static_cast<int>(Side::base)]);
    diff.lasttrialonly = lastday(trialonly);
    diff.firsttrialonly = firstday(trialonly);
    diff.summarized = true;
}

// Whether a shop cell booked only by `side` lies on a day from `first` to `last`.
bool trialengine::anydiffday(Side side, int first, int last) const {
    first = std::max(first, 0);
    last = std::min(last, kLastDay);
    const auto &mask = diff.daymask[static_cast<int>(side)];
    for (int w = first / 64; w <= last / 64; ++w) {
        std::uint64_t bits = mask[w];
        if (w == first / 64)
            bits &= ~std::uint64_t{0} << (first % 64);
        if (w == last / 64 && last % 64 != 63)
            bits &= (std::uint64_t{1} << (last % 64 + 1)) - 1;
        if (bits != 0)
            return true;
    }
    return false;
}
