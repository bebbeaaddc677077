#!/usr/bin/env python3
"""The planning rules written out plainly, sharing no code with the planner.

    plainrules.py PROBLEM RESULT WINDOW SEARCH SUBSTITUTION BUY

WINDOW is a whole number; SEARCH, SUBSTITUTION and BUY are the letters the
dialogue takes (r/R: required, a/A: allow, r/R: rent heuristic; anything else
the other meaning). Writes the result file the planner must write. Every trial
re-plans the whole fleet, so it is slow: keep problems to a few hundred
entries. Exit status 3, with nothing written, for a problem the planner must
refuse. Costs are whole numbers without bound, as the planner's 64-bit sums.
"""
import sys

LAST = 730
# The planner's candidate list holds every car of every acceptable type.
MAXCAND = 26 * 50
MAXOVL = 299
MAXRENT = 299


class Refuse(Exception):
    pass


def anumber(line, i, x):
    sep = -1
    for p in range(i + 1, len(line)):
        if line[p] in ',)':
            sep = p
            break
    if sep < 0 or i >= len(line):
        raise Refuse('no separator')
    length = sep - i
    val = 0
    seen = False
    for p in range(i, sep):
        c = line[p]
        if '0' <= c <= '9':
            if not seen and sep - p - 1 > 5:
                raise Refuse('too long')
            seen = True
            val += int(c) * 10 ** (length - (p - i) - 1)
    return val, sep + x


def readproblem(path):
    data = open(path, 'rb').read().decode('latin-1')
    lines = data.split('\n')
    # A carriage return is dropped only before a line feed.
    lines = [l[:-1] if l.endswith('\r') else l for l in lines[:-1]] + [lines[-1]]
    if lines[-1] == '':
        lines.pop()
    pos = 0

    def take():
        nonlocal pos
        l = lines[pos]
        pos += 1
        if len(l) > 253:
            raise Refuse('long line')
        return l

    def nxt():
        if pos >= len(lines):
            raise Refuse('ends')
        return take()

    def fields(line, col, n, x):
        if len(line) <= col:
            raise Refuse('short')
        out = []
        i = col
        for _ in range(n):
            v, i = anumber(line, i, x)
            out.append(v)
        return out

    g = fields(nxt(), 8, 3, 2)
    cars = []
    line = nxt()
    while True:
        cars.append(fields(line, 9, 12, 1))
        line = nxt()
        if line[:1] in ('s', 'o'):
            break
    subs = []
    if line[:1] == 's':
        while True:
            subs.append(fields(line, 13, 2, 2))
            line = nxt()
            if line[:1] == 'o':
                break
    orders = []
    while True:
        orders.append(fields(line, 6, 5, 2))
        if pos >= len(lines):
            break
        line = take()
        if line == '':
            break
    return g, cars, subs, orders


class Entry:
    __slots__ = ('onumber', 'index', 'st', 'en', 'car', 'alloc', 'ac')

    def __init__(self, o, k, st, en, t):
        self.onumber, self.index, self.st, self.en = o, k, st, en
        self.car = [t]
        self.alloc = False
        self.ac = (0, 0, 0)


class Shop:
    def __init__(self):
        self.on = False
        self.avail = [0] * (LAST + 1)
        # Per day, one entry per slot: None when free, else (type, number, order).
        self.slots = [[] for _ in range(LAST + 1)]

    def reset(self, cap):
        for d in range(0, LAST + 1):
            self.avail[d] = cap
            self.slots[d] = [None] * cap

    # The run of `length` free days in one of the first `watch` slots that
    # ends first, on days with at least `cap` free slots: (1, slot, last day).
    def search(self, cap, length, start, end, watch):
        if length == 0:
            return (0, None, None)
        cnt = [0] * 11
        for d in range(max(start, 0), min(end, LAST) + 1):
            if self.avail[d] < cap:
                cnt = [0] * 11
                continue
            n = len(self.slots[d])
            for s in range(1, n + 1):
                if s > watch:
                    continue
                if self.slots[d][s - 1] is None:
                    cnt[s] += 1
                    if cnt[s] >= length:
                        return (1, s, d)
                else:
                    cnt[s] = 0
        return None

    def feasible(self, cap, length, start, end):
        if not self.on:
            return True
        return self.search(cap, length, start, end, 4) is not None

    def book(self, car, cap, start, end, mtime):
        r = self.search(cap, mtime, start, end, 10)
        if r is None or r[1] is None:
            return
        _, s, dlast = r
        for d in range(dlast - mtime + 1, dlast + 1):
            self.avail[d] -= 1
            self.slots[d][s - 1] = car

    def copyfrom(self, other, first):
        for d in range(max(first, 0), LAST + 1):
            self.avail[d] = other.avail[d]
            self.slots[d] = list(other.slots[d])


class Sol:
    def __init__(self, entries):
        self.entries = entries
        self.cars = {}  # (type, number) -> [LeftTime, AvailableTime, CostIncurred]
        self.newcars = {}  # type -> purchase records, in purchase order
        self.numofbuy = {}
        self.shop = Shop()
        self.tc1 = self.tc2 = self.tc = 0


class Planner:
    def __init__(self, problem, window, stype, subschar, buytype):
        self.g, self.carsraw, self.subsraw, self.ordersraw = problem
        self.N = len(self.carsraw)
        self.ct = [None] + [dict(zip(['RType', 'Stock', 'Utime', 'Mtime', 'Mcap', 'Crent', 'Cafix',
                                      'Catd', 'Cbuy', 'Cstock', 'Cmaint', 'Maxbuy'], c))
                            for c in self.carsraw]
        self.size = window
        self.required = stype in 'rR'
        self.subschar = subschar
        self.rentheur = buytype in 'rR'
        self.subsallow = False
        self.rentset = [None] * (MAXRENT + 1)
        self.numrent = 0

    def readlist(self):
        lst = []
        for o, st, en, req, t in self.ordersraw:
            for k in range(1, req + 1):
                lst.append(Entry(o, k, st, en, t))
        return lst

    @staticmethod
    def sortlist(lst):
        n = len(lst)
        for i in range(n - 1):
            m = i
            for k in range(i + 1, n):
                if lst[k].st < lst[m].st:
                    m = k
            # exchange order data: the entries have no per-position data yet
            lst[i], lst[m] = lst[m], lst[i]

    def initialize(self, sol, first):
        if first:
            for t in range(1, self.N + 1):
                sol.newcars[t] = []
                sol.numofbuy[t] = 0
        for t in range(1, self.N + 1):
            S = self.ct[t]['Stock']
            n = len(sol.newcars[t])
            for j in range(1, S - n + 1):
                sol.cars[(t, j)] = [self.ct[t]['Utime'], 0, 0]
            for j in range(S - n + 1, S + 1):
                sol.cars[(t, j)] = list(sol.newcars[t][j - (S - n) - 1])
        if sol.shop.on:
            sol.shop.reset(self.g[2])
        for e in sol.entries:
            e.alloc = False
            e.ac = (0, 0, 0)
        if first:
            for r1, r2 in self.subsraw:
                for e in sol.entries:
                    if e.car[0] == r1:
                        e.car.append(r2)

    def needsmaint(self, state, t, dur):
        return not (state[0] >= dur or state[0] == self.ct[t]['Utime'])

    def allocate(self, sol, rentset, numrent):
        rs = set((r[0], r[1]) for r in rentset[1:numrent + 1])
        for e in sol.entries:
            dur = e.en - e.st
            types = e.car if self.subsallow else e.car[:1]
            cands = []
            for t in types:
                c = self.ct[t]
                for j in range(1, c['Stock'] + 1):
                    st = sol.cars[(t, j)]
                    if st[1] > e.st or len(cands) >= MAXCAND:
                        continue
                    if not sol.shop.on:
                        cands.append((t, j, c['Catd'] * dur + c['Cafix']))
                    elif not self.needsmaint(st, t, dur):
                        cands.append((t, j, c['Catd'] * dur + c['Cafix']))
                    elif sol.shop.feasible(c['Mcap'], c['Mtime'], st[1], e.st - 1):
                        cands.append((t, j, c['Catd'] * dur + c['Cafix'] + c['Cmaint']))
            if not cands or (e.onumber, e.index) in rs:
                continue
            least = min(x[2] for x in cands)
            mins = [x for x in cands if x[2] == least]
            pick = mins[0]
            for x in mins[1:]:
                if sol.cars[(x[0], x[1])][0] < sol.cars[(pick[0], pick[1])][0]:
                    pick = x
            t, j, cost = pick
            c = self.ct[t]
            st = sol.cars[(t, j)]
            car = (t, j, e.onumber)
            if sol.shop.on and self.needsmaint(st, t, dur):
                sol.shop.book(car, c['Mcap'], st[1], e.st - 1, c['Mtime'])
                st[0] = c['Utime']
            e.alloc = True
            e.ac = car
            st[1] = e.en
            st[0] = max(st[0] - dur, 0)
            st[2] += cost

    def cost(self, sol):
        f = 0
        for t in range(1, self.N + 1):
            for j in range(1, self.ct[t]['Stock'] + 1):
                f += sol.cars[(t, j)][2]
        r = 0
        for e in sol.entries:
            if not e.alloc:
                r += self.ct[e.car[0]]['Crent'] * (e.en - e.st)
        sol.tc1, sol.tc2, sol.tc = r, f, r + f

    def setbest(self, one, new):
        for t in range(1, self.N + 1):
            for j in range(1, self.ct[t]['Stock'] + 1):
                one.cars[(t, j)] = list(new.cars[(t, j)])
            one.newcars[t] = [list(x) for x in new.newcars[t]]
            one.numofbuy[t] = new.numofbuy[t]
        for a, b in zip(one.entries, new.entries):
            a.alloc = b.alloc
            a.ac = b.ac
        one.tc1, one.tc2, one.tc = new.tc1, new.tc2, new.tc
        one.shop.copyfrom(new.shop, self.g[0])

    def unalloc(self, sol):
        return [i for i, e in enumerate(sol.entries) if not e.alloc]

    def findoverlap(self, sol, tpos):
        ovl = []
        target = sol.entries[tpos]
        window = 1
        k = tpos - 1
        while k >= 0:
            e = sol.entries[k]
            if not self.required or self.inreqtype(target.car, e.car):
                ovl.append((e.onumber, e.index))
            if e.car[0] == target.car[0] and e.en < target.st:
                window += 1
            if window > self.size or len(ovl) == MAXOVL - 1:
                break
            k -= 1
        ovl.append((target.onumber, target.index))
        return ovl

    @staticmethod
    def inreqtype(target, search):
        return search[0] in target or target[0] in search

    def rentdecision(self, sol):
        self.numrent = 0
        self.cost(sol)
        total = len(self.unalloc(sol))
        j = 1
        while j <= total and self.numrent < MAXRENT:
            un = self.unalloc(sol)
            if self.numrent < len(un):
                ovl = self.findoverlap(sol, un[self.numrent])
                self.numrent += 1
                self.generate(sol, ovl, self.numrent)
            total = len(self.unalloc(sol))
            j += 1

    def generate(self, sol, ovl, numrent):
        better = False
        chosen = 0
        tmp = self.temp
        self.initialize(tmp, False)
        for i in range(len(ovl) - 1):
            self.rentset[numrent] = ovl[i]
            self.allocate(tmp, self.rentset, numrent)
            self.cost(tmp)
            if tmp.tc < sol.tc:
                self.setbest(sol, tmp)
                chosen = i
                better = True
            self.initialize(tmp, False)
        self.rentset[numrent] = ovl[chosen] if better else ovl[-1]

    def addnewcar(self, sol, t, entry):
        c = self.ct[t]
        if sol.numofbuy[t] >= c['Maxbuy'] or c['Stock'] > 50:
            return False
        s = entry.st
        rec = [c['Utime'], s, c['Cstock'] * max(0, self.g[1] - s) + c['Cbuy']]
        sol.numofbuy[t] += 1
        sol.newcars[t].append(list(rec))
        sol.cars[(t, c['Stock'])] = list(rec)
        return True

    def buydecision(self):
        processed = 0
        self.tfb = Sol(self.readlist())
        self.tfb.shop.on = self.g[2] > 0
        self.initialize(self.tfb, True)
        self.sortlist(self.tfb.entries)
        self.numrent = 0
        best = self.best
        self.cost(best)
        count = len(self.unalloc(best))
        j = 1
        while j <= count:
            un = self.unalloc(best)
            decorder = best.entries[un[processed]].onumber if processed < len(un) else 0
            if decorder != 0:
                pos = next((i for i, e in enumerate(self.tfb.entries) if e.onumber == decorder), None)
                if pos is not None and not self.tfb.entries[pos].alloc:
                    e = self.tfb.entries[pos]
                    t = e.car[-1]
                    self.ct[t]['Stock'] += 1
                    if not self.addnewcar(self.tfb, t, e):
                        self.ct[t]['Stock'] -= 1
                        processed += 1
                    else:
                        self.addnewcar(self.temp, t, self.temp.entries[pos])
                        self.numrent = 0
                        self.allocate(self.tfb, self.rentset, 0)
                        if self.rentheur:
                            self.rentdecision(self.tfb)
                        else:
                            self.cost(self.tfb)
                        if self.tfb.tc < best.tc:
                            self.setbest(best, self.tfb)
                        else:
                            self.ct[t]['Stock'] -= 1
                            for s in (self.tfb, self.temp):
                                s.numofbuy[t] -= 1
                                s.newcars[t].pop()
                            processed += 1
                        self.initialize(self.tfb, False)
            count = len(self.unalloc(best))
            j += 1

    def run(self):
        self.temp = Sol(self.readlist())
        self.best = Sol(self.readlist())
        on = self.g[2] > 0
        self.best.shop.on = on
        self.temp.shop.on = on
        self.initialize(self.best, True)
        self.initialize(self.temp, True)
        self.sortlist(self.best.entries)
        self.sortlist(self.temp.entries)
        self.numrent = 0
        self.allocate(self.best, self.rentset, 0)
        buy = any(self.ct[t]['Maxbuy'] != 0 for t in range(1, self.N + 1))
        if buy:
            self.buydecision()
        self.subsallow = self.subschar in 'aA'
        self.rentdecision(self.best)
        return self.output(self.best)

    def output(self, sol):
        out = []
        ents = sol.entries
        for k in range(1, self.N + 1):
            i = 0
            while i < len(ents):
                e = ents[i]
                if not e.alloc and e.car[0] == k:
                    cnt = 1
                    while i + 1 < len(ents) and ents[i + 1].onumber == e.onumber and not ents[i + 1].alloc:
                        i += 1
                        cnt += 1
                    out.append('rent(%d,%d,%d)\n' % (k, e.onumber, cnt))
                i += 1
        out.append('\n')
        on = sol.shop.on
        for k in range(self.N, 0, -1):
            n = len(sol.newcars[k])
            S = self.ct[k]['Stock']
            for j, rec in enumerate(sol.newcars[k], start=1):
                out.append('buy(%d,%d,%d)\n' % (k, rec[1], S - n + j if on else 1))
        out.append('\n')
        for k in range(1, self.N + 1):
            for e in ents:
                if e.alloc and e.ac[0] == k:
                    out.append('alloc(%d,%d,%d)\n' % (k, e.onumber, e.ac[1] if on else 1))
        out.append('\n')
        if on:
            for k in range(1, self.N + 1):
                mt = self.ct[k]['Mtime']
                for j in range(1, self.ct[k]['Stock'] + 1):
                    cnt = 0
                    for d in range(self.g[0], self.g[1] + 1):
                        for slot in sol.shop.slots[d]:
                            if slot is not None and slot[0] == k and slot[1] == j:
                                if cnt == 0:
                                    out.append('maint(%d,%d,%d)\n' % (k, j, d))
                                cnt += 1
                                if cnt == mt:
                                    cnt = 0
        return ''.join(out)


def main():
    prob, res, w, st, su, by = sys.argv[1:7]
    try:
        problem = readproblem(prob)
    except Refuse:
        sys.exit(3)
    g, cars, subs, orders = problem
    if not cars or len(cars) > 25 or len(subs) > 25 or g[2] > 10 or g[0] > LAST or g[1] > LAST:
        sys.exit(3)
    for c in cars:
        if c[1] + c[11] > 50:
            sys.exit(3)
    for r1, r2 in subs:
        if not (1 <= r1 <= len(cars) and 1 <= r2 <= len(cars)):
            sys.exit(3)
    if sum(o[3] for o in orders) == 0:
        sys.exit(3)
    for o in orders:
        if not (1 <= o[4] <= len(cars)) or o[1] > LAST or o[2] > LAST or o[2] < o[1]:
            sys.exit(3)
    p = Planner(problem, int(w), st, su, by)
    text = p.run()
    open(res, 'w').write(text)


if __name__ == '__main__':
    main()
